// The XA driver end to end: the database library (dbgate_m) loads oralink92_xf, the
// test plays the application server through the transaction manager's stand-in.
// Entries that make XA connections, ids and names, the server text and service
// context of an XA connection, transaction ends that only the manager decides,
// ordinary connections of the same driver, and the account check of XA connections.
#include <thread>

#include "engine/engine_util.h"
#include "xatm.h"

using namespace eng;

namespace {

// Drives the driver through the SQL calls an application makes, then checks the result in three
// places: the connection's own record through Info, its error row through RowOf, and the committed
// data through Peek. The fixture points the library at the driver, writes the entries and
// registers two resources with the manager. A test that needs a transaction begins it before
// connecting, since an XA connection picks up the session of the calling thread's transaction.
// Connect names the resource in the server text option, which has to be set before SQLConnect.
constexpr SQLSMALLINT kOptServerText = 201;
constexpr SQLSMALLINT kOptContext = 202;

// An entry becomes an XA one through the connection word extend, in any of the letter cases used
// here, or through an oltpname. The word must match whole: EXTENDED in ORDEXT leaves an ordinary
// connection. XAPOOL and XATWICE are the entries that connect but leave a row.
std::string XaEntries()
{
    return std::string("XAEXT\ndbtype ORACLE\nconnection extend\n&\n") +
           "XAEXTU\ndbtype ORACLE\nconnection EXTEND\n&\n"
           "XAOLTP\ndbtype ORACLE\noltpname FrgTM01\n&\n"
           "XAPOOL\ndbtype ORACLE\nconnection Extend\npooling 2\n&\n"
           "XATWICE\ndbtype ORACLE\noltpname first\noltpname second\n&\n"
           "ORDEXT\ndbtype ORACLE\nusername scott\npassword " + kPassword +
           "\nconnectstring SALES\nconnection EXTENDED\n&\n"
           "XAUSER\ndbtype ORACLE\nconnection EXTEND\nusername scott\npassword " + kPassword + "\n&\n"
           "XABADPW\ndbtype ORACLE\nconnection EXTEND\nusername scott\npassword Wr0ngPass9\n&\n"
           "XAADAMS\ndbtype ORACLE\nconnection EXTEND\nusername adams\npassword " + kPassword + "\n&\n";
}

class XaConnect : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(scene.Ready());
        WriteFile(scene.Cfg("DBGATE_M.INI"), "[ORACLE]\nCLIDRIVER=oralink92_xf\n", 0644);
        scene.Entries(XaEntries());
        // The reset comes before the resources are added, so each test starts from the manager's
        // initial state plus these two.
        xatm_reset();
        ASSERT_EQ(xatm_resource_add("FRG1", nullptr, kUser, kPassword), XATM_OK);
        ASSERT_EQ(xatm_resource_add("FRGSALES", "SALES", kUser, kPassword), XATM_OK);
    }
    void TearDown() override
    {
        // Connections go first, while the transaction and resources they use still exist. The
        // rollback is conditional because some tests end their transaction themselves or never
        // begin one.
        s.FreeDbcs();
        if (xatm_current() != 0) xatm_rollback();
        xatm_resource_remove("FRG1");
        xatm_resource_remove("FRGSALES");
    }
    // A connection with the server text vcServer (null: none) to the entry.
    SQLRETURN Connect(const char* entry, const char* vcServer, SQLHDBC* ph, const char* user = nullptr,
                      const char* pw = nullptr)
    {
        *ph = s.NewDbc();
        if (vcServer != nullptr) {
            EXPECT_EQ(SQLSetConnectOption(*ph, kOptServerText, const_cast<char*>(vcServer)), SQL_SUCCESS);
        }
        // A null user or password is passed as null with length 0, which names no account. An
        // empty string is still passed as a string, which lets a test give a password with no
        // user.
        return SQLConnect(*ph, Sql(entry), SQL_NTS, user != nullptr ? Sql(user) : nullptr, user != nullptr ? SQL_NTS : 0,
                          pw != nullptr ? Sql(pw) : nullptr, pw != nullptr ? SQL_NTS : 0);
    }
    SQLRETURN Run(SQLHDBC hdbc, const char* sql)
    {
        SQLHSTMT h = s.Stmt(hdbc);
        SQLRETURN rc = SQLExecDirect(h, Sql(sql), SQL_NTS);
        EXPECT_EQ(rc, SQL_SUCCESS) << sql << ": " << Show(h);
        // The statement is dropped on failure too, so a failed run leaves no slot or cursor behind
        // for the next step.
        SQLFreeStmt(h, SQL_DROP);
        return rc;
    }

    Scene scene{"oralink92_xf"};
    Session s;
};

