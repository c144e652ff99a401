// Logins, configuration, contexts, sessions, the sqlca and locking between sessions.
#include "orart_test_util.h"

#include <chrono>
#include <cstddef>
#include <fstream>
#include <pwd.h>
#include <unistd.h>

using namespace orart_test;

// The offsets pin each member in place, so a reordered or resized field fails here. The gaps give
// the sizes: sqlerrm runs from 16 to 88, which is 72 bytes, and sqlext fills the last 8, from 128
// to 136.
TEST(OraLayout, SqlcaAndSqldaAsPublished)
{
    EXPECT_EQ(sizeof(sqlca), 136u);
    EXPECT_EQ(offsetof(sqlca, sqlcode), 12u);
    EXPECT_EQ(offsetof(sqlca, sqlerrm), 16u);
    EXPECT_EQ(offsetof(sqlca, sqlerrp), 88u);
    EXPECT_EQ(offsetof(sqlca, sqlerrd), 96u);
    EXPECT_EQ(offsetof(sqlca, sqlwarn), 120u);
    EXPECT_EQ(offsetof(sqlca, sqlext), 128u);
    // Left uninitialised on purpose: sizeof does not evaluate its operand, so the array pointers
    // in s are never followed.
    SQLDA s;
    EXPECT_EQ(sizeof s.L[0], 4u);
    EXPECT_EQ(sizeof s.F, 4u);
    EXPECT_EQ(sizeof s.T[0], 2u);
    EXPECT_EQ(sizeof s.C[0], 2u);
}

TEST(OraLayout, SqlaldtGivesNameBuffersAndNullPointers)
{
    SQLDA* bdp = orart_sqlaldt(nullptr, 256, 128, 8);
    ASSERT_NE(bdp, nullptr);
    EXPECT_EQ(bdp->N, 256);
    EXPECT_EQ(bdp->F, 0);
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(bdp->V[i], nullptr);
        ASSERT_EQ(bdp->I[i], nullptr);
        ASSERT_EQ(bdp->M[i], 128);
        ASSERT_EQ(bdp->Y[i], 8);
        bdp->S[i][127] = 'x';   // the name buffers are really there
        bdp->X[i][7] = 'y';
    }
    orart_sqlclut(nullptr, bdp);
    SQLDA* sdp = orart_sqlaldt(nullptr, 3, 128, 0);
    ASSERT_NE(sdp, nullptr);
    // An indicator name length of 0 is allowed and is recorded as 0 in Y.
    EXPECT_EQ(sdp->Y[0], 0);
    orart_sqlclut(nullptr, sdp);
    // A negative item count yields null instead of a descriptor.
    EXPECT_EQ(orart_sqlaldt(nullptr, -1, 128, 0), nullptr);
}

// Every array of the block is its own, aligned for its type, whatever the item count
// (the pointer arrays follow 2-byte ones).
TEST(OraLayout, SqlaldtArraysAreDisjointAndAligned)
{
    // Odd counts are the hard ones: three 2-byte entries take 6 bytes, so a pointer array placed
    // straight after them would be misaligned without padding.
    for (int n : {1, 3, 5, 256}) {
        SQLDA* da = orart_sqlaldt(nullptr, n, 7, 3);
        ASSERT_NE(da, nullptr);
        for (const void* a : {static_cast<const void*>(da->V), static_cast<const void*>(da->S),
                              static_cast<const void*>(da->X), static_cast<const void*>(da->I)})
            EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % alignof(char*), 0u) << n;
        // Fill every item before checking any of them. If two arrays overlapped, a later write
        // would spoil an earlier value, which a check inside this same loop could miss.
        for (int i = 0; i < n; ++i) {
            da->V[i] = da->S[i];
            da->I[i] = &da->Z[i];
            da->L[i] = -1;
            da->T[i] = -2;
            da->C[i] = -3;
            da->Z[i] = -4;
        }
        for (int i = 0; i < n; ++i) {
            // M and Y were set by orart_sqlaldt and not written since, so a change here means one
            // of the writes above ran into them.
            EXPECT_EQ(da->M[i], 7) << n;
            EXPECT_EQ(da->Y[i], 3) << n;
            EXPECT_TRUE(da->V[i] == da->S[i] && da->I[i] == &da->Z[i]) << n;
            EXPECT_TRUE(da->L[i] == -1 && da->T[i] == -2 && da->C[i] == -3 && da->Z[i] == -4) << n;
            // Filling the whole name room comes after this item's checks but before the next
            // item's, so an overrun into the following entries shows up on the next pass.
            memset(da->S[i], 's', 7);
            memset(da->X[i], 'x', 3);
        }
        orart_sqlclut(nullptr, da);
    }
}

