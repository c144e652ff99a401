// A connect to a PostgreSQL source whose server never answers (a listener this test
// binds on loopback, which takes the connection and says nothing) stalls that connect
// only: beside it the same library and the other one, which shares the driver, connect
// to a SQLite source and disconnect in normal time. The stall ends when the test closes the
// listener. Run under ThreadSanitizer as well.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>

#include "odbc_util.h"

using namespace odbct;

namespace {

// Far above a SQLite connect, far below the stall (which lasts until released).
constexpr auto kBound = std::chrono::seconds(3);
constexpr int kAcceptWaitMs = 20000;

// A loopback listener that takes connections and never writes a byte.
class SilentServer {
public:
    SilentServer()
    {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t cb = sizeof a;
        if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd_, 4) != 0 ||
            getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &cb) != 0)
            return;
        port_ = ntohs(a.sin_port);
    }
    ~SilentServer() { Close(); }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;
    int port() const { return port_; }
    // Takes the next connection; false when none came in time.
    bool Accept(int ms)
    {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, ms) != 1) return false;
        peer_ = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        return peer_ >= 0;
    }
    // The client sees its connection closed.
    void Close()
    {
        if (peer_ >= 0) close(peer_);
        if (fd_ >= 0) close(fd_);
        peer_ = fd_ = -1;
    }

private:
    int fd_ = -1;
    int peer_ = -1;
    int port_ = 0;
};

TEST(OdbcStallReal, SilentServerStallsNoConnectOfTheOtherLibrary)
{
    ASSERT_NE(Lib().lib, nullptr);
    ASSERT_NE(LibM().lib, nullptr);
    SilentServer server;
    ASSERT_NE(server.port(), 0);
    Scene scene;
    scene.OdbcIni(std::string("[SQLite3]\nDriver=") + ODBC_SQLITE_DRIVER + "\nDontDLClose=1\n" +
                      "[PostgreSQL ANSI]\nDriver=" + ODBC_PG_DRIVER + "\nDontDLClose=1\n",
                  "[LITE]\nDriver=SQLite3\nDatabase=" + (scene.dir() + "/lite.db") +
                      "\n[SILENT]\nDriver=PostgreSQL ANSI\nServername=127.0.0.1\nPort=" +
                      std::to_string(server.port()) + "\nDatabase=postgres\nSSLmode=disable\n");
    scene.Entries(OdbcEntry("LITE", "LITE", "", "") + OdbcEntry("SILENT", "SILENT", "dbgate", "secret"));

    SQLHENV henvM = nullptr;
    ASSERT_EQ(LibM().SQLAllocEnv(&henvM), SQL_SUCCESS);
    SQLHDBC hEarlier = nullptr;
    ASSERT_EQ(LibM().SQLAllocConnect(henvM, &hEarlier), SQL_SUCCESS);
    ASSERT_EQ(LibM().SQLConnect(hEarlier, Sql("LITE"), SQL_NTS, nullptr, 0, nullptr, 0), SQL_SUCCESS);
    {
        Session s;
        SQLHDBC h = s.NewDbc();
        auto stalled = std::async(std::launch::async,
                                  [&] { return Lib().SQLConnect(h, Sql("SILENT"), SQL_NTS, nullptr, 0, nullptr, 0); });
        ASSERT_TRUE(server.Accept(kAcceptWaitMs)) << "the connect never reached the listener";

        auto other = std::async(std::launch::async, [&] {
            const Cli& m = LibM();
            SQLHDBC hm = nullptr;
            bool ok = m.SQLAllocConnect(henvM, &hm) == SQL_SUCCESS &&
                      m.SQLConnect(hm, Sql("LITE"), SQL_NTS, nullptr, 0, nullptr, 0) == SQL_SUCCESS &&
                      m.SQLDisconnect(hm) == SQL_SUCCESS;
            if (hm != nullptr) m.SQLFreeConnect(hm);
            return m.SQLDisconnect(hEarlier) == SQL_SUCCESS && ok;
        });
        SQLHDBC hSame = s.NewDbc();
        auto same = std::async(std::launch::async, [&] {
            return Lib().SQLConnect(hSame, Sql("LITE"), SQL_NTS, nullptr, 0, nullptr, 0) == SQL_SUCCESS &&
                   Lib().SQLDisconnect(hSame) == SQL_SUCCESS;
        });
        const bool fInTime = other.wait_for(kBound) == std::future_status::ready;
        EXPECT_TRUE(fInTime) << "the SQLite connect waited for the silent server";
        const bool fSameInTime = same.wait_for(kBound) == std::future_status::ready;
        EXPECT_TRUE(fSameInTime) << "the SQLite connect of the same library waited for the silent server";
        EXPECT_EQ(stalled.wait_for(std::chrono::seconds(0)), std::future_status::timeout)
            << "the silent server's connect ended early";
        server.Close();
        EXPECT_TRUE(other.get());
        EXPECT_TRUE(same.get());
        EXPECT_EQ(stalled.get(), SQL_ERROR);
        EXPECT_EQ(Dbc(h)->state, CLI_DBC_UNCONNECTED);
        EXPECT_EQ(Info(h), nullptr);
    }
    LibM().SQLFreeConnect(hEarlier);
    LibM().SQLFreeEnv(henvM);
}

}  // namespace