TEST_F(XaConnect, EntriesMakeXaOrOrdinaryConnections)
{
    ASSERT_GT(xatm_begin(), 0);
    struct Case {
        const char* entry;
        bool fXa;
        const char* message;  // text of the row the entry leaves (after its line number), "" none
    } cases[] = {
        {"XAEXT", true, ""},
        {"XAEXTU", true, ""},
        {"XAOLTP", true, ""},
        {"ORDEXT", false, ""},
        {"XAPOOL", true, ":The content of the entry is invalid."},
        {"XATWICE", true, ":The entry is defined twice."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        SQLHDBC h;
        const SQLRETURN rc = Connect(c.entry, "FRG1", &h);
        // The connect goes on after the entry's row.
        ASSERT_EQ(rc, SQL_SUCCESS) << Show(h);
        ASSERT_NE(Info(h), nullptr);
        // The flag on the connection's record decides the kind, whatever words the entry used to
        // ask for it.
        EXPECT_EQ((Info(h)->fOpt & ORA_OPT_XA) != 0, c.fXa);
        if (c.message[0] != '\0') {
            EXPECT_NE(RowOf(h).message.find(c.message), std::string::npos) << Show(h);
        } else {
            EXPECT_EQ(RowOf(h).message, "") << Show(h);
        }
        if (std::string(c.entry) == "XATWICE") {
            // The second oltpname is reported but does not replace the first.
            EXPECT_STREQ(Info(h)->vcXAMng, "first");
        }
        // This holds for XAPOOL as well: its pooling 2 is refused with a row and the maximum stays
        // 0.
        EXPECT_EQ(Info(h)->poolingMax, 0);
        EXPECT_EQ(SQLDisconnect(h), SQL_SUCCESS) << Show(h);
    }
}

TEST_F(XaConnect, IdsStartAtOneAndTheLowestFreeIsTakenAgain)
{
    SQLHDBC h[4];
    // No default connection in this build: an entry without a connect text is named too.
    ASSERT_EQ(Connect("ORADB", nullptr, &h[0]), SQL_SUCCESS) << Show(h[0]);
    ASSERT_EQ(Connect("ORDEXT", nullptr, &h[1]), SQL_SUCCESS) << Show(h[1]);
    ASSERT_EQ(Connect("ORDEXT", nullptr, &h[2]), SQL_SUCCESS) << Show(h[2]);
    for (int i = 0; i < 3; ++i) {
        char name[16];
        // The name is the id padded to five digits, so id 1 gives TMB00001.
        std::snprintf(name, sizeof name, "TMB%05d", i + 1);
        EXPECT_EQ(Info(h[i])->iConId, i + 1);
        EXPECT_STREQ(Info(h[i])->dbname, name);
    }
    // Ids 1, 2 and 3 are in use; this frees 2. The next connection must take 2 again rather than
    // go on to 4.
    ASSERT_EQ(SQLDisconnect(h[1]), SQL_SUCCESS);
    ASSERT_EQ(Connect("ORDEXT", nullptr, &h[3]), SQL_SUCCESS) << Show(h[3]);
    EXPECT_EQ(Info(h[3])->iConId, 2);
    EXPECT_STREQ(Info(h[3])->dbname, "TMB00002");
}

TEST_F(XaConnect, XaConnectionRunsInTheManagersTransaction)
{
    SQLHDBC hOrd, hXa;
    ASSERT_EQ(Connect("ORDEXT", nullptr, &hOrd), SQL_SUCCESS) << Show(hOrd);
    // The table is made through an ordinary connection, outside the manager's transaction, so it
    // outlives both rounds.
    Run(hOrd, "create table acct (n number)");

    // Rollback runs first because both rounds share the table: it leaves no row, so the commit
    // round must count exactly 1. The other way round, the rollback round would find the committed
    // row.
    for (bool fCommit : {false, true}) {
        SCOPED_TRACE(fCommit ? "commit" : "rollback");
        ASSERT_GT(xatm_begin(), 0);
        ASSERT_EQ(Connect("XAEXT", "FRGSALES", &hXa), SQL_SUCCESS) << Show(hXa);
        EXPECT_EQ(RowOf(hXa).state, "");
        EXPECT_STREQ(Info(hXa)->dbname, "FRGSALES");
        EXPECT_GE(Info(hXa)->iConId, 1);
        const char* vcServer = nullptr;
        EXPECT_EQ(SQLGetConnectOption(hXa, kOptServerText, &vcServer), SQL_SUCCESS) << Show(hXa);
        EXPECT_STREQ(vcServer, "FRGSALES");
        void* ctx = nullptr;
        EXPECT_EQ(SQLGetConnectOption(hXa, kOptContext, &ctx), SQL_SUCCESS) << Show(hXa);
        EXPECT_NE(ctx, nullptr);
        // The very same pointer is expected: the connection works on the manager's service
        // context, not on one of its own.
        EXPECT_EQ(ctx, xaoSvcCtx("FRGSALES"));

        Run(hXa, "insert into acct values (1)");
        // The driver ends nothing of the manager's work, whatever it is asked.
        EXPECT_EQ(SQLTransact(nullptr, hXa, SQL_COMMIT), SQL_SUCCESS) << Show(hXa);
        // SQL_COMMIT answers success but commits nothing, so the inserted row is still not visible
        // from outside.
        EXPECT_EQ(Peek("SALES").One("select count(*) from acct"), "0");
        // The row must survive this call as well, or the commit round would count 0 at the end.
        EXPECT_EQ(SQLTransact(nullptr, hXa, SQL_ROLLBACK), SQL_SUCCESS) << Show(hXa);
        EXPECT_EQ(SQLDisconnect(hXa), SQL_SUCCESS) << Show(hXa);
        // Disconnecting an XA connection does not commit, unlike an ordinary one. The row is
        // decided by the manager's call below.
        EXPECT_EQ(Peek("SALES").One("select count(*) from acct"), "0");
        EXPECT_EQ(fCommit ? xatm_commit() : xatm_rollback(), XATM_OK);
        EXPECT_EQ(Peek("SALES").One("select count(*) from acct"), fCommit ? "1" : "0");
    }
}

TEST_F(XaConnect, WithoutATransactionTheConnectLeavesNoRow)
{
    // The date-format statement finds no session of the manager; that is no error.
    SQLHDBC h;
    ASSERT_EQ(Connect("XAOLTP", "FRG1", &h), SQL_SUCCESS) << Show(h);
    EXPECT_EQ(RowOf(h).state, "");
    // With no transaction on this thread there is no manager's session to borrow, so the context
    // stays null although the connect succeeds.
    EXPECT_EQ(Info(h)->context, nullptr);
    // No server text: the empty name.
    SQLHDBC h2;
    ASSERT_EQ(Connect("XAEXT", nullptr, &h2), SQL_SUCCESS) << Show(h2);
    EXPECT_STREQ(Info(h2)->dbname, "");
}

TEST_F(XaConnect, OrdinaryConnectionsCommitAndRollBackForReal)
{
    SQLHDBC h;
    // The server text does not steer an ordinary connection: the table turns up under SALES, the
    // entry's own connectstring, and no context is taken.
    ASSERT_EQ(Connect("ORDEXT", "FRG1", &h), SQL_SUCCESS) << Show(h);
    EXPECT_EQ(Info(h)->context, nullptr);
    Run(h, "create table ord (n number)");
    Run(h, "insert into ord values (1)");
    EXPECT_EQ(SQLTransact(nullptr, h, SQL_ROLLBACK), SQL_SUCCESS) << Show(h);
    EXPECT_EQ(Peek("SALES").One("select count(*) from ord"), "0");
    Run(h, "insert into ord values (2)");
    EXPECT_EQ(SQLTransact(nullptr, h, SQL_COMMIT), SQL_SUCCESS) << Show(h);
    EXPECT_EQ(Peek("SALES").One("select n from ord"), "2");
    Run(h, "insert into ord values (3)");
    EXPECT_EQ(SQLDisconnect(h), SQL_SUCCESS) << Show(h);  // commits
    // Row 1 was rolled back, row 2 committed and row 3 committed by the disconnect, which makes
    // two.
    EXPECT_EQ(Peek("SALES").One("select count(*) from ord"), "2");
}

TEST_F(XaConnect, AnAccountNamedMustBeTheManagersAndPassItsCheck)
{
    ASSERT_GT(xatm_begin(), 0);
    // The account can come from the entry or from the call. Either way it must match the one FRG1
    // was registered with, in both user and password.
    struct Case {
        const char* entry;
        const char* user;
        const char* pw;
        bool fOk;
    } cases[] = {
        {"XAEXT", nullptr, nullptr, true},           // no account named
        {"XAUSER", nullptr, nullptr, true},          // the manager's account, its password
        {"XAEXT", "scott", kPassword, true},
        {"XABADPW", nullptr, nullptr, false},
        {"XAADAMS", nullptr, nullptr, false},        // another account
        {"XAEXT", "scott", "Wr0ngPass9", false},
        {"XAEXT", "", "Tiger7Wren", false},          // a password alone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.entry) + " " + (c.user != nullptr ? c.user : "-"));
        SQLHDBC h;
        const SQLRETURN rc = Connect(c.entry, "FRG1", &h, c.user, c.pw);
        if (c.fOk) {
            EXPECT_EQ(rc, SQL_SUCCESS) << Show(h);
            EXPECT_EQ(SQLDisconnect(h), SQL_SUCCESS);
            continue;
        }
        EXPECT_EQ(rc, SQL_ERROR);
        // Oracle's own number for an invalid user name or password, whichever part did not match.
        EXPECT_EQ(RowOf(h).native, -1017) << Show(h);
        EXPECT_EQ(static_cast<CLIDbc*>(h)->dbcinfo, nullptr);
        const char* pw = static_cast<CLIDbc*>(h)->passwd;
        // The whole array is compared, not just the text up to the first zero, so one byte of the
        // refused password left anywhere in it fails the test.
        EXPECT_EQ(std::string(pw, sizeof static_cast<CLIDbc*>(h)->passwd), std::string(sizeof static_cast<CLIDbc*>(h)->passwd, '\0'));
    }
    // Outside a transaction there is no account to match.
    xatm_rollback();
    SQLHDBC h;
    // The same entry was accepted inside the transaction above; only the missing transaction makes
    // it fail now.
    EXPECT_EQ(Connect("XAUSER", "FRG1", &h), SQL_ERROR);
    EXPECT_EQ(RowOf(h).native, -1017) << Show(h);
}

TEST_F(XaConnect, ServerTextsLongerThanTheNameAreRefused)
{
    SQLHDBC h255, h256;
    // 255 characters are the most the name takes, and they are kept whole. One more is refused
    // with HY090, the state for an invalid length, instead of being cut to a name that could
    // belong to another resource.
    const std::string t255(255, 'n'), t256(256, 'n');
    EXPECT_EQ(Connect("XAEXT", t255.c_str(), &h255), SQL_SUCCESS) << Show(h255);
    EXPECT_EQ(std::string(Info(h255)->dbname), t255);
    EXPECT_EQ(Connect("XAEXT", t256.c_str(), &h256), SQL_ERROR);
    EXPECT_EQ(RowOf(h256).state, "HY090") << Show(h256);
    EXPECT_EQ(static_cast<CLIDbc*>(h256)->dbcinfo, nullptr);
}

TEST_F(XaConnect, StatementsTakeTheTransactionsSlotsAndDisconnectGivesThemBack)
{
    ASSERT_GT(xatm_begin(), 0);
    SQLHDBC hA, hB;
    ASSERT_EQ(Connect("XAEXT", "FRG1", &hA), SQL_SUCCESS) << Show(hA);
    ASSERT_EQ(Connect("XAOLTP", "FRG1", &hB), SQL_SUCCESS) << Show(hB);
    // Two connections, one transaction: 48 statements between them.
    std::vector<SQLHSTMT> st;
    // Even turns go to hA and odd ones to hB, so each connection holds 24 of the transaction's 48
    // slots.
    for (int i = 0; i < 48; ++i) {
        SQLHSTMT h = s.Stmt(i % 2 == 0 ? hA : hB);
        ASSERT_EQ(SQLPrepare(h, Sql("select 1 from dual"), SQL_NTS), SQL_SUCCESS) << i << ": " << Show(h);
        st.push_back(h);
    }
    SQLHSTMT h49 = s.Stmt(hA);
    // Allocating the statement succeeds; the slot is taken at prepare, so the limit shows up here.
    // The count is per transaction, as hA alone holds only 24.
    EXPECT_EQ(SQLPrepare(h49, Sql("select 1 from dual"), SQL_NTS), SQL_ERROR);
    EXPECT_EQ(RowOf(h49).state, "HY014") << Show(h49);
    // One connection's disconnect gives its 24 back.
    ASSERT_EQ(SQLDisconnect(hB), SQL_SUCCESS) << Show(hB);
    // All 24 must fit, bringing hA to 48. This also shows that the refused h49 kept no slot.
    for (int i = 0; i < 24; ++i) {
        SQLHSTMT h = s.Stmt(hA);
        ASSERT_EQ(SQLPrepare(h, Sql("select 1 from dual"), SQL_NTS), SQL_SUCCESS) << i << ": " << Show(h);
    }
    // Another transaction has slots of its own.
    std::thread([&] {
        // A transaction belongs to the thread that begins it, so this one starts with an empty map
        // while the first still has all 48 slots taken, even though the statement is on the same
        // connection hA.
        ASSERT_GT(xatm_begin(), 0);
        SQLHSTMT h = nullptr;
        ASSERT_EQ(SQLAllocStmt(hA, &h), SQL_SUCCESS);
        EXPECT_EQ(SQLPrepare(h, Sql("select 1 from dual"), SQL_NTS), SQL_SUCCESS) << Show(h);
        // Dropped before the rollback, so the slot is given back while its transaction still
        // exists.
        SQLFreeStmt(h, SQL_DROP);
        xatm_rollback();
    }).join();
}

}  // namespace
