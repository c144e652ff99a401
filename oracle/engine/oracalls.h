// The engine's two call tables: what the engine calls of the run time, and what the
// shared modules call of the engine. Both are read at every call, so a test can see or
// steer the calls by replacing an entry (and putting it back after); the defaults are
// the real functions.
//
//   g_oraRtCalls      every orart_* call the engine and the XA tables make, one entry a
//                     function, named as the function without its prefix
//                     (g_oraRtCalls.fetch is orart_fetch). A test that replaces an entry
//                     sees every such call of the engine; calls of the common modules
//                     (describe helpers, error texts) go to the run time directly.
//   g_oraEngineCalls  the fragments' entries the shared modules reach through the engine
//                     table (oraengine.h): ORAPrepare and ORAExecute (catalogues),
//                     ORACloseCur, ORAGiveSlotBack (the engine's pfnResetCur, by default
//                     ORAResetCurId), ORAFreeContext and ORAEndPooledSession. The engine's
//                     own closes, give-backs and context releases and the XA tables' go
//                     through it too.
//
// Replace entries before the threads of a test start and put them back after they
// end: the tables are plain data.
#pragma once

#include "oraengine.h"
#include "orart.h"

typedef struct OraRtCalls {
    decltype(&orart_enable_threads) enable_threads;
    decltype(&orart_context_allocate) context_allocate;
    decltype(&orart_context_free) context_free;
    decltype(&orart_context_one_call) context_one_call;
    decltype(&orart_connect) connect;
    decltype(&orart_check_login) check_login;
    decltype(&orart_execute_immediate) execute_immediate;
    decltype(&orart_commit) commit;
    decltype(&orart_rollback) rollback;
    decltype(&orart_sqlaldt) sqlaldt;
    decltype(&orart_sqlclut) sqlclut;
    decltype(&orart_prepare) prepare;
    decltype(&orart_execute) execute;
    decltype(&orart_open) open;
    decltype(&orart_open_described) open_described;
    decltype(&orart_session_stamp) session_stamp;
    decltype(&orart_describe_select) describe_select;
    decltype(&orart_fetch) fetch;
    decltype(&orart_fetch_into) fetch_into;
    decltype(&orart_close) close;
} OraRtCalls;

extern OraRtCalls g_oraRtCalls;
extern OraEngineCalls g_oraEngineCalls;