TEST(OraLayout, NullBitAndNumberPrecision)
{
    // The top bit of the type code is the null flag: 0x8000 | 2 is type 2 with nulls allowed.
    int16_t t = static_cast<int16_t>(0x8000 | 2);
    int fNull = -1;
    // Input and output are the same variable, so the flag has to be read before the bare type is
    // stored. The second call then sees a type without the bit and reports 0.
    orart_sqlnult(nullptr, &t, &t, &fNull);
    EXPECT_EQ(t, 2);
    EXPECT_EQ(fNull, 1);
    orart_sqlnult(nullptr, &t, &t, &fNull);
    EXPECT_EQ(fNull, 0);
    // The length packs the precision in the second byte and the scale in the low byte as a signed
    // number. (10 << 8) | 2 gives 10 and 2; a low byte of 0x81 is 129 - 256 = -127, and 0xFE is
    // -2.
    struct {
        int32_t len;
        int prec, scale;
    } cases[] = {{(10 << 8) | 2, 10, 2}, {0x81, 0, -127}, {(126 << 8) | 0x81, 126, -127}, {(38 << 8), 38, 0},
                 {(5 << 8) | 0xFE, 5, -2}};
    for (auto& c : cases) {
        // No case expects -9, so an output that the call leaves unwritten is noticed.
        int p = -9, s = -9;
        orart_sqlpr2t(nullptr, &c.len, &p, &s);
        EXPECT_EQ(p, c.prec) << c.len;
        EXPECT_EQ(s, c.scale) << c.len;
        orart_sqlpr2(&c.len, &p, &s);
        EXPECT_EQ(p, c.prec);
    }
}

// The connect sequence of the multi-thread engine: threads, context, CONNECT AT,
// the session statement, SQLDAs, release, context free.
TEST_F(OraTest, EngineConnectSequence)
{
    orart_enable_threads(&ca);
    EXPECT_EQ(ca.sqlcode, 0);
    EXPECT_EQ(std::string(ca.sqlcaid, 8), "SQLCA   ");
    EXPECT_EQ(ca.sqlabc, 136);
    sql_context ctx = nullptr;
    orart_context_allocate(&ca, &ctx);
    ASSERT_EQ(ca.sqlcode, 0);
    ASSERT_NE(ctx, nullptr);
    // The session is known by context and name together, so each statement below passes both.
    Connect(ctx, "TMB00001", "SCOTT", "TIGER", "");
    Ok("alter session set nls_date_format='yyyy-mm-dd hh24:mi:ss'", ctx, "TMB00001");
    SQLDA* bdp = orart_sqlaldt(ctx, 256, 128, 8);
    SQLDA* sdp = orart_sqlaldt(ctx, 256, 128, 0);
    ASSERT_TRUE(bdp && sdp);
    // The format set above prints 19 characters (10 for the date, a space, 8 for the time), so the
    // length shows that the setting reached this session.
    EXPECT_EQ(One("select sysdate from dual", ctx, "TMB00001").size(), 19u);
    orart_sqlclut(ctx, bdp);
    orart_sqlclut(ctx, sdp);
    // The final 1 ends the session along with the transaction, which is why the next statement
    // gets -1012. With 0 the session stays connected.
    orart_commit(ctx, &ca, "TMB00001", 1);
    EXPECT_EQ(ca.sqlcode, 0);
    orart_execute_immediate(ctx, &ca, "TMB00001", "select 1 from dual");
    EXPECT_EQ(ca.sqlcode, -1012);
    // Freeing takes the address of the handle and sets it to null.
    orart_context_free(&ca, &ctx);
    EXPECT_EQ(ca.sqlcode, 0);
    EXPECT_EQ(ctx, nullptr);
}

