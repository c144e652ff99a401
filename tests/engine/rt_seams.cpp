/*
 * Swaps entries of the engine's run time table for functions that record a call, fail it on
 * request, and otherwise pass it to the original kept in g_real. A RunTimeCalls clears the records
 * and switches, saves the table and then replaces the entries; its destructor puts the table back
 * and clears again. A test therefore sets its failures after constructing the object and reads the
 * records before it goes away.
 */
#include "rt_seams.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace rtseam {

std::vector<ConnectCall> g_connects;
int g_enableThreads = 0;
int g_failCommit = 0;
int g_failAlloc = 0;
bool g_failSession = false;
std::vector<SlotCall> g_slotCalls;
int g_failFetch = 0;

namespace {

// The connect calls arrive from the session threads; the lock needs no constructor.
constinit std::mutex g_mx;
OraRtCalls g_real;

std::string Text(const char* s) { return s != nullptr ? s : "<null>"; }

// Sets the code and the message and leaves the other fields as they are. The text gets no
// terminator: it is cut to the array's size and sqlerrml carries its length.
void SetError(sqlca* ca, int32_t code, const char* msg)
{
    ca->sqlcode = code;
    const size_t n = std::min(std::strlen(msg), sizeof ca->sqlerrm.sqlerrmc);
    std::memcpy(ca->sqlerrm.sqlerrmc, msg, n);
    ca->sqlerrm.sqlerrml = static_cast<uint16_t>(n);
}

void SeenOpen(sql_context ctx, sqlca* ca, const char* at, int slot, SQLDA* bind)
{
    // Recorded before the call, so an OPEN that the run time refuses is listed too. The described
    // variant below is filed under the same word.
    g_slotCalls.push_back({"open", Text(at), slot, bind != nullptr});
    g_real.open(ctx, ca, at, slot, bind);
}

void SeenOpenDescribed(sql_context ctx, sqlca* ca, const char* at, int slot, SQLDA* bind, int* pfSame)
{
    g_slotCalls.push_back({"open", Text(at), slot, bind != nullptr});
    g_real.open_described(ctx, ca, at, slot, bind, pfSame);
}

void SeenExecute(sql_context ctx, sqlca* ca, const char* at, int slot, uint32_t forCount, SQLDA* bind)
{
    g_slotCalls.push_back({"execute", Text(at), slot, bind != nullptr});
    g_real.execute(ctx, ca, at, slot, forCount, bind);
}

void SeenDescribeSelect(sql_context ctx, sqlca* ca, const char* at, int slot, SQLDA* sel)
{
    g_slotCalls.push_back({"describe", Text(at), slot, sel != nullptr});
    g_real.describe_select(ctx, ca, at, slot, sel);
}

void SeenFetch(sql_context ctx, sqlca* ca, const char* at, int slot, uint32_t forCount, SQLDA* sel)
{
    g_slotCalls.push_back({"fetch", Text(at), slot, sel != nullptr});
    g_real.fetch(ctx, ca, at, slot, forCount, sel);
    // The real FETCH has run by now, so its rows are in the buffers when the error is laid over
    // the result. With 2 set, the first FETCH leaves 1 and the second fails; 0 stays 0.
    if (g_failFetch > 0 && --g_failFetch == 0) SetError(ca, -1476, "ORA-01476: divisor is equal to zero");
}

// A one-row FETCH straight into the bound buffers counts as a FETCH; one that is to
// fail, or that the run time declines, is left to the FETCH that follows it.
int SeenFetchInto(sql_context ctx, sqlca* ca, const char* at, int slot, const orart_into* plan, int cItem,
                  int32_t cSeen, int32_t* out)
{
    // Declined without touching the counter, so the ordinary FETCH that follows takes it from 1 to
    // 0 and reports the error.
    if (g_failFetch == 1) return ORART_INTO_DECLINED;
    g_slotCalls.push_back({"fetch", Text(at), slot, true});
    const int got = g_real.fetch_into(ctx, ca, at, slot, plan, cItem, cSeen, out);
    // A declined call takes its record back, or the FETCH that replaces it would be counted twice.
    // A call that went through uses up one step of the countdown.
    if (got == ORART_INTO_DECLINED) g_slotCalls.pop_back();
    else if (g_failFetch > 0) --g_failFetch;
    return got;
}

void SeenClose(sql_context ctx, sqlca* ca, const char* at, int slot)
{
    g_slotCalls.push_back({"close", Text(at), slot, false});
    g_real.close(ctx, ca, at, slot);
}

void SeenCommit(sql_context ctx, sqlca* ca, const char* at, int release)
{
    // This failure never reaches the run time, so nothing is committed, and the area is cleared
    // here because no real call filled it. The RELEASE failure further down comes after the real
    // call has done its work. Each switches itself off once used.
    if (g_failCommit == 1 && release == 0) {
        g_failCommit = 0;
        std::memset(ca, 0, sizeof *ca);
        SetError(ca, -54, "ORA-00054: resource busy and acquire with NOWAIT specified");
        return;
    }
    g_real.commit(ctx, ca, at, release);
    if (g_failCommit == 2 && release != 0) {
        g_failCommit = 0;
        SetError(ca, -3113, "ORA-03113: end-of-file on communication channel");
    }
}

SQLDA* SeenSqlaldt(sql_context ctx, int maxVars, size_t maxName, size_t maxIndName)
{
    if (g_failAlloc > 0 && --g_failAlloc == 0) return nullptr;
    return g_real.sqlaldt(ctx, maxVars, maxName, maxIndName);
}

void SeenExecuteImmediate(sql_context ctx, sqlca* ca, const char* at, const char* sql)
{
    // Unlike the counters, this switch stays on until Reset, so each matching statement fails. The
    // match is on the first 13 characters, in lower case.
    if (g_failSession && std::strncmp(sql, "alter session", 13) == 0) {
        std::memset(ca, 0, sizeof *ca);
        SetError(ca, -2248, "ORA-02248: invalid option for ALTER SESSION");
        return;
    }
    g_real.execute_immediate(ctx, ca, at, sql);
}

void SeenConnect(sql_context ctx, sqlca* ca, const char* user, const char* password, const char* at,
                 const char* usingText)
{
    {
        // The lock covers the list alone and is let go before the real connect, so session threads
        // can still connect at the same time.
        std::lock_guard<std::mutex> lk(g_mx);
        g_connects.push_back({Text(user), Text(password), Text(at), Text(usingText)});
    }
    g_real.connect(ctx, ca, user, password, at, usingText);
}

void SeenEnableThreads(sqlca* ca)
{
    ++g_enableThreads;
    g_real.enable_threads(ca);
}

}  // namespace

