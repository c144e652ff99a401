/*
 * Records what the driver's modules hand to the wrapped services, for tests to read back. Trace
 * and SQL-log lines go into two fixed stores; event texts and the cursor calls go into lists
 * created at first use. ClearLogLines empties the stores and Reset the lists, so a test that wants
 * a clean start for both calls both. Nothing here takes a lock.
 */
#include "seams.h"

#include <cstdarg>
#include <cstdio>

#include "clidiag.h"

namespace {

// Lines written while the library loads arrive before main: fixed storage, no
// constructors needed.
constexpr int kMaxLines = 32;
struct LineStore {
    char lines[kMaxLines][256];
    int count;
};
LineStore g_trace;
LineStore g_sqlLog;

void Store(LineStore* s, const char* fmt, va_list ap)
{
    if (s->count >= kMaxLines) return;
    // A longer line is cut to 255 bytes and a terminator; lines after the 32nd are dropped.
    std::vsnprintf(s->lines[s->count], sizeof s->lines[0], fmt, ap);
    ++s->count;
}

std::vector<std::string> Lines(const LineStore& s)
{
    return std::vector<std::string>(s.lines, s.lines + s.count);
}

}  // namespace

namespace seam {

std::vector<std::string> TraceLines() { return Lines(g_trace); }
std::vector<std::string> SqlLogLines() { return Lines(g_sqlLog); }
std::vector<std::string>& Events()
{
    static std::vector<std::string> v;
    return v;
}
int& CloseCurResult()
{
    static int rc = 0;
    return rc;
}
std::vector<CLIStmtRec*>& CloseCurCalls()
{
    static std::vector<CLIStmtRec*> v;
    return v;
}
std::vector<ResetCall>& ResetCurIdCalls()
{
    static std::vector<ResetCall> v;
    return v;
}
void ClearLogLines()
{
    g_trace.count = 0;
    g_sqlLog.count = 0;
}
void Reset()
{
    // The log lines stay, so what was written at library load can still be read after a reset.
    Events().clear();
    CloseCurResult() = 0;
    CloseCurCalls().clear();
    ResetCurIdCalls().clear();
}

}  // namespace seam

// CLIWriteTrace, CLIWriteSQLLog and CLIReportEvent have C++ names.
extern "C" void __wrap_CLIWriteTrace(const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    Store(&g_trace, fmt, ap);
    va_end(ap);
}

extern "C" void __wrap_CLIWriteSQLLog(const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    Store(&g_sqlLog, fmt, ap);
    va_end(ap);
}

extern "C" void __wrap_CLIReportEvent(const char* text)
{
    seam::Events().emplace_back(text != nullptr ? text : "");
}

extern "C" int __wrap_ORACloseCur(CLIStmtRec* pStmt)
{
    seam::CloseCurCalls().push_back(pStmt);
    // A failing result also leaves a diagnostic on the statement, for callers that pass the error
    // on.
    if (seam::CloseCurResult() != 0) CLISetErrorMsg(pStmt, cli::ERR_NOT_IMPLEMENTED, nullptr);
    return seam::CloseCurResult();
}

extern "C" void __wrap_ORAResetCurId(CLIStmtRec* pStmt)
{
    seam::ResetCurIdCalls().push_back({pStmt, ORAStmtOf(pStmt) != nullptr});
}
