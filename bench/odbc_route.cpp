// unixODBC and the SQLite ODBC driver through dlopen/dlsym: the comparison route of the
// road benchmark. Only this file sees unixODBC's headers (their names are ours too).
#include "odbc_route.h"
#include "row_values.h"

#include <dlfcn.h>
#include <sql.h>
#include <sqlext.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace odbcroute {

namespace {

// Goes into the DRIVER= part of the connection string in Connect, so the driver is named by its
// file and needs no entry in an odbcinst.ini.
const char kDriverPath[] = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";

// The pointer types come from unixODBC's own prototypes. decltype does not evaluate its operand,
// so the program needs no link-time reference to these functions.
struct Api {
    decltype(&::SQLAllocHandle) AllocHandle = nullptr;
    decltype(&::SQLFreeHandle) FreeHandle = nullptr;
    decltype(&::SQLSetEnvAttr) SetEnvAttr = nullptr;
    decltype(&::SQLSetConnectAttr) SetConnectAttr = nullptr;
    decltype(&::SQLDriverConnect) DriverConnect = nullptr;
    decltype(&::SQLDisconnect) Disconnect = nullptr;
    decltype(&::SQLExecDirect) ExecDirect = nullptr;
    decltype(&::SQLPrepare) Prepare = nullptr;
    decltype(&::SQLExecute) Execute = nullptr;
    decltype(&::SQLBindCol) BindCol = nullptr;
    decltype(&::SQLBindParameter) BindParameter = nullptr;
    decltype(&::SQLFetch) Fetch = nullptr;
    decltype(&::SQLFreeStmt) FreeStmt = nullptr;
    decltype(&::SQLSetStmtAttr) SetStmtAttr = nullptr;
    decltype(&::SQLEndTran) EndTran = nullptr;
    decltype(&::SQLGetDiagRec) GetDiagRec = nullptr;
};
// One table for the whole process, filled by Load. Load must have returned true before any other
// function of the route is called, because they call through these pointers without testing them;
// only Complain tests the one it uses.
Api g;

// F is deduced from the field passed in, so the cast always matches the field's type.
template <typename F>
bool Sym(void* lib, const char* name, F* out)
{
    *out = reinterpret_cast<F>(dlsym(lib, name));
    if (*out == nullptr)
        fprintf(stderr, "odbc route: %s missing\n", name);
    return *out != nullptr;
}

bool Ok(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

// Prints the first diagnostic record of h, whose kind type must name. The buffers start zeroed, so
// empty text is printed when no record can be had.
void Complain(SQLSMALLINT type, SQLHANDLE h, const char* what)
{
    SQLCHAR state[6] = {}, msg[512] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT len = 0;
    if (g.GetDiagRec != nullptr)
        g.GetDiagRec(type, h, 1, state, &native, msg, sizeof msg, &len);
    fprintf(stderr, "odbc route: %s: %s %s\n", what, state, msg);
}

}  // namespace

// One environment, one connection and one statement. Every query and insert shares st, so a
// binding or attribute left on it carries over into the next call.
struct Conn {
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLHSTMT st = SQL_NULL_HSTMT;
};

bool Load()
{
    // RTLD_LOCAL keeps the library's SQL names out of the global lookup, where the program has
    // functions of the same names. The handle stays open because the pointers in g lead into the
    // library.
    void* lib = dlopen("libodbc.so.2", RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) {
        fprintf(stderr, "odbc route: %s\n", dlerror());
        return false;
    }
    // The chain stops at the first missing name, so later entries stay null and a single message
    // is printed.
    return Sym(lib, "SQLAllocHandle", &g.AllocHandle) && Sym(lib, "SQLFreeHandle", &g.FreeHandle) &&
           Sym(lib, "SQLSetEnvAttr", &g.SetEnvAttr) && Sym(lib, "SQLSetConnectAttr", &g.SetConnectAttr) &&
           Sym(lib, "SQLDriverConnect", &g.DriverConnect) && Sym(lib, "SQLDisconnect", &g.Disconnect) &&
           Sym(lib, "SQLExecDirect", &g.ExecDirect) && Sym(lib, "SQLPrepare", &g.Prepare) &&
           Sym(lib, "SQLExecute", &g.Execute) && Sym(lib, "SQLBindCol", &g.BindCol) &&
           Sym(lib, "SQLBindParameter", &g.BindParameter) && Sym(lib, "SQLFetch", &g.Fetch) &&
           Sym(lib, "SQLFreeStmt", &g.FreeStmt) && Sym(lib, "SQLSetStmtAttr", &g.SetStmtAttr) &&
           Sym(lib, "SQLEndTran", &g.EndTran) && Sym(lib, "SQLGetDiagRec", &g.GetDiagRec);
}

// The caller owns the result and gives it back through Disconnect; null means failure, already
// reported on stderr.
Conn* Connect(const std::string& dbPath)
{
    auto* c = new Conn;
    std::string text = std::string("DRIVER=") + kDriverPath + ";Database=" + dbPath + ";Timeout=100000;";
    SQLCHAR out[1024];
    SQLSMALLINT outLen = 0;
    // The ODBC version must be set on the environment before a connection can be allocated from
    // it. The value travels in the pointer argument itself.
    if (!Ok(g.AllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &c->env)) ||
        !Ok(g.SetEnvAttr(c->env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0)) ||
        !Ok(g.AllocHandle(SQL_HANDLE_DBC, c->env, &c->dbc))) {
        fprintf(stderr, "odbc route: no handles\n");
        delete c;
        return nullptr;
    }
    if (!Ok(g.DriverConnect(c->dbc, nullptr, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS, out, sizeof out,
                            &outLen, SQL_DRIVER_NOPROMPT)) ||
        !Ok(g.AllocHandle(SQL_HANDLE_STMT, c->dbc, &c->st))) {
        // A failed statement allocation also leaves its diagnostics on the connection handle, so
        // this one call covers both steps.
        Complain(SQL_HANDLE_DBC, c->dbc, "connect");
        g.FreeHandle(SQL_HANDLE_DBC, c->dbc);
        g.FreeHandle(SQL_HANDLE_ENV, c->env);
        delete c;
        return nullptr;
    }
    return c;
}

