// The ODBC pass-through end to end: unixODBC and its SQLite source, through the
// dispatcher's _SqxODBC entry points, in a program linked to the database library whose
// SQL names stay the library's (the sanitizer builds leave the library out: the manager
// cannot be loaded there with RTLD_DEEPBIND).
#include <dlfcn.h>

#include <cstring>
#include <string>

#include "pf_deepbind.h"
#include "rt_util.h"
#include "support/env.h"
#include "support/files.h"

#if !PF_NO_DEEPBIND
// Compiles in the last test, which needs the database library's SQL names in the same process as
// the manager.
#define SMONRT_WITH_DBGATE 1
#endif

namespace {

// ODBC codes the test uses (the header of the manager is not included here).
constexpr SQX_SMALLINT kHandleEnv = 1, kHandleDbc = 2, kHandleStmt = 3;
constexpr SQX_INTEGER kAttrOdbcVersion = 200;
// The attribute call takes integers through its pointer parameter, so this is the number 3 and not
// an address. The cast keeps it from being constexpr.
const SQX_POINTER kOdbc3 = reinterpret_cast<SQX_POINTER>(3);
// Passed as a length, it says that the string ends at its null character.
constexpr SQX_SMALLINT kNts = -3;
constexpr SQX_SMALLINT kCLong = 4, kCChar = 1, kSqlInteger = 4, kSqlVarchar = 12;
constexpr SQX_SMALLINT kParamInput = 1;
// Success with information is a separate ODBC code, 1, so a check against kOk also fails on a mere
// warning.
constexpr SQX_RETURN kOk = 0, kNoData = 100, kError = -1;
constexpr SQX_SMALLINT kCommit = 0;
constexpr SQX_USMALLINT kResetParams = 3;
constexpr SQX_INTEGER kAttrAutocommit = 102;
// Off is the integer 0, which in the pointer parameter is a null pointer.
constexpr SQX_POINTER kAutocommitOff = nullptr;

// ODBC declares input strings as non-const. The cast is for input only, since writing to a literal
// is undefined.
SQX_CHAR* Text(const char* s) { return reinterpret_cast<SQX_CHAR*>(const_cast<char*>(s)); }

// Reads only the first record of the handle, as "state message", for use in failure output. Any
// answer but kOk gives "<no row>".
std::string Diag(SQX_SMALLINT type, SQX_HANDLE h)
{
    SQX_CHAR state[6] = {}, msg[512] = {};
    SQX_INTEGER native = 0;
    SQX_SMALLINT cb = 0;
    if (_SqxODBCGetDiagRec(type, h, 1, state, &native, msg, sizeof msg, &cb) != kOk) return "<no row>";
    return std::string(reinterpret_cast<char*>(state)) + " " + reinterpret_cast<char*>(msg);
}

TEST(SqlmonRtOdbc, SupportAsksByExactName)
{
    EXPECT_EQ(_SqxODBCSupport("SQLConnect"), 0);
    EXPECT_EQ(_SqxODBCSupport("SQLSetScrollOptions"), 0);
    EXPECT_EQ(_SqxODBCSupport("SQLFreeHandle"), 0);
    // The comparison is case-sensitive: one lower-case letter turns the 0 of SQLConnect into -1.
    EXPECT_EQ(_SqxODBCSupport("SQLconnect"), -1);
    EXPECT_EQ(_SqxODBCSupport("SQLError"), -1);
    EXPECT_EQ(_SqxODBCSupport(""), -1);
    EXPECT_EQ(_SqxODBCSupport(nullptr), -1);
}

TEST(SqlmonRtOdbc, SessionOnSqlite)
{
    // Declared before the environment guards, so it is destroyed after them and the variables
    // never outlive the folder they name.
    TempDir dir;
    // The data source LITE names the driver SQLite3, which this file maps to the library.
    // DontDLClose keeps the driver mapped after the disconnect.
    WriteFile(dir / "odbcinst.ini", std::string("[SQLite3]\nDriver=") + ODBC_SQLITE_DRIVER + "\nDontDLClose=1\n", 0644);
    WriteFile(dir / "odbc.ini", "[LITE]\nDriver=SQLite3\nDatabase=" + (dir / "lite.db") + "\n");
    // The three variables must be set before the first handle is allocated. They keep the manager
    // on the files written here, and HOME hides the user's own data sources.
    ScopedEnv sysini("ODBCSYSINI", dir.path().c_str());
    ScopedEnv ini("ODBCINI", (dir / "odbc.ini").c_str());
    ScopedEnv home("HOME", dir.path().c_str());

    SQX_HANDLE env = nullptr, dbc = nullptr, st = nullptr;
    ASSERT_EQ(_SqxODBCAllocHandle(kHandleEnv, nullptr, &env), kOk);
    // The version has to be declared before a connection handle is allocated; the manager refuses
    // the allocation otherwise.
    ASSERT_EQ(_SqxODBCSetEnvAttr(env, kAttrOdbcVersion, kOdbc3, 0), kOk);
    ASSERT_EQ(_SqxODBCAllocHandle(kHandleDbc, env, &dbc), kOk);
    ASSERT_EQ(_SqxODBCConnect(dbc, Text("LITE"), kNts, nullptr, 0, nullptr, 0), kOk) << Diag(kHandleDbc, dbc);
    // From here the statements stay in an open transaction until _SqxODBCEndTran.
    ASSERT_EQ(_SqxODBCSetConnectAttr(dbc, kAttrAutocommit, kAutocommitOff, 0), kOk) << Diag(kHandleDbc, dbc);
    ASSERT_EQ(_SqxODBCAllocHandle(kHandleStmt, dbc, &st), kOk);
    ASSERT_EQ(_SqxODBCExecDirect(st, Text("CREATE TABLE t (a INTEGER, b VARCHAR(20))"), kNts), kOk)
        << Diag(kHandleStmt, st);

    // Insert with bound parameters.
    ASSERT_EQ(_SqxODBCPrepare(st, Text("INSERT INTO t VALUES (?, ?)"), kNts), kOk) << Diag(kHandleStmt, st);
    // Binding stores addresses, and the values are read at each execute. The three variables must
    // therefore stay alive until the parameters are reset, and the loop can change them without
    // binding again.
    SQX_INTEGER a = 0;
    char b[21] = {};
    SQX_LEN cbB = kNts;
    ASSERT_EQ(_SqxODBCBindParameter(st, 1, kParamInput, kCLong, kSqlInteger, 0, 0, &a, 0, nullptr), kOk);
    ASSERT_EQ(_SqxODBCBindParameter(st, 2, kParamInput, kCChar, kSqlVarchar, 20, 0, b, sizeof b, &cbB), kOk);
    for (int i = 1; i <= 3; ++i) {
        a = i * 10;
        std::snprintf(b, sizeof b, "row %d", i);
        ASSERT_EQ(_SqxODBCExecute(st), kOk) << Diag(kHandleStmt, st);
    }
    // Counts the rows of the last execute alone, hence 1 and not 3.
    SQX_LEN rows = 0;
    EXPECT_EQ(_SqxODBCRowCount(st, &rows), kOk);
    EXPECT_EQ(rows, 1);
    // Drops the bindings to the local variables; the prepared statement handle itself stays usable
    // for the query below.
    ASSERT_EQ(_SqxODBCFreeStmt(st, kResetParams), kOk);
    ASSERT_EQ(_SqxODBCEndTran(kHandleDbc, dbc, kCommit), kOk) << Diag(kHandleDbc, dbc);

    // Fetch: a bound column and data read after the fetch.
    ASSERT_EQ(_SqxODBCExecDirect(st, Text("SELECT a, b FROM t ORDER BY a"), kNts), kOk) << Diag(kHandleStmt, st);
    SQX_SMALLINT cols = 0;
    EXPECT_EQ(_SqxODBCNumResultCols(st, &cols), kOk);
    EXPECT_EQ(cols, 2);
    SQX_INTEGER got = 0;
    SQX_LEN cbGot = 0;
    // Column 1 is written into got by each fetch, while column 2 is unbound and asked for
    // separately. Reading a column after the last bound one works with any driver.
    ASSERT_EQ(_SqxODBCBindCol(st, 1, kCLong, &got, sizeof got, &cbGot), kOk);
    std::string seen;
    SQX_RETURN rc;
    // Ends on any code but kOk, so rc is checked afterwards to tell the end of the rows from an
    // error. The first pass adds "10=row 1;".
    while ((rc = _SqxODBCFetch(st)) == kOk) {
        char text[32] = {};
        SQX_LEN cbText = 0;
        ASSERT_EQ(_SqxODBCGetData(st, 2, kCChar, text, sizeof text, &cbText), kOk) << Diag(kHandleStmt, st);
        seen += std::to_string(got) + "=" + text + ";";
    }
    EXPECT_EQ(rc, kNoData);
    EXPECT_EQ(seen, "10=row 1;20=row 2;30=row 3;");
    // The statement is used again, and executing on a handle whose cursor is open would be an
    // invalid cursor state.
    EXPECT_EQ(_SqxODBCCloseCursor(st), kOk);

    // A diagnostic record.
    EXPECT_EQ(_SqxODBCExecDirect(st, Text("SELECT a FROM nowhere"), kNts), kError);
    // Six characters hold the five of an SQLSTATE and the null.
    SQX_CHAR state[6] = {}, msg[256] = {};
    SQX_INTEGER native = 0;
    SQX_SMALLINT cbMsg = 0;
    ASSERT_EQ(_SqxODBCGetDiagRec(kHandleStmt, st, 1, state, &native, msg, sizeof msg, &cbMsg), kOk);
    EXPECT_EQ(std::strlen(reinterpret_cast<char*>(state)), 5u);
    EXPECT_NE(std::string(reinterpret_cast<char*>(msg)).find("nowhere"), std::string::npos) << msg;

    // With autocommit off, a disconnect is refused while a transaction is open, so it is ended
    // first. The handles then go in reverse order of allocation.
    EXPECT_EQ(_SqxODBCEndTran(kHandleDbc, dbc, kCommit), kOk);
    EXPECT_EQ(_SqxODBCFreeHandle(kHandleStmt, st), kOk);
    EXPECT_EQ(_SqxODBCDisconnect(dbc), kOk) << Diag(kHandleDbc, dbc);
    EXPECT_EQ(_SqxODBCFreeHandle(kHandleDbc, dbc), kOk);
    EXPECT_EQ(_SqxODBCFreeHandle(kHandleEnv, env), kOk);
}

#ifdef SMONRT_WITH_DBGATE
TEST(SqlmonRtOdbc, ProgramsOwnSqlNamesStayTheLibrarys)
{
    // The program's SQLConnect is the database library's, not the manager's.
    Dl_info info{};
    // The address is resolved as for any call in this program, and dladdr names the library that
    // holds it.
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&SQLConnect), &info), 0);
    EXPECT_NE(std::string(info.dli_fname).find("libdbgate_s.so"), std::string::npos) << info.dli_fname;
    SQLHENV henv = nullptr;
    SQLHDBC hdbc = nullptr;
    ASSERT_EQ(SQLAllocEnv(&henv), SQL_SUCCESS);
    ASSERT_EQ(SQLAllocConnect(henv, &hdbc), SQL_SUCCESS);
    EXPECT_EQ(SQLFreeConnect(hdbc), SQL_SUCCESS);
    EXPECT_EQ(SQLFreeEnv(henv), SQL_SUCCESS);
    // ... and the pass-through still reaches the manager.
    SQX_HANDLE env = nullptr;
    // Allocating an environment needs no data source, so this reaches the manager without any
    // configuration files.
    ASSERT_EQ(_SqxODBCAllocHandle(kHandleEnv, nullptr, &env), kOk);
    EXPECT_EQ(_SqxODBCFreeHandle(kHandleEnv, env), kOk);
}
#endif

}  // namespace
