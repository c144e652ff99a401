// One session through the database library and the Oracle driver, run by the trace
// test in a folder of its own beside the trace, SQL-log and event-log switch files
// (a writer settles its switch once per process from the executable's folder).
#include <cstdio>

#include "helper_util.h"

using namespace helper;

int main()
{
    SQLHENV henv = nullptr;
    SQLHDBC h1 = nullptr, h2 = nullptr;
    SQLHSTMT s = nullptr, t = nullptr;
    if (!Start(&henv, &h1, &h2)) return 1;

    // The default connection: a table, an insert with parameters, a query.
    if (!Ok(Connect(h1, "ORADB"), "connect ORADB") || !Ok(SQLAllocStmt(h1, &s), "stmt")) return 1;
    if (!Ok(SQLExecDirect(s, Sql("create table tr (id number(5), name varchar2(10))"), SQL_NTS), "create")) return 1;
    int32_t id = 7;
    char name[] = "seven";
    SQLINTEGER cbId = 0, cbName = SQL_NTS;
    if (!Ok(SQLPrepare(s, Sql("insert into tr values (?, ?)"), SQL_NTS), "prepare") ||
        !Ok(SQLBindParam(s, 1, SQL_C_LONG, SQL_INTEGER, 5, 0, &id, &cbId), "bind") ||
        !Ok(SQLBindParam(s, 2, SQL_C_CHAR, SQL_VARCHAR, 10, 0, name, &cbName), "bind") ||
        !Ok(SQLExecute(s), "insert"))
        return 1;
    if (!Ok(SQLExecDirect(s, Sql("select id, name from tr"), SQL_NTS), "query") ||
        !Ok(SQLFreeStmt(s, SQL_DROP), "drop"))
        return 1;

    // A named connection at the same time; its statement is freed by its disconnect.
    if (!Ok(Connect(h2, "SALESDB"), "connect SALESDB") || !Ok(SQLAllocStmt(h2, &t), "stmt") ||
        !Ok(SQLExecDirect(t, Sql("create table tn (n number)"), SQL_NTS), "create named"))
        return 1;
    if (!Ok(SQLDisconnect(h2), "disconnect SALESDB") || !Ok(SQLDisconnect(h1), "disconnect ORADB")) return 1;

    // A wrong password; a password that cannot be decoded.
    if (Connect(h1, "BADPW") != SQL_ERROR || Connect(h1, "CODED") != SQL_ERROR) {
        std::printf("FAILED refusals\n");
        return 1;
    }
    // A pooled session, handed over to the next connection of its key.
    if (!Ok(Connect(h1, "POOLDB"), "pool 1") || !Ok(SQLDisconnect(h1), "pool 1 off") ||
        !Ok(Connect(h1, "POOLDB"), "pool 2") || !Ok(SQLDisconnect(h1), "pool 2 off"))
        return 1;

    SQLFreeConnect(h1);
    SQLFreeConnect(h2);
    SQLFreeEnv(henv);
    std::printf("done\n");
    return 0;
}