TEST_F(OraTest, LoginOutcomes)
{
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before any call reads it. One key contains '=' itself, so a line cannot simply be split at
    // its first '='.
    std::ofstream(dir + "/conf/orart.conf") << "[default]\n"
                                            << "database = " << dir << "/data/dbgate/orart.db\n"
                                            << "[connect]\n"
                                            << "t:dbhost:ORCL = other.db\n"
                                            << "(DESCRIPTION=(ADDRESS=(HOST=h))) = other.db\n";
    char msg[256];
    // The file is made in the conf directory because the relative name other.db is resolved from
    // there. The account is created in lower case and logged into in upper case below.
    ASSERT_EQ(orart_create_database((dir + "/conf/other.db").c_str(), "adams", "p/w@x", 0, msg, sizeof msg), 0)
        << msg;
    struct Case {
        const char* user;
        const char* pw;
        const char* usingText;
        int code;
    } cases[] = {
        {"SCOTT", "TIGER", nullptr, 0},
        {"scott", "tiger", "", 0},                // names and passwords compare case-insensitively
        {"SCOTT", "LION", nullptr, -1017},
        {"NOBODY", "TIGER", nullptr, -1017},
        {"SCOTT", "", nullptr, -1017},
        {"", "", nullptr, -1017},                 // "/" needs an account marked for it
        {"SCOTT", "TIGER", "t:dbhost:ORCL", -1017},   // another database, other accounts
        {"ADAMS", "P/W@X", "t:dbhost:orcl", 0},      // '/' and '@' in a password are just characters
        {"ADAMS", "P/W@X", "(DESCRIPTION=(ADDRESS=(HOST=h)))", 0},
        {"ADAMS", "P/W@X", "t:elsewhere:ORCL", -12154},
        {"ADAMS", "P/W@X", "/etc/passwd", -12154},   // a connect text is never a path
    };
    for (const Case& c : cases) {
        // Each case reuses the name X, so a successful login must be released before the next one.
        // A connect over a session that is still open answers -1015.
        orart_connect(nullptr, &ca, c.user, c.pw, "X", c.usingText);
        EXPECT_EQ(ca.sqlcode, c.code) << c.user << " " << (c.usingText ? c.usingText : "-") << " " << Msg(ca);
        if (ca.sqlcode == 0)
            orart_rollback(nullptr, &ca, "X", 1);
    }
    orart_connect(nullptr, &ca, "SCOTT", "LION", nullptr, nullptr);
    EXPECT_EQ(Msg(ca), "ORA-01017: invalid username/password; logon denied");
}

TEST_F(OraTest, OperatingSystemLogin)
{
    struct passwd* pw = getpwuid(geteuid());
    ASSERT_NE(pw, nullptr);
    char msg[256];
    // A null password together with this flag marks the account for login by operating system
    // user. The name comes from the effective user id.
    ASSERT_EQ(orart_add_account(nullptr, pw->pw_name, nullptr, ORART_ACCOUNT_OS_LOGIN, msg, sizeof msg), 0) << msg;
    // Empty user and password ask for the operating system login, the "/" form.
    orart_connect(nullptr, &ca, "", "", nullptr, nullptr);
    ASSERT_EQ(ca.sqlcode, 0) << Msg(ca);
    std::string up = pw->pw_name;
    // The session reports its user in upper case. The cast matters because toupper is undefined
    // for negative char values.
    for (char& c : up)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(One("select user from dual"), up);
    Release();
    // the account has no password: password logins to it fail
    orart_connect(nullptr, &ca, pw->pw_name, "", nullptr, nullptr);
    EXPECT_EQ(ca.sqlcode, -1017);
    EXPECT_EQ(orart_add_account(nullptr, "SCOTT", "x", 0, msg, sizeof msg), -1920);
}