void Reset()
{
    g_failCommit = g_failAlloc = 0;
    g_failSession = false;
    g_failFetch = 0;
    g_connects.clear();
    g_slotCalls.clear();
}

RunTimeCalls::RunTimeCalls()
{
    Reset();
    saved_ = g_oraRtCalls;
    // One object at a time: a second would copy the replacements into g_real, and each of them
    // would then call itself without end.
    g_real = g_oraRtCalls;
    g_oraRtCalls.open = SeenOpen;
    g_oraRtCalls.open_described = SeenOpenDescribed;
    g_oraRtCalls.execute = SeenExecute;
    g_oraRtCalls.describe_select = SeenDescribeSelect;
    g_oraRtCalls.fetch = SeenFetch;
    g_oraRtCalls.fetch_into = SeenFetchInto;
    g_oraRtCalls.close = SeenClose;
    g_oraRtCalls.commit = SeenCommit;
    g_oraRtCalls.sqlaldt = SeenSqlaldt;
    g_oraRtCalls.execute_immediate = SeenExecuteImmediate;
    g_oraRtCalls.connect = SeenConnect;
    g_oraRtCalls.enable_threads = SeenEnableThreads;
}

RunTimeCalls::~RunTimeCalls()
{
    g_oraRtCalls = saved_;
    Reset();
}

}  // namespace rtseam