// Releases children before parents: statement, connection, environment. Null is accepted; c is
// dangling afterwards.
void Disconnect(Conn* c)
{
    if (c == nullptr)
        return;
    g.FreeHandle(SQL_HANDLE_STMT, c->st);
    g.Disconnect(c->dbc);
    g.FreeHandle(SQL_HANDLE_DBC, c->dbc);
    g.FreeHandle(SQL_HANDLE_ENV, c->env);
    delete c;
}

// SQL_NO_DATA counts as success, since ODBC 3 returns it for an update or delete that touches no
// row. The complaint comes before SQL_CLOSE because a further call on the handle discards its
// diagnostics.
bool Exec(Conn* c, const char* sql)
{
    SQLRETURN rc = g.ExecDirect(c->st, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql)), SQL_NTS);
    if (!Ok(rc) && rc != SQL_NO_DATA)
        Complain(SQL_HANDLE_STMT, c->st, sql);
    g.FreeStmt(c->st, SQL_CLOSE);
    return Ok(rc) || rc == SQL_NO_DATA;
}

bool AutoCommit(Conn* c, bool fOn)
{
    return Ok(g.SetConnectAttr(c->dbc, SQL_ATTR_AUTOCOMMIT,
                               reinterpret_cast<SQLPOINTER>(fOn ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF), 0));
}

bool Commit(Conn* c) { return Ok(g.EndTran(SQL_HANDLE_DBC, c->dbc, SQL_COMMIT)); }

// Expects a query giving integer, text, double and text columns, and cArray of at least 1. Returns
// the rows read, or -1 if the query fails or the fetch ends other than at the end of the data.
long FetchAll(Conn* c, const char* sql, int cArray)
{
    const size_t n = static_cast<size_t>(cArray);
    std::vector<SQLINTEGER> ids(n);
    // Column-wise arrays: row k's name starts at 31 * k, with room for 30 characters and the
    // terminator; created holds 19 and the terminator.
    std::vector<char> names(31 * n), created(20 * n);
    std::vector<double> amounts(n);
    std::vector<SQLLEN> l1(n), l2(n), l3(n), l4(n);
    SQLULEN fetched = 0;
    g.SetStmtAttr(c->st, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(static_cast<intptr_t>(cArray)), 0);
    g.SetStmtAttr(c->st, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
    if (!Ok(g.ExecDirect(c->st, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql)), SQL_NTS))) {
        Complain(SQL_HANDLE_STMT, c->st, sql);
        return -1;
    }
    g.BindCol(c->st, 1, SQL_C_LONG, ids.data(), 4, l1.data());
    g.BindCol(c->st, 2, SQL_C_CHAR, names.data(), 31, l2.data());
    g.BindCol(c->st, 3, SQL_C_DOUBLE, amounts.data(), 8, l3.data());
    g.BindCol(c->st, 4, SQL_C_CHAR, created.data(), 20, l4.data());
    long rows = 0;
    SQLRETURN rc;
    // fetched is rewritten by each call, so a short last array counts correctly: 250 rows at
    // cArray 100 add 100, 100 and 50, then SQL_NO_DATA ends the loop.
    while (Ok(rc = g.Fetch(c->st)))
        rows += static_cast<long>(fetched);
    g.FreeStmt(c->st, SQL_CLOSE);
    // The buffers and fetched are locals while the statement lives on, so it must drop their
    // addresses and return to single rows.
    g.FreeStmt(c->st, SQL_UNBIND);
    g.SetStmtAttr(c->st, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(1), 0);
    g.SetStmtAttr(c->st, SQL_ATTR_ROWS_FETCHED_PTR, nullptr, 0);
    return rc == SQL_NO_DATA ? rows : -1;
}