TEST_F(OraTest, MissingDatabaseAndBadHandles)
{
    std::ofstream(dir + "/conf/orart.conf") << "[connect]\nGHOST = ghost.db\n";
    // The alias is found, in spite of its case, but no database exists at its path, hence -1034.
    // An alias that is not configured gives -12154 instead.
    orart_connect(nullptr, &ca, "SCOTT", "TIGER", "G", "ghost");
    EXPECT_EQ(ca.sqlcode, -1034);
    orart_prepare(nullptr, &ca, "NOSUCH", 0, "select 1 from dual");
    EXPECT_EQ(ca.sqlcode, -1012);
    // This address never came from orart_context_allocate, so both prepare and free must answer
    // -2134.
    auto* bogus = reinterpret_cast<sql_context>(&ca);
    orart_prepare(bogus, &ca, nullptr, 0, "select 1 from dual");
    EXPECT_EQ(ca.sqlcode, -2134);
    orart_context_free(&ca, &bogus);
    EXPECT_EQ(ca.sqlcode, -2134);
    Connect();
    orart_connect(nullptr, &ca, "SCOTT", "TIGER", nullptr, nullptr);
    EXPECT_EQ(ca.sqlcode, -1015);
    // With no open cursor the answer is -1001, even though the descriptor is null too. Once the
    // cursor is open, the same call gets as far as the descriptor and answers -2108.
    orart_fetch(nullptr, &ca, nullptr, 0, 1, nullptr);
    EXPECT_EQ(ca.sqlcode, -1001);
    orart_prepare(nullptr, &ca, nullptr, 0, "select 1 from dual");
    orart_open(nullptr, &ca, nullptr, 0, nullptr);
    orart_fetch(nullptr, &ca, nullptr, 0, 1, nullptr);
    EXPECT_EQ(ca.sqlcode, -2108);
    Release();
}

TEST_F(OraTest, MessagesInSqlcaAndFromTheContext)
{
    sql_context ctx = nullptr;
    orart_context_allocate(&ca, &ctx);
    Connect(ctx);
    orart_prepare(ctx, &ca, nullptr, 3,
                  "select a_column_with_a_rather_long_name_that_does_not_exist_anywhere_at_all from dual");
    ASSERT_EQ(ca.sqlcode, -904);
    // The sqlca has room for only 70 characters of message, so this one is cut. The full text is
    // read from the context below.
    EXPECT_EQ(ca.sqlerrm.sqlerrml, 70);
    EXPECT_EQ(Msg(ca).substr(0, 11), "ORA-00904: ");
    char buf[512];
    size_t size = sizeof buf, len = 0;
    // size gives the room in the buffer and len receives the length of the text.
    orart_sqlglmt(ctx, buf, &size, &len);
    std::string full(buf, len);
    EXPECT_GT(len, 70u);
    EXPECT_EQ(full, "ORA-00904: \"A_COLUMN_WITH_A_RATHER_LONG_NAME_THAT_DOES_NOT_EXIST_ANYWHERE_AT_ALL\": invalid "
                    "identifier");
    size_t stm = 255, fc = 0;
    // The statement text can be read although its prepare failed. stm goes in as the buffer's
    // room.
    EXPECT_EQ(orart_sqlglst(ctx, buf, &stm, &fc), 0);
    EXPECT_EQ(std::string(buf, 6), "select");
    EXPECT_EQ(fc, 4u);
    // a short room gets the start of the text
    size = 9;
    // With room for 9, len comes back as 9: it counts the characters copied, not those of the
    // whole message.
    orart_sqlglmt(ctx, buf, &size, &len);
    EXPECT_EQ(std::string(buf, len), "ORA-00904");
    Release(ctx);
    orart_context_free(&ca, &ctx);
}

TEST_F(OraTest, SeventeenSessionsOfOneContextKeepTheirOwnStatements)
{
    Connect();
    Ok("create table t (n number)");
    std::vector<std::string> names;
    for (int k = 1; k <= 16; ++k) {
        char name[16];
        // For k = 1 this makes TMB00001; with the default session, the 16 names bring the total to
        // 17.
        snprintf(name, sizeof name, "TMB%05d", k);
        names.push_back(name);
        Connect(nullptr, name);
    }
    // slot 0 of every session holds a statement of its own
    for (int k = 0; k < 16; ++k) {
        std::string sql = "select " + std::to_string(k + 1) + " from dual";
        orart_prepare(nullptr, &ca, names[k].c_str(), 0, sql.c_str());
        ASSERT_EQ(ca.sqlcode, 0);
    }
    // The default session fills its own slot 0 last, which must not replace the statement in slot
    // 0 of any named session.
    orart_prepare(nullptr, &ca, nullptr, 0, "select 0 from dual");
    for (int k = 0; k < 16; ++k) {
        std::string ins = "insert into t values (" + std::to_string(k + 1) + ")";
        Ok(ins.c_str(), nullptr, names[k].c_str());
        // Committing at once gives up the write lock. Otherwise the next session, being on the
        // same thread, would fail with -54. The 0 keeps the session for the fetches below.
        orart_commit(nullptr, &ca, names[k].c_str(), 0);
        ASSERT_EQ(ca.sqlcode, 0);
    }
    // Opening starts only after every session has prepared, so a slot shared between sessions
    // would return another session's number.
    for (int k = 0; k < 16; ++k) {
        Desc sel;
        orart_open(nullptr, &ca, names[k].c_str(), 0, nullptr);
        ASSERT_EQ(ca.sqlcode, 0);
        sel.da->N = 1;
        sel.Set(0, ORART_INTEGER, 4);
        orart_fetch(nullptr, &ca, names[k].c_str(), 0, 1, sel.da);
        ASSERT_EQ(ca.sqlcode, 0);
        EXPECT_EQ(sel.Num<int32_t>(0), k + 1);
    }
    // 1 + 2 + ... + 16 = 16 * 17 / 2 = 136, so every session's insert arrived exactly once.
    EXPECT_EQ(One("select count(*), sum(n) from t"), "16|136");
    for (const std::string& n : names)
        Release(nullptr, n.c_str());
    Release();
}

