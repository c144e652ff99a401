// The engine's call tables (oracalls.h), each entry the real function by default.
#include "oracalls.h"

#include "incl_frm.h"

// Both tables hold only function addresses, so they are filled before load-time constructors run.
// Callers jump through an entry without a null check, as ORAOpenCur and PrepareText do, so an
// entry left out here would be null and crash its first call.
OraRtCalls g_oraRtCalls = {
    .enable_threads = orart_enable_threads,
    .context_allocate = orart_context_allocate,
    .context_free = orart_context_free,
    .context_one_call = orart_context_one_call,
    .connect = orart_connect,
    .check_login = orart_check_login,
    .execute_immediate = orart_execute_immediate,
    .commit = orart_commit,
    .rollback = orart_rollback,
    .sqlaldt = orart_sqlaldt,
    .sqlclut = orart_sqlclut,
    .prepare = orart_prepare,
    .execute = orart_execute,
    .open = orart_open,
    .open_described = orart_open_described,
    .session_stamp = orart_session_stamp,
    .describe_select = orart_describe_select,
    .fetch = orart_fetch,
    .fetch_into = orart_fetch_into,
    .close = orart_close,
};

// Replacing pfnPrepare or pfnExecute here does not change what SetupDBmsFunction hands out, since
// its map names ORAPrepare and ORAExecute directly.
OraEngineCalls g_oraEngineCalls = {
    .pfnPrepare = ORAPrepare,
    .pfnExecute = ORAExecute,
    .pfnCloseCur = ORACloseCur,
    .pfnGiveSlotBack = ORAGiveSlotBack,
    .pfnFreeContext = ORAFreeContext,
    .pfnEndPooledSession = ORAEndPooledSession,
};