// Inserts generated rows in one transaction. Each execute sends a full array, so cRows must be a
// multiple of cArray for exactly cRows rows.
bool Insert(Conn* c, const char* table, int cRows, int cArray)
{
    const size_t n = static_cast<size_t>(cArray);
    std::vector<SQLINTEGER> ids(n);
    std::vector<char> names(31 * n), created(20 * n);
    std::vector<double> amounts(n);
    // SQL_NTS marks the texts as null-terminated; for the fixed-size numbers, 0 merely says the
    // value is not null.
    std::vector<SQLLEN> lId(n, 0), lName(n, SQL_NTS), lAmount(n, 0), lCreated(n, SQL_NTS);
    SQLULEN done = 0;
    std::string sql = std::string("insert into ") + table + " values (?, ?, ?, ?)";
    AutoCommit(c, false);
    bool fOk = Ok(g.Prepare(c->st, reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS));
    if (cArray > 1) {
        g.SetStmtAttr(c->st, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(static_cast<intptr_t>(cArray)), 0);
        g.SetStmtAttr(c->st, SQL_ATTR_PARAMS_PROCESSED_PTR, &done, 0);
    }
    // Once a step fails, the remaining binds and the insert loop are skipped, but the cleanup
    // below still runs.
    fOk = fOk && Ok(g.BindParameter(c->st, 1, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 10, 0, ids.data(), 0, lId.data()));
    fOk = fOk && Ok(g.BindParameter(c->st, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 30, 0, names.data(), 31,
                                    lName.data()));
    fOk = fOk && Ok(g.BindParameter(c->st, 3, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 15, 0, amounts.data(), 0,
                                    lAmount.data()));
    fOk = fOk && Ok(g.BindParameter(c->st, 4, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 19, 0, created.data(), 20,
                                    lCreated.data()));
    // With cRows 1000 and cArray 100, i takes 0, 100, up to 900: ten executes, each reading the
    // same bound arrays after they are refilled.
    for (int i = 0; fOk && i < cRows; i += cArray) {
        bench::RowArrays(i, cArray, ids.data(), names.data(), amounts.data(), created.data());
        fOk = Ok(g.Execute(c->st));
        if (!fOk)
            Complain(SQL_HANDLE_STMT, c->st, "insert");
    }
    g.FreeStmt(c->st, SQL_RESET_PARAMS);
    g.SetStmtAttr(c->st, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(1), 0);
    g.SetStmtAttr(c->st, SQL_ATTR_PARAMS_PROCESSED_PTR, nullptr, 0);
    // Commit stands on the left so that it runs even after a failure and ends the transaction
    // before autocommit is switched back on.
    fOk = Commit(c) && fOk;
    AutoCommit(c, true);
    return fOk;
}

// Runs a one-parameter query cTimes and returns the sum of the integers fetched, or -1 on failure.
// fPrepareOnce chooses between one prepare for all runs and one for each.
long SmallQueries(Conn* c, const char* sql, int cTimes, int cKeys, bool fPrepareOnce)
{
    SQLINTEGER key = 0, id = 0;
    SQLLEN lKey = 0, lId = 0;
    long sum = 0;
    // Binds the addresses of key and id, so after one prepare, assigning key is enough to change
    // the next execute.
    auto prepare = [&] {
        return Ok(g.Prepare(c->st, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql)), SQL_NTS)) &&
               Ok(g.BindParameter(c->st, 1, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 10, 0, &key, 0, &lKey)) &&
               Ok(g.BindCol(c->st, 1, SQL_C_LONG, &id, 4, &lId));
    };
    if (fPrepareOnce && !prepare())
        return -1;
    for (int i = 0; i < cTimes; ++i) {
        // Spreads the keys over 0 to cKeys - 1 instead of walking them in order: with cKeys 1000
        // they run 0, 919, 838. cKeys must not be zero.
        key = static_cast<SQLINTEGER>((i * 7919L) % cKeys);
        if (!fPrepareOnce && !prepare())
            return -1;
        // A key without a row makes the fetch return SQL_NO_DATA, which Ok rejects, so it counts
        // as a failure.
        if (!Ok(g.Execute(c->st)) || !Ok(g.Fetch(c->st))) {
            Complain(SQL_HANDLE_STMT, c->st, sql);
            return -1;
        }
        sum += id;
        // The cursor must be closed before the statement can execute again; the bindings survive
        // this.
        g.FreeStmt(c->st, SQL_CLOSE);
    }
    g.FreeStmt(c->st, SQL_UNBIND);
    g.FreeStmt(c->st, SQL_RESET_PARAMS);
    return sum;
}

}  // namespace odbcroute