// A write lock held by this thread's other session fails at once instead of
// waiting on itself; other threads wait a bounded time.
TEST_F(OraTest, SameThreadLockFailsFast)
{
    Connect();
    Connect(nullptr, "OTHER");
    Ok("create table t (n number)");
    // Left uncommitted, this insert keeps the write lock in the default session.
    Ok("insert into t values (1)");
    auto t0 = std::chrono::steady_clock::now();
    // The thread that would wait is the one that has to commit, so waiting could never succeed;
    // the insert answers -54 instead.
    EXPECT_EQ(Exec("insert into t values (2)", nullptr, "OTHER"), -54) << Msg(ca);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
    // reading is never blocked, and sees only committed rows
    EXPECT_EQ(One("select count(*) from t", nullptr, "OTHER"), "0");
    orart_commit(nullptr, &ca, nullptr, 0);
    Ok("insert into t values (2)", nullptr, "OTHER");
    // This commit is needed for the count below, since the default session sees only committed
    // rows of OTHER. The total of 2 also shows that the refused insert left nothing behind.
    orart_commit(nullptr, &ca, "OTHER", 0);
    EXPECT_EQ(One("select count(*) from t"), "2");
    Release(nullptr, "OTHER");
    Release();
}

// A block whose work ends in COMMIT or ROLLBACK holds no write lock afterwards; a write
// after that ending begins new work, which the block leaves open as any write does.
TEST_F(OraTest, BlockEndingItsWorkHoldsNoLock)
{
    Connect();
    Connect(nullptr, "OTHER");
    Ok("create table t (n number)");
    struct Case {
        const char* block;
        int32_t otherInsert;   // what another session of this thread gets then
        const char* kept;      // rows of the block left after a rollback of this session
    } cases[] = {
        {"begin insert into t values (1); commit; end;", 0, "1"},
        {"begin commit; end;", 0, "0"},
        {"begin insert into t values (1); rollback; end;", 0, "0"},
        {"begin commit; insert into t values (1); end;", -54, "0"},
        {"begin insert into t values (1); commit; insert into t values (2); rollback; end;", 0, "1"},
    };
    // For "commit; insert 1", the insert opens new work after the commit, so OTHER gets -54 and
    // the rollback removes the row, leaving 0. For "insert 1; commit; insert 2; rollback", only
    // row 1 survives and the lock is free.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block);
        Ok(c.block);
        // The value 9 marks the probe row of the other session, which the count below filters out
        // with n < 9.
        EXPECT_EQ(Exec("insert into t values (9)", nullptr, "OTHER"), c.otherInsert) << Msg(ca);
        // Both sessions are rolled back before counting, so only what the block itself committed
        // remains.
        orart_rollback(nullptr, &ca, "OTHER", 0);
        orart_rollback(nullptr, &ca, nullptr, 0);
        EXPECT_EQ(One("select count(*) from t where n < 9"), c.kept);
        // The committed delete empties the table and frees the lock, so the next case starts from
        // zero rows.
        Ok("delete from t");
        orart_commit(nullptr, &ca, nullptr, 0);
    }
    Release(nullptr, "OTHER");
    Release();
}
