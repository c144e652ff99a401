/* A first session with the database library: connect through the DBINITRC entry DEMO
 * to the embedded database, ask what the connection was made with, create a table,
 * fill it one row at a time and as an array of parameter sets, change it, query it and
 * print its rows, and show the diagnostic of a refused statement. The work is committed
 * when the connection ends. */
#include <stdio.h>
#include <stdint.h>
#include <string.h>

#include "dbgate/globalmem.h"
#include "dbgate/sqlcli.h"

static SQLHENV henv;
static SQLHDBC hdbc;

static void PrintError(const char* label, SQLHDBC hd, SQLHSTMT hs)
{
    SQLCHAR state[6] = "";
    SQLINTEGER native = 0;
    SQLCHAR msg[516] = "";
    SQLSMALLINT cb = 0;
    SQLError(henv, hd, hs, state, &native, msg, sizeof msg, &cb);
    printf("%-10s SQLSTATE=%s native=%d %s\n", label, (char*)state, (int)native, (char*)msg);
}

static int Run(SQLHSTMT hstmt, const char* sql)
{
    if (SQLExecDirect(hstmt, (SQLCHAR*)sql, SQL_NTS) == SQL_SUCCESS) return 1;
    PrintError("failed", NULL, hstmt);
    return 0;
}

static void Rows(const char* label, SQLHSTMT hstmt)
{
    SQLINTEGER n = -1;
    SQLRowCount(hstmt, &n);
    printf("%-10s %d row(s)\n", label, (int)n);
}

