/* A session with an ODBC data source through the database library: connect through a
 * DBINITRC entry of the kind ODBC (ODBCDEMO, or the name given), create a table, fill
 * it through a prepared statement with parameters (a null date among them), query it
 * with bound columns, list its catalogue (the table with the caller's privileges, the
 * columns with their standard type names and key flags), show the diagnostic of a
 * refused statement and drop the table again. */
#include <stdio.h>
#include <string.h>

#include "dbgate/sqlcli.h"

static SQLHENV henv;
static SQLHDBC hdbc;

static void PrintError(const char* label, SQLHDBC hd, SQLHSTMT hs)
{
    SQLCHAR state[6] = "";
    SQLINTEGER native = 0;
    SQLCHAR msg[516] = "";
    SQLSMALLINT cb = 0;
    /* Rows are handed out one at a time until 100. */
    while (SQLError(henv, hd, hs, state, &native, msg, sizeof msg, &cb) == SQL_SUCCESS)
        printf("%-10s SQLSTATE=%s native=%d %s\n", label, (char*)state, (int)native, (char*)msg);
}

static int Run(SQLHSTMT hstmt, const char* sql)
{
    SQLRETURN rc = SQLExecDirect(hstmt, (SQLCHAR*)sql, SQL_NTS);
    SQLFreeStmt(hstmt, SQL_CLOSE);
    if (rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) return 1;
    PrintError("failed", NULL, hstmt);
    return 0;
}

/* The text of a column of the current row, "(null)" for a null value. */
static const char* Text(SQLHSTMT hstmt, SQLSMALLINT col, char* buf, SQLINTEGER cbBuf)
{
    SQLINTEGER cb = 0;
    if (SQLGetData(hstmt, col, SQL_C_CHAR, buf, cbBuf, &cb) == SQL_ERROR) return "(error)";
    return cb == SQL_NULL_DATA ? "(null)" : buf;
}

static int Fill(SQLHSTMT hstmt)
{
    static const struct {
        int id;
        const char* name;
        const char* joined; /* NULL: not known */
    } rows[] = {{1, "Ada", "2024-01-15"}, {2, "Grace", "2024-03-01"}, {3, "Edsger", NULL}};
    SQLINTEGER id = 0, cbId = 0, cbName = SQL_NTS, cbJoined = 0;
    char name[31], joined[11];
    size_t i;
    if (SQLPrepare(hstmt, (SQLCHAR*)"INSERT INTO members (id, name, joined) VALUES (?, ?, ?)", SQL_NTS) != SQL_SUCCESS ||
        SQLBindParam(hstmt, 1, SQL_C_LONG, SQL_INTEGER, 10, 0, &id, &cbId) != SQL_SUCCESS ||
        SQLBindParam(hstmt, 2, SQL_C_CHAR, SQL_VARCHAR, 30, 0, name, &cbName) != SQL_SUCCESS) {
        PrintError("prepare", NULL, hstmt);
        return 0;
    }
    for (i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        id = rows[i].id;
        snprintf(name, sizeof name, "%s", rows[i].name);
        snprintf(joined, sizeof joined, "%s", rows[i].joined != NULL ? rows[i].joined : "");
        /* A date goes as text; a null one is bound as a date, so the indicator is set
         * before the binding. */
        cbJoined = rows[i].joined != NULL ? SQL_NTS : SQL_NULL_DATA;
        if (SQLBindParam(hstmt, 3, SQL_C_CHAR, SQL_DATE, 10, 0, joined, &cbJoined) != SQL_SUCCESS ||
            SQLExecute(hstmt) != SQL_SUCCESS) {
            PrintError("insert", NULL, hstmt);
            return 0;
        }
    }
    SQLFreeStmt(hstmt, SQL_RESET_PARAMS);
    printf("inserted   %d rows\n", (int)(sizeof rows / sizeof rows[0]));
    return SQLTransact(henv, hdbc, SQL_COMMIT) == SQL_SUCCESS;
}

