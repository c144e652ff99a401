// The run time's calls of the engine (g_oraRtCalls, oracalls.h) seen and, where a case
// asks, failed, while a rtseam::RunTimeCalls lives: the texts the CONNECT gets, the
// slot statements with their AT names, a COMMIT, a descriptor, a session statement or
// a FETCH that fails. Every other entry stays the run time's.
#pragma once

#include <string>
#include <vector>

#include "oracalls.h"

namespace rtseam {

struct ConnectCall {
    std::string user, pass, at, usingText;
};
// The connects seen; they arrive from the session threads too.
extern std::vector<ConnectCall> g_connects;
extern int g_enableThreads;  // the run time's threads switched on, over the process
extern int g_failCommit;     // 1: the next COMMIT without RELEASE fails; 2: the next RELEASE reports an error
extern int g_failAlloc;      // n: the n-th descriptor allocation from now fails
extern bool g_failSession;   // the session's ALTER SESSION fails
// The slot statements the run time got: "open", "execute", "describe", "fetch",
// "close", each with its AT name and slot.
struct SlotCall {
    std::string what, at;
    int slot;
    bool fDesc;  // a descriptor was handed over
};
extern std::vector<SlotCall> g_slotCalls;
extern int g_failFetch;      // n: the n-th FETCH from now reports ORA-01476 after its rows came

// The failures off and the calls forgotten (the thread count stays).
void Reset();

class RunTimeCalls {
public:
    RunTimeCalls();
    ~RunTimeCalls();
    RunTimeCalls(const RunTimeCalls&) = delete;
    RunTimeCalls& operator=(const RunTimeCalls&) = delete;

private:
    OraRtCalls saved_;
};

}  // namespace rtseam
