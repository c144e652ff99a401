// A connect whose database keeps it waiting (the run time holds it with the file open)
// holds up no other connect: beside it, through the same library, a connect of another
// logical database with a statement and a disconnect, and through the other library
// loaded beside it, which shares the driver file, a connect and a disconnect, all end
// in normal time; the waiting connect then ends well once released. Over both builds
// (the single-thread one keeps every session in the run time's default context). Also
// run under ThreadSanitizer.
#include <dlfcn.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>

#include "engine_util.h"

namespace {

using eng::Sql;

// Far above the work beside the held connect, even under ThreadSanitizer on a busy
// machine; the hold itself lasts until released.
constexpr auto kBound = std::chrono::seconds(15);

// The exports of dbgate_m that the test uses, looked up in the loaded library.
struct DbgateM {
    void* h = nullptr;
    SQLRETURN (*AllocEnv)(SQLHENV*) = nullptr;
    SQLRETURN (*AllocConnect)(SQLHENV, SQLHDBC*) = nullptr;
    SQLRETURN (*Connect)(SQLHDBC, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT) = nullptr;
    SQLRETURN (*Disconnect)(SQLHDBC) = nullptr;
    SQLRETURN (*FreeConnect)(SQLHDBC) = nullptr;
    SQLRETURN (*FreeEnv)(SQLHENV) = nullptr;

    bool Load()
    {
        const char* dir = std::getenv("DBGATE_TEST_LIBDIR");
        h = dlopen((std::string(dir != nullptr ? dir : ".") + "/libdbgate_m.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        return h != nullptr && Bind(&AllocEnv, "SQLAllocEnv") && Bind(&AllocConnect, "SQLAllocConnect") &&
               Bind(&Connect, "SQLConnect") && Bind(&Disconnect, "SQLDisconnect") &&
               Bind(&FreeConnect, "SQLFreeConnect") && Bind(&FreeEnv, "SQLFreeEnv");
    }
    ~DbgateM()
    {
        if (h != nullptr) dlclose(h);
    }
    template <typename F>
    bool Bind(F* pf, const char* name)
    {
        *pf = reinterpret_cast<F>(dlsym(h, name));
        return *pf != nullptr;
    }
};

// Connects in the environment, runs a statement, disconnects; "" or what went wrong.
std::string ThroughDbgateS(SQLHENV henv, SQLHDBC hEarlier)
{
    SQLHDBC h = nullptr;
    if (SQLAllocConnect(henv, &h) != SQL_SUCCESS) return "SQLAllocConnect";
    std::string err;
    SQLHSTMT q = nullptr;
    if (SQLConnect(h, Sql("ORADB"), SQL_NTS, nullptr, 0, nullptr, 0) != SQL_SUCCESS)
        err = "connect: " + eng::Show(h);
    else if (SQLAllocStmt(h, &q) != SQL_SUCCESS || SQLExecDirect(q, Sql("select 1 from dual"), SQL_NTS) != SQL_SUCCESS)
        err = "statement: " + eng::Show(q != nullptr ? q : h);
    else if (SQLDisconnect(h) != SQL_SUCCESS)
        err = "disconnect: " + eng::Show(h);
    else if (SQLDisconnect(hEarlier) != SQL_SUCCESS)
        err = "disconnect of the earlier connection: " + eng::Show(hEarlier);
    SQLFreeConnect(h);
    return err;
}

std::string ThroughDbgateM(const DbgateM& m)
{
    SQLHENV henv = nullptr;
    SQLHDBC h = nullptr;
    if (m.AllocEnv(&henv) != SQL_SUCCESS || m.AllocConnect(henv, &h) != SQL_SUCCESS) return "allocation";
    std::string err;
    if (m.Connect(h, Sql("ORADB"), SQL_NTS, nullptr, 0, nullptr, 0) != SQL_SUCCESS)
        err = "connect: " + eng::Show(h);
    else if (m.Disconnect(h) != SQL_SUCCESS)
        err = "disconnect: " + eng::Show(h);
    m.FreeConnect(h);
    m.FreeEnv(henv);
    return err;
}

// Whatever happens, the held connect is let go before its thread is waited for.
struct Release {
    ~Release() { orart_hold_connects(nullptr, 0); }
};

class ConnectStall : public ::testing::TestWithParam<const char*> {};

TEST_P(ConnectStall, AWaitingConnectHoldsUpNoOther)
{
    eng::Scene scene(GetParam());
    ASSERT_TRUE(scene.Ready());
    // dbgate_m names the same build in its own file.
    WriteFile(scene.Cfg("DBGATE_M.INI"), std::string("[ORACLE]\nCLIDRIVER=") + GetParam() + "\n", 0644);
    DbgateM m;
    ASSERT_TRUE(m.Load()) << dlerror();
    char path[4096] = {};
    ASSERT_EQ(orart_database_path("SALES", path, sizeof path), 0);

    eng::Session s;
    SQLHDBC hEarlier = nullptr;
    ASSERT_EQ(s.Connect("ORADB", &hEarlier), SQL_SUCCESS) << eng::Show(hEarlier);
    SQLHDBC hHeld = nullptr;
    ASSERT_EQ(SQLAllocConnect(s.henv, &hHeld), SQL_SUCCESS);

    ASSERT_EQ(orart_hold_connects(path, 1), 0);
    auto held = std::async(std::launch::async,
                           [&] { return SQLConnect(hHeld, Sql("SALESDB"), SQL_NTS, nullptr, 0, nullptr, 0); });
    Release release;
    bool fHeld = false;
    for (int i = 0; i < 3000 && !fHeld; ++i) {
        fHeld = orart_hold_connects(path, 1) == 1;
        if (!fHeld) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(fHeld) << "the connect never reached its database";

    auto sameLib = std::async(std::launch::async, [&] { return ThroughDbgateS(s.henv, hEarlier); });
    auto otherLib = std::async(std::launch::async, [&] { return ThroughDbgateM(m); });
    const bool fSame = sameLib.wait_for(kBound) == std::future_status::ready;
    const bool fOther = otherLib.wait_for(kBound) == std::future_status::ready;
    EXPECT_TRUE(fSame) << "a connect through the same library waited for the held one";
    EXPECT_TRUE(fOther) << "a connect through the other library waited for the held one";
    EXPECT_EQ(held.wait_for(std::chrono::seconds(0)), std::future_status::timeout) << "the hold ended early";

    orart_hold_connects(nullptr, 0);
    EXPECT_EQ(sameLib.get(), "");
    EXPECT_EQ(otherLib.get(), "");
    ASSERT_EQ(held.get(), SQL_SUCCESS) << eng::Show(hHeld);
    SQLHSTMT q = nullptr;
    ASSERT_EQ(SQLAllocStmt(hHeld, &q), SQL_SUCCESS);
    EXPECT_EQ(SQLExecDirect(q, Sql("select 1 from dual"), SQL_NTS), SQL_SUCCESS) << eng::Show(q);
    EXPECT_EQ(SQLDisconnect(hHeld), SQL_SUCCESS) << eng::Show(hHeld);
    EXPECT_EQ(SQLFreeConnect(hHeld), SQL_SUCCESS);
}

ENGINE_OVER_BUILDS(ConnectStall);

}  // namespace
