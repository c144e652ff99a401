// getdbinfo, check_connection, getdefname and ChkConnInfo through the shipped
// libdbgate_s.so and the test driver. The caller releases the text blocks with the
// platform's GlobalFree, which wipes them (watched here through its release watch).
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "dbgate/clirec.h"
#include "drv_fixture.h"
#include "pf.h"
#include "support/env.h"
#include "support/files.h"

// ---- a watch on the release of one block -------------------------------------------------
namespace {

// Atomic: blocks are released on every thread.
std::atomic<const char*> g_pWatch{nullptr};  // the block whose release is watched
// Not atomic: a release of any other block returns before touching these three, so just the thread
// that frees the watched block uses them.
size_t g_cbWatch = 0;
bool g_fSeen = false;
bool g_fWiped = false;

// The platform layer's GlobalFree calls it after the wipe, before the memory goes back.
void Watch(const void* block, size_t)
{
    // Loaded once, so the test for null, the comparison and the reads below use the same pointer.
    const char* pWatch = g_pWatch.load();
    if (pWatch == nullptr || block != pWatch) return;
    g_fSeen = true;
    g_fWiped = true;
    // The memory is still valid at this point, so the former text can be read byte by byte; one
    // byte left over makes the answer false.
    for (size_t i = 0; i < g_cbWatch; ++i) g_fWiped = g_fWiped && pWatch[i] == '\0';
    // Ends the watch with the first hit: a later block may get the same address and must not be
    // taken for this one.
    g_pWatch = nullptr;
}

// Frees a block as a caller does and answers whether its text was wiped first.
bool FreedWiped(char* block)
{
    g_pWatch = block;
    // Measured before the release, because the wiped block would give a length of 0 and nothing
    // would be checked.
    g_cbWatch = std::strlen(block);
    g_fSeen = g_fWiped = false;
    pf::SetReleaseWatch(Watch);
    pf::GlobalFree(block);
    pf::SetReleaseWatch(nullptr);
    g_pWatch = nullptr;
    // Both flags are needed: without the first, a release that never reached the watch could not
    // be told from a block left unwiped.
    return g_fSeen && g_fWiped;
}

// The entries differ in what they leave out. EMPTY has a kind the INI does not know and no login,
// NOPASS has an account but neither user nor password, and CODED holds a password in coded form
// that the exports must return as written.
const char kRcText[] =
    "SALES SALESDB\n"     // 1
    "dbtype testdb\n"     // 2
    "username sales01\n"  // 3
    "password secret1\n"  // 4
    "account acct\n"      // 5
    "&\n"                 // 6
    "SOLO\n"              // 7
    "dbtype testdb\n"     // 8
    "username solo\n"     // 9
    "password pw2\n"      // 10
    "&\n"                 // 11
    "ORA\n"               // 12
    "dbtype oracle\n"     // 13
    "username scott\n"    // 14
    "password tiger\n"    // 15
    "&\n"                 // 16
    "CODED\n"             // 17
    "dbtype testdb\n"     // 18
    "username u\n"        // 19
    "password QUJD\n"     // 20
    "pwinput decode\n"    // 21
    "&\n"                 // 22
    "EMPTY\n"             // 23
    "dbtype nosuchkind\n" // 24
    "&\n"                 // 25
    "NOPASS\n"            // 26
    "account a1\n"        // 27
    "&\n";                // 28

class InfoExports : public DrvFixture {
protected:
    void SetUp() override { Start(kRcText); }
    // The block's text, then the block released; "<null>" for none.
    static std::string Take(char* block)
    {
        // Tells a null pointer from an empty text, which the exports use for different answers.
        if (block == nullptr) return "<null>";
        std::string s = block;
        pf::GlobalFree(block);
        return s;
    }
};

// ---- getdbinfo ------------------------------------------------------------------------------

TEST_F(InfoExports, DbInfoOfConnections)
{
    // One row per connection state. The kind reported is the slot number plus one, so slot 3 gives
    // 4 and ORACLE in slot 0 gives 1, which leaves 0 for a handle without a connection.
    struct Case {
        const char* vcWhat;
        const char* vcServer;      // null: not connected
        const char* vcOption201;   // server text set before the connect, or null
        int32_t iKind;
        const char* vcUser;
        const char* vcPasswd;
        const char* vcServerText;
    };
    // The order matters: the row after the one with a server text uses the same handle and entry
    // without setting one, so it fails if the disconnect leaves the old text behind.
    const Case cases[] = {
        {"never connected", nullptr, nullptr, 0, "", "", ""},
        {"an entry of a kind in slot 3", "SALES", nullptr, 4, "sales01", "secret1", ""},
        {"an ORACLE entry with a server text", "ORA", "tns-alias", 1, "scott", "tiger", "tns-alias"},
        {"an ORACLE entry without one", "ORA", nullptr, 1, "scott", "tiger", ""},
        {"the password as stored, coded", "CODED", nullptr, 4, "u", "QUJD", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vcWhat);
        if (c.vcOption201 != nullptr) {
            ASSERT_EQ(SQLSetConnectOption(hdbc_[0], 201, const_cast<char*>(c.vcOption201)), SQL_SUCCESS);
        }
        if (c.vcServer != nullptr) {
            ASSERT_EQ(Conn(0, c.vcServer), SQL_SUCCESS);
        }
        // Starts at a value no row expects, so an output that was not written shows.
        int32_t kind = -1;
        char *user = nullptr, *passwd = nullptr, *server = nullptr;
        ASSERT_EQ(getdbinfo(hdbc_[0], &kind, &user, &passwd, &server), 0);
        EXPECT_EQ(kind, c.iKind);
        EXPECT_EQ(Take(user), c.vcUser);
        EXPECT_EQ(Take(passwd), c.vcPasswd);
        EXPECT_EQ(Take(server), c.vcServerText);
        if (c.vcServer != nullptr) {
            // Frees the handle and the slot for the next row, so that TESTDB gets slot 3 each
            // time.
            ASSERT_EQ(SQLDisconnect(hdbc_[0]), SQL_SUCCESS);
        }
    }
}

TEST_F(InfoExports, DbInfoFillsOnlyTheGivenOutputs)
{
    ASSERT_EQ(Conn(0, "SALES"), SQL_SUCCESS);
    char* server = nullptr;
    // A null output is skipped, not refused. The server text was asked for and there is none, so
    // the answer is an empty block and not a null pointer.
    EXPECT_EQ(getdbinfo(hdbc_[0], nullptr, nullptr, nullptr, &server), 0);
    EXPECT_EQ(Take(server), "");
    int32_t kind = -1;
    EXPECT_EQ(getdbinfo(hdbc_[0], &kind, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(kind, 4);
    // Without a connection handle there is nothing to report on, and the call fails whatever
    // outputs are given.
    EXPECT_EQ(getdbinfo(nullptr, &kind, nullptr, nullptr, &server), -1);
}

TEST_F(InfoExports, PasswordBlocksAreWipedWhenTheCallerFreesThem)
{
    ASSERT_EQ(Conn(0, "SALES"), SQL_SUCCESS);
    char* passwd = nullptr;
    ASSERT_EQ(getdbinfo(hdbc_[0], nullptr, nullptr, &passwd, nullptr), 0);
    ASSERT_STREQ(passwd, "secret1");
    // The same release covers blocks from both exports, so the user text of getdefname is expected
    // to be wiped as well.
    EXPECT_TRUE(FreedWiped(passwd));

    char *user = nullptr, *defPasswd = nullptr;
    ASSERT_EQ(getdefname(const_cast<char*>("SALES"), &user, &defPasswd), 0);
    ASSERT_STREQ(defPasswd, "secret1");
    EXPECT_TRUE(FreedWiped(defPasswd));
    EXPECT_TRUE(FreedWiped(user));
}

// ---- check_connection ---------------------------------------------------------------------

TEST_F(InfoExports, CheckConnectionComparesWholeNamesWithCase)
{
    ASSERT_EQ(Conn(0, "SALES"), SQL_SUCCESS);
    // Return values: 0 when the connection has the name, 1 when it has not, and -1 for a null
    // handle or name. The kind is written on a match alone.
    struct Case {
        SQLHDBC hdbc;
        const char* vcName;
        int32_t rc;
        int16_t iKind;  // -1: left as it was
    };
    // Both names of the entry match. A shorter, longer or differently cased name does not, and
    // neither does an empty one.
    const Case cases[] = {
        {hdbc_[0], "SALES", 0, 4},   {hdbc_[0], "SALESDB", 0, 4}, {hdbc_[0], "sales", 1, -1},
        {hdbc_[0], "SALE", 1, -1},   {hdbc_[0], "SALESDBX", 1, -1}, {hdbc_[0], "", 1, -1},
        {hdbc_[1], "SALES", 1, -1},  // not connected: no names
        {hdbc_[0], nullptr, -1, -1}, {nullptr, "SALES", -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vcName != nullptr ? c.vcName : "<null>");
        // Reset for each row, so that a kind left by an earlier match cannot pass for an untouched
        // one.
        int16_t kind = -1;
        EXPECT_EQ(check_connection(c.hdbc, const_cast<char*>(c.vcName), &kind), c.rc);
        EXPECT_EQ(kind, c.iKind);
    }
    // The kind is optional; a null pointer does not change the answer.
    EXPECT_EQ(check_connection(hdbc_[0], const_cast<char*>("SALES"), nullptr), 0);
}

// ---- getdefname -----------------------------------------------------------------------------

TEST_F(InfoExports, DefinedNamesOfEntries)
{
    // The user comes back as "user:account" when the entry has both, so SALES gives
    // "sales01:acct", and as the user alone for SOLO. An unknown name is no error: the call
    // returns 0 with null blocks, as for an entry without a login. An empty name returns -1.
    struct Case {
        const char* vcName;
        int32_t rc;
        const char* vcUser;
        const char* vcPasswd;
    };
    const Case cases[] = {
        {"SALES", 0, "sales01:acct", "secret1"},
        {"SALESDB", 0, "sales01:acct", "secret1"},
        {"SOLO", 0, "solo", "pw2"},
        {"CODED", 0, "u", "QUJD"},      // as the entry writes it
        {"EMPTY", 0, "<null>", "<null>"},  // its kind is never looked at
        {"NOPASS", 0, "<null>", "<null>"},  // an account without a user gives nothing
        {"NOSUCH", 0, "<null>", "<null>"},
        {"", -1, "<null>", "<null>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vcName);
        // A value that is not null, so "<null>" is reached just when the call itself cleared the
        // output, also on failure.
        char* user = reinterpret_cast<char*>(1);
        char* passwd = reinterpret_cast<char*>(1);
        EXPECT_EQ(getdefname(const_cast<char*>(c.vcName), &user, &passwd), c.rc);
        EXPECT_EQ(Take(user), c.vcUser);
        EXPECT_EQ(Take(passwd), c.vcPasswd);
    }
    // No driver was loaded for any of it.
    EXPECT_TRUE(ReadLines(dir_ / "testdrv.log").empty());
}

TEST_F(InfoExports, DefinedNamesArguments)
{
    char* user = nullptr;
    char* passwd = reinterpret_cast<char*>(1);
    // A missing name has a code of its own, -2. With both outputs null there is nothing to fetch,
    // which gives -1; one output of the two is enough.
    EXPECT_EQ(getdefname(nullptr, &user, &passwd), -2);
    EXPECT_EQ(getdefname(const_cast<char*>("SALES"), nullptr, nullptr), -1);
    EXPECT_EQ(getdefname(const_cast<char*>("SALES"), &user, nullptr), 0);
    EXPECT_EQ(Take(user), "sales01:acct");
    EXPECT_EQ(getdefname(const_cast<char*>("SALES"), nullptr, &passwd), 0);
    EXPECT_EQ(Take(passwd), "secret1");
}

TEST_F(InfoExports, DefinedNamesWhenTheFileCannotServe)
{
    {
        // Points the variable at a file that does not exist. The scope restores it, so the second
        // half reads the real file again.
        ScopedEnv rc("DBINITRC", (dir_ / "missing").c_str());
        char *user = nullptr, *passwd = nullptr;
        EXPECT_EQ(getdefname(const_cast<char*>("SALES"), &user, &passwd), -1);
        EXPECT_EQ(user, nullptr);
        EXPECT_EQ(passwd, nullptr);
    }
    // A password in a file other users can read is refused, as for a connect.
    chmod(rcPath_.c_str(), 0644);
    char *user = nullptr, *passwd = nullptr;
    EXPECT_EQ(getdefname(const_cast<char*>("SALES"), &user, &passwd), -1);
    EXPECT_EQ(user, nullptr);
    EXPECT_EQ(passwd, nullptr);
}

// ---- ChkConnInfo ----------------------------------------------------------------------------

TEST_F(InfoExports, ChkConnInfoFindsTheConnectionOfNameUserAndPassword)
{
    // Two connections are open at once, so the search has to pick the right one and not simply the
    // first.
    ASSERT_EQ(Conn(0, "SOLO"), SQL_SUCCESS);
    ASSERT_EQ(Conn(1, "SALES"), SQL_SUCCESS);
    // A match needs name, user and password to fit the same connection. SALES with the login of
    // SOLO fits neither one and gives 100, the CLI's code for no data; a null name gives -1.
    struct Case {
        const char* vcName;
        const char* vcUser;
        const char* vcPasswd;
        int32_t rc;
        int iConn;  // -1: none stored
    };
    const Case cases[] = {
        {"SALESDB", "sales01", "secret1", 0, 1},
        {"SOLO", "solo", "pw2", 0, 0},
        {"SALES", "sales01", "wrong", 100, -1},
        {"SALES", "solo", "pw2", 100, -1},  // another connection's login
        {"sales", "sales01", "secret1", 100, -1},
        {"NOSUCH", "sales01", "secret1", 100, -1},
        {nullptr, "sales01", "secret1", -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.vcName != nullptr ? c.vcName : "<null>") + "/" + c.vcUser + "/" + c.vcPasswd);
        // Starts as a value that is not null, which shows that the handle is cleared when nothing
        // matches.
        SQLHDBC h = reinterpret_cast<SQLHDBC>(1);
        EXPECT_EQ(ChkConnInfo(henv_, &h, const_cast<char*>(c.vcName), const_cast<char*>(c.vcUser),
                              const_cast<char*>(c.vcPasswd)),
                  c.rc);
        // iConn is the index of the connection expected; a negative one stands for no handle.
        EXPECT_EQ(h, c.iConn < 0 ? nullptr : hdbc_[c.iConn]);
    }
}

TEST_F(InfoExports, ChkConnInfoArgumentsAndDrivers)
{
    SQLHDBC h = reinterpret_cast<SQLHDBC>(1);
    // Nothing connected: no connection matches.
    EXPECT_EQ(ChkConnInfo(henv_, &h, const_cast<char*>("SALES"), const_cast<char*>("u"), const_cast<char*>("p")),
              100);
    EXPECT_EQ(h, nullptr);
    // The environment and the output have separate codes: -2 for a null environment, -1 for a null
    // place to store the handle.
    EXPECT_EQ(ChkConnInfo(nullptr, &h, const_cast<char*>("SALES"), nullptr, nullptr), -2);
    EXPECT_EQ(ChkConnInfo(henv_, nullptr, const_cast<char*>("SALES"), nullptr, nullptr), -1);

    // A matching connection whose driver does not serve the check.
    ScopedEnv unserve("TESTDRV_UNSERVE", "131072");
    ASSERT_EQ(Conn(0, "SALES"), SQL_SUCCESS);
    h = reinterpret_cast<SQLHDBC>(1);
    // Name, user and password all fit, yet the result is -1 and not 100: the driver could not be
    // asked, which is different from no connection matching. The output is cleared all the same.
    EXPECT_EQ(ChkConnInfo(henv_, &h, const_cast<char*>("SALES"), const_cast<char*>("sales01"),
                          const_cast<char*>("secret1")),
              -1);
    EXPECT_EQ(h, nullptr);
}

// The walk over the connection list runs while another thread grows and shrinks it.
TEST_F(InfoExports, ChkConnInfoWhileConnectionsComeAndGo)
{
    // The connection searched for stays open throughout, so each lookup has to find it, whatever
    // the other thread does to the list.
    ASSERT_EQ(Conn(0, "SALES"), SQL_SUCCESS);
    std::atomic<bool> fStop{false};
    std::thread churn([&] {
        while (!fStop) {
            // Nine handles at a time, freed in the order they were made, so the list changes
            // length and loses members while the search walks it.
            SQLHDBC extra[9] = {};
            for (SQLHDBC& h : extra) EXPECT_EQ(SQLAllocConnect(henv_, &h), SQL_SUCCESS);
            for (SQLHDBC h : extra) EXPECT_EQ(SQLFreeConnect(h), SQL_SUCCESS);
        }
    });
    // Many rounds, because an overlap of the two threads is a matter of timing; a single lookup
    // could miss it.
    for (int i = 0; i < 2000; ++i) {
        SQLHDBC h = nullptr;
        ASSERT_EQ(ChkConnInfo(henv_, &h, const_cast<char*>("SALES"), const_cast<char*>("sales01"),
                              const_cast<char*>("secret1")),
                  0);
        ASSERT_EQ(h, hdbc_[0]);
    }
    // The other thread has to end before TearDown frees the environment it allocates from. It
    // finishes its round first, so its nine handles are freed by then.
    fStop = true;
    churn.join();
}

}  // namespace
