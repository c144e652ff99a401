// A fetching session through the database library and the Oracle driver, run by the
// fetch trace test in a folder of its own beside the trace switch file: 25 rows served
// from array fetches of 10 (the test's DBGATE_M.INI), the calls after the end, the
// transactions and the cancel, on the default and on a named connection (whose query is
// closed after its end). Prints what each fetch delivered.
#include <cstdio>

#include "helper_util.h"

using namespace helper;

namespace {

// Fetches cCalls times and prints each call: the id, or the result.
void FetchAll(SQLHSTMT s, int32_t* pId, int cCalls)
{
    for (int i = 0; i < cCalls; ++i) {
        const SQLRETURN rc = SQLFetch(s);
        if (rc == SQL_SUCCESS)
            std::printf("%d\n", *pId);
        else
            std::printf("rc %d\n", rc);
    }
}

}  // namespace

int main()
{
    SQLHENV henv = nullptr;
    SQLHDBC h1 = nullptr, h2 = nullptr;
    SQLHSTMT s = nullptr, t = nullptr;
    if (!Start(&henv, &h1, &h2)) return 1;
    if (!Ok(Connect(h1, "ORADB"), "connect ORADB") || !Ok(SQLAllocStmt(h1, &s), "stmt")) return 1;
    if (!Ok(SQLExecDirect(s, Sql("create table ft (id number(5))"), SQL_NTS), "create")) return 1;
    int32_t ids[25];
    SQLINTEGER ind[25] = {};
    for (int i = 0; i < 25; ++i) ids[i] = i + 1;
    SQLUINTEGER processed = 0;
    if (!Ok(SQLPrepare(s, Sql("insert into ft values (?)"), SQL_NTS), "prepare") ||
        !Ok(SQLBindParam(s, 1, SQL_C_LONG, SQL_INTEGER, 5, 0, ids, ind), "bind") ||
        !Ok(SQLSetStmtAttr(s, 22, reinterpret_cast<SQLPOINTER>(static_cast<intptr_t>(25)), 0), "set size") ||
        !Ok(SQLSetStmtAttr(s, 21, &processed, -4), "processed") || !Ok(SQLExecute(s), "insert") ||
        !Ok(SQLFreeStmt(s, SQL_RESET_PARAMS), "reset"))
        return 1;

    int32_t id = 0;
    SQLINTEGER cbId = 0;
    if (!Ok(SQLExecDirect(s, Sql("select id from ft order by id"), SQL_NTS), "query") ||
        !Ok(SQLBindCol(s, 1, SQL_C_LONG, &id, 4, &cbId), "bind col"))
        return 1;
    FetchAll(s, &id, 27);
    if (!Ok(SQLTransact(nullptr, h1, 2), "commit keeping cursors")) return 1;
    std::printf("cancel %d\n", SQLCancel(s));
    if (!Ok(SQLTransact(nullptr, h1, 1), "rollback")) return 1;

    // A named connection: its own statement and cursor names, the AT forms.
    if (!Ok(Connect(h2, "SALESDB"), "connect SALESDB") || !Ok(SQLAllocStmt(h2, &t), "stmt") ||
        !Ok(SQLExecDirect(t, Sql("select 5 from dual"), SQL_NTS), "query named") ||
        !Ok(SQLBindCol(t, 1, SQL_C_LONG, &id, 4, &cbId), "bind col named"))
        return 1;
    FetchAll(t, &id, 2);
    // Closed after the end of its rows: with the trace on, the CLOSE still runs.
    if (!Ok(SQLFreeStmt(t, SQL_CLOSE), "close named")) return 1;
    if (!Ok(SQLTransact(nullptr, h2, 0), "commit named") || !Ok(SQLTransact(nullptr, h2, 3), "rollback named"))
        return 1;
    if (!Ok(SQLDisconnect(h2), "disconnect SALESDB") || !Ok(SQLDisconnect(h1), "disconnect ORADB")) return 1;
    SQLFreeConnect(h1);
    SQLFreeConnect(h2);
    SQLFreeEnv(henv);
    std::printf("done\n");
    return 0;
}