int main(void)
{
    if (SQLAllocEnv(&henv) != SQL_SUCCESS || SQLAllocConnect(henv, &hdbc) != SQL_SUCCESS) {
        fprintf(stderr, "cannot allocate handles\n");
        return 1;
    }
    if (SQLConnect(hdbc, (SQLCHAR*)"DEMO", SQL_NTS, NULL, 0, NULL, 0) != SQL_SUCCESS) {
        PrintError("connect", hdbc, NULL);
        return 1;
    }
    printf("connected to DEMO\n");

    /* What the connection was made with, handed out as blocks that the caller releases
     * with GlobalFree (libglobalmem.so), which wipes them first: one holds the password. */
    int32_t kind = 0;
    char *user = NULL, *passwd = NULL, *server = NULL;
    if (getdbinfo(hdbc, &kind, &user, &passwd, &server) == 0)
        printf("connection kind %d, user %s, server text \"%s\"\n", (int)kind, user, server);
    GlobalFree(user);
    GlobalFree(passwd);
    GlobalFree(server);
    SQLHSTMT hstmt = NULL;
    if (SQLAllocStmt(hdbc, &hstmt) != SQL_SUCCESS) return 1;
    if (!Run(hstmt, "create table demo_items (id number(5) primary key, name varchar2(20), "
                    "price number(8,2))"))
        return 1;
    printf("created    demo_items\n");

    /* One row per execute. */
    int32_t id = 0;
    char name[21] = "";
    double price = 0;
    SQLINTEGER cbId = 0, cbName = SQL_NTS, cbPrice = 0;
    if (SQLPrepare(hstmt, (SQLCHAR*)"insert into demo_items values (?, ?, ?)", SQL_NTS) != SQL_SUCCESS) return 1;
    SQLBindParam(hstmt, 1, SQL_C_LONG, SQL_INTEGER, 5, 0, &id, &cbId);
    SQLBindParam(hstmt, 2, SQL_C_CHAR, SQL_VARCHAR, 20, 0, name, &cbName);
    SQLBindParam(hstmt, 3, SQL_C_DOUBLE, SQL_DOUBLE, 8, 2, &price, &cbPrice);
    static const char* const names[] = {"lamp", "chair", "table"};
    for (int i = 0; i < 3; ++i) {
        id = i + 1;
        snprintf(name, sizeof name, "%s", names[i]);
        price = 10.0 * (i + 1) + 0.5;
        if (SQLExecute(hstmt) != SQL_SUCCESS) {
            PrintError("insert", NULL, hstmt);
            return 1;
        }
    }
    printf("inserted   3 row(s) one by one\n");

    /* Five rows in one execute: column-wise arrays of parameter sets. */
    int32_t ids[5];
    char texts[5][20];
    double prices[5];
    SQLINTEGER ind[5] = {0, 0, 0, 0, 0}, textLen[5], priceInd[5] = {0, 0, 0, 0, SQL_NULL_DATA};
    SQLUINTEGER processed = 0;
    for (int i = 0; i < 5; ++i) {
        ids[i] = 10 + i;
        snprintf(texts[i], sizeof texts[i], "shelf %d", i + 1);
        textLen[i] = SQL_NTS;
        prices[i] = 5.25 * (i + 1);
    }
    SQLBindParam(hstmt, 1, SQL_C_LONG, SQL_INTEGER, 5, 0, ids, ind);
    SQLBindParam(hstmt, 2, SQL_C_CHAR, SQL_VARCHAR, 20, 0, texts, textLen);
    SQLBindParam(hstmt, 3, SQL_C_DOUBLE, SQL_DOUBLE, 8, 2, prices, priceInd);
    if (SQLSetStmtAttr(hstmt, 22, (SQLPOINTER)(intptr_t)5, 0) != SQL_SUCCESS ||
        SQLSetStmtAttr(hstmt, 21, &processed, -4) != SQL_SUCCESS) {
        PrintError("attribute", NULL, hstmt);
        return 1;
    }
    if (SQLExecute(hstmt) != SQL_SUCCESS) {
        PrintError("insert", NULL, hstmt);
        return 1;
    }
    printf("inserted   %u row(s) as one array\n", (unsigned)processed);
    SQLFreeStmt(hstmt, SQL_RESET_PARAMS);

    /* Changes. */
    if (!Run(hstmt, "update demo_items set price = price * 2 where id >= 10 and price is not null")) return 1;
    Rows("updated", hstmt);
    if (!Run(hstmt, "delete from demo_items where name = 'chair'")) return 1;
    Rows("deleted", hstmt);

    /* A query: the rows come back one per fetch into bound columns. */
    if (!Run(hstmt, "select id, name, price from demo_items order by id")) return 1;
    SQLINTEGER cbPriceOut = 0;
    SQLBindCol(hstmt, 1, SQL_C_LONG, &id, sizeof id, &cbId);
    SQLBindCol(hstmt, 2, SQL_C_CHAR, name, sizeof name, &cbName);
    SQLBindCol(hstmt, 3, SQL_C_DOUBLE, &price, sizeof price, &cbPriceOut);
    printf("%-10s %5s  %-20s %10s\n", "rows", "id", "name", "price");
    int cRows = 0;
    SQLRETURN rc;
    while ((rc = SQLFetch(hstmt)) == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) {
        if (cbPriceOut == SQL_NULL_DATA)
            printf("%-10s %5d  %-20s %10s\n", "", (int)id, name, "NULL");
        else
            printf("%-10s %5d  %-20s %10.2f\n", "", (int)id, name, price);
        ++cRows;
    }
    if (rc != SQL_NO_DATA_FOUND) {
        PrintError("fetch", NULL, hstmt);
        return 1;
    }
    printf("fetched    %d row(s)\n", cRows);
    SQLFreeStmt(hstmt, SQL_CLOSE);
    SQLFreeStmt(hstmt, SQL_UNBIND);

    /* A refused statement: the key is taken. */
    if (SQLExecDirect(hstmt, (SQLCHAR*)"insert into demo_items values (1, 'again', 1)", SQL_NTS) != SQL_SUCCESS)
        PrintError("refused", NULL, hstmt);

    SQLFreeStmt(hstmt, SQL_DROP);
    if (SQLDisconnect(hdbc) != SQL_SUCCESS) {
        PrintError("disconnect", hdbc, NULL);
        return 1;
    }
    printf("disconnected, work committed\n");
    SQLFreeConnect(hdbc);
    return SQLFreeEnv(henv) == SQL_SUCCESS ? 0 : 1;
}