static int Query(SQLHSTMT hstmt)
{
    SQLINTEGER id = 0, cbId = 0, cbName = 0, cbJoined = 0;
    char name[31], joined[11];
    SQLRETURN rc;
    if (SQLExecDirect(hstmt, (SQLCHAR*)"SELECT id, name, joined FROM members ORDER BY id", SQL_NTS) != SQL_SUCCESS) {
        PrintError("select", NULL, hstmt);
        return 0;
    }
    SQLBindCol(hstmt, 1, SQL_C_LONG, &id, sizeof id, &cbId);
    SQLBindCol(hstmt, 2, SQL_C_CHAR, name, sizeof name, &cbName);
    SQLBindCol(hstmt, 3, SQL_C_CHAR, joined, sizeof joined, &cbJoined);
    while ((rc = SQLFetch(hstmt)) == SQL_SUCCESS)
        printf("row        %d %-8s %s\n", (int)id, name, cbJoined == SQL_NULL_DATA ? "(null)" : joined);
    SQLFreeStmt(hstmt, SQL_CLOSE);
    SQLFreeStmt(hstmt, SQL_UNBIND);
    return rc == SQL_NO_DATA_FOUND;
}

static int Catalogue(SQLHSTMT hstmt)
{
    char a[130], b[130], c[260];
    SQLRETURN rc;
    if (SQLTables(hstmt, NULL, 0, NULL, 0, (SQLCHAR*)"members", SQL_NTS, NULL, 0) != SQL_SUCCESS) {
        PrintError("tables", NULL, hstmt);
        return 0;
    }
    while ((rc = SQLFetch(hstmt)) == SQL_SUCCESS)
        printf("table      %s %s privileges %s\n", Text(hstmt, 3, a, sizeof a), Text(hstmt, 4, b, sizeof b),
               Text(hstmt, 5, c, sizeof c));
    SQLFreeStmt(hstmt, SQL_CLOSE);
    if (SQLColumns(hstmt, NULL, 0, NULL, 0, (SQLCHAR*)"members", SQL_NTS, NULL, 0) != SQL_SUCCESS) {
        PrintError("columns", NULL, hstmt);
        return 0;
    }
    while ((rc = SQLFetch(hstmt)) == SQL_SUCCESS) {
        SQLINTEGER position = 0, cb = 0;
        SQLGetData(hstmt, 16, SQL_C_LONG, &position, sizeof position, &cb);
        /* REMARKS: the key flag (D primary key, U also the row's identifier), a bar and
         * the source's own type name. */
        printf("column     %d %-6s %-17s remarks \"%s\"\n", (int)position, Text(hstmt, 4, a, sizeof a),
               Text(hstmt, 6, b, sizeof b), Text(hstmt, 12, c, sizeof c));
    }
    SQLFreeStmt(hstmt, SQL_CLOSE);
    return 1;
}

int main(int argc, char** argv)
{
    const char* entry = argc > 1 ? argv[1] : "ODBCDEMO";
    SQLHSTMT hstmt = NULL;
    int ok;
    if (SQLAllocEnv(&henv) != SQL_SUCCESS || SQLAllocConnect(henv, &hdbc) != SQL_SUCCESS) {
        fprintf(stderr, "cannot allocate handles\n");
        return 1;
    }
    if (SQLConnect(hdbc, (SQLCHAR*)entry, SQL_NTS, NULL, 0, NULL, 0) != SQL_SUCCESS) {
        PrintError("connect", hdbc, NULL);
        return 1;
    }
    printf("connected to %s\n", entry);
    if (SQLAllocStmt(hdbc, &hstmt) != SQL_SUCCESS) {
        PrintError("statement", hdbc, NULL);
        return 1;
    }
    ok = Run(hstmt, "CREATE TABLE members (id integer primary key, name varchar(30) not null, joined date)") &&
         SQLTransact(henv, hdbc, SQL_COMMIT) == SQL_SUCCESS && Fill(hstmt) && Query(hstmt) && Catalogue(hstmt);

    /* A refused statement: its diagnostic, with the source's SQLSTATE in the library's set. */
    if (SQLExecDirect(hstmt, (SQLCHAR*)"SELECT * FROM no_such_table", SQL_NTS) != SQL_SUCCESS)
        PrintError("refused", NULL, hstmt);
    SQLFreeStmt(hstmt, SQL_CLOSE);

    ok = Run(hstmt, "DROP TABLE members") && ok;
    SQLFreeStmt(hstmt, SQL_DROP);
    if (SQLDisconnect(hdbc) != SQL_SUCCESS) {
        PrintError("disconnect", hdbc, NULL);
        ok = 0;
    }
    SQLFreeConnect(hdbc);
    SQLFreeEnv(henv);
    printf("%s\n", ok ? "done" : "failed");
    return ok ? 0 : 1;
}
