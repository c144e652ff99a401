/* A session through the SQL monitor's dispatcher (libsqlmon_rt.so), after the demo
 * program has filled demo_items: connect to the DBINITRC entry DEMO through the
 * single-thread monitor, count the rows with a direct request, list them through a
 * dynamic statement with output host variables, change one row through a request with
 * an input host variable and commit; then switch to the multi-thread monitor, read the
 * change back there, and return to the single-thread monitor. */
#include <stdio.h>
#include <string.h>

#include "sqlmon/sqlmon_rt.h"

enum { KIND = SMON_KIND_ANY, QUERY = 9, COMMIT = 15, NAME_SIZE = 20 };

static void Show(const char* label, SMONDAT* ctx)
{
    SMONREQ req;
    SMONERR err;
    char msg[516] = "";
    memset(&req, 0, sizeof req);
    memset(&err, 0, sizeof err);
    req.pSmonDat = ctx;
    err.cbErrorMsg = sizeof msg;
    err.pErrorMsg = msg;
    _SqxError(&req, &err);
    printf("%-10s %s %d %s\n", label, err.vcSqlState, (int)err.fNativeError, msg);
}

static SMONREQ Request(SMONDAT* ctx, const char* sql, int32_t type)
{
    static char db[] = "DEMO";
    SMONREQ req;
    memset(&req, 0, sizeof req);
    req.pSqlIdent = sql;
    req.sKind = KIND;
    req.pSmonDat = ctx;
    req.fSqlType = type;
    req.cbSqlText = (int32_t)strlen(sql);
    req.vcSqlText = (char*)sql;
    req.cbDbName = (int32_t)strlen(db);
    req.vcDbName = db;
    return req;
}

static SMONHOSTVAR HostVar(int16_t type, int32_t cb, void* value)
{
    SMONHOSTVAR v;
    memset(&v, 0, sizeof v);
    v.fHostType = type;
    v.cHostDim = 1;
    v.cHostDim2 = 1;
    v.cbHost = cb;
    v.pHost = value;
    return v;
}

static SMONDAT* Connect(void)
{
    SMONREQ req = Request(NULL, "", 0);
    if (_SqxDbmsConnect(&req) != SMON_SUCCESS) {
        Show("connect", req.pSmonDat);
        return NULL;
    }
    return req.pSmonDat;
}

/* One row of one integer column, in one request. */
static int Count(SMONDAT* ctx, const char* sql, int32_t* n)
{
    SMONHOSTVAR out = HostVar(SMON_HOST_LONG, 4, n);
    SMONREQ req = Request(ctx, sql, QUERY);
    req.cOutVar = 1;
    req.pOutVar = &out;
    if (_SqxDirectExec(&req) == SMON_SUCCESS) return 1;
    Show("count", ctx);
    return 0;
}

static int End(SMONDAT* ctx)
{
    SMONREQ req = Request(ctx, "", 0);
    return _SqxTerm(&req) == SMON_SUCCESS;
}

int main(void)
{
    SMONDAT* ctx = Connect();
    if (ctx == NULL) return 1;
    printf("monitor    connected to DEMO (single-thread)\n");
    int32_t n = 0;
    if (!Count(ctx, "select count(*) from demo_items", &n)) return 1;
    printf("monitor    %d row(s) in demo_items\n", (int)n);

    /* A dynamic statement: prepared once, executed, its columns fetched row by row into
     * the output host variables. */
    static const char kList[] = "select id, name from demo_items order by id";
    SMONREQHEAD head;
    memset(&head, 0, sizeof head);
    head.pSqlIdent = kList;
    head.sKind = KIND;
    head.pSmonDat = ctx;
    int32_t id = 0;
    char name[NAME_SIZE + 1] = "";
    if (_SqxPrepare(kList, KIND, 0, ctx, (int32_t)strlen(kList), (char*)kList, &head.iSqlId) != SMON_SUCCESS ||
        _SqxExecute(head) != SMON_SUCCESS ||
        _SqxOBind(head, SMON_HOST_LONG, 1, 1, 4, 0, &id) != SMON_SUCCESS ||
        _SqxOBind(head, SMON_HOST_TEXT, 1, 1, NAME_SIZE, 0, name) != SMON_SUCCESS) {
        Show("list", ctx);
        return 1;
    }
    int16_t rc;
    while ((rc = _SqxDynFetch(head)) == SMON_SUCCESS) printf("%-10s %5d  %s\n", "", (int)id, name);
    if (rc != SMON_NO_DATA) {
        Show("fetch", ctx);
        return 1;
    }
    _SqxUnBind(head, 1);

    /* A request with an input host variable, then the commit. */
    static const char kRename[] = "update demo_items set name = 'monitor lamp' where id = ?";
    int32_t key = 1;
    SMONHOSTVAR in = HostVar(SMON_HOST_LONG, 4, &key);
    SMONREQ upd = Request(ctx, kRename, 0);
    upd.cInVar = 1;
    upd.pInVar = &in;
    int32_t changed = 0;
    SMONREQHEAD last;
    memset(&last, 0, sizeof last);
    last.pSmonDat = ctx;
    SMONREQ commit = Request(ctx, "", COMMIT);
    if (_SqxDirectExec(&upd) != SMON_SUCCESS || _SqxRowCount(last, &changed) != SMON_SUCCESS ||
        _SqxTransact(&commit) != SMON_SUCCESS) {
        Show("update", ctx);
        return 1;
    }
    printf("monitor    renamed %d row(s), committed\n", (int)changed);
    if (!End(ctx)) return 1;

    /* The multi-thread monitor: each thread has its own context. */
    int32_t mode = SMON_MTRMODE_MULTI;
    if (_SqxMTRMode(&mode) != SMON_SUCCESS || _SqxCreateRM(1) != SMON_SUCCESS) {
        printf("monitor    cannot switch to the multi-thread monitor\n");
        return 1;
    }
    ctx = Connect();
    if (ctx == NULL) return 1;
    if (!Count(ctx, "select count(*) from demo_items where name = 'monitor lamp'", &n)) return 1;
    printf("monitor    multi-thread: %d row(s) named 'monitor lamp'\n", (int)n);
    if (!End(ctx) || _SqxDropRM() != SMON_SUCCESS) return 1;
    printf("monitor    back to single-thread, session ended\n");
    return 0;
}
