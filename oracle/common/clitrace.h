// Trace, SQL log and event log of the drivers, and the small services every driver
// module uses (environment reader, memory wrappers, folder and ids).
#pragma once

#include <cstddef>
#include <atomic>
#include <cstdint>

// Public switches: set until the first call of their writer settles them from the
// switch files beside the executable; callers test them before building a line.
// Atomic because the first call settles them while other threads may be testing them.
extern std::atomic<bool> fTraceOn;
extern std::atomic<bool> fSqlLogOn;
extern std::atomic<bool> fEventLogOn;

void CLIWriteTrace(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void CLIWriteSQLLog(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void CLIReportEvent(const char* text);

// Value of an environment variable, or null.
const char* CLIGetEnv(const char* name);
void* CLIGetMemory(size_t cb);
void CLIFreeMemory(void* p);
// Folder of the executable, without a trailing '/'; buf holds at least 256 bytes.
void CLIGetModuleDir(char* buf, size_t cbBuf);
uint16_t CLIGetProcessId();
uint16_t CLIGetThreadId();

namespace cli {
const char* TraceText(const char* s);  // "<NULL>" for null, "\0" for empty
}

#define ORA_TRACE(mod, text) \
    do { if (fTraceOn) CLIWriteTrace("| %s:%06d | %s", mod, __LINE__, cli::TraceText(text)); } while (0)
#define ORA_TRACE_S(mod, name, value) \
    do { if (fTraceOn) CLIWriteTrace("| %s:%06d | %s=%s", mod, __LINE__, name, cli::TraceText(value)); } while (0)
#define ORA_TRACE_L(mod, name, value) \
    do { if (fTraceOn) CLIWriteTrace("| %s:%06d | %s=%ldL", mod, __LINE__, name, static_cast<long>(value)); } while (0)
#define ORA_TRACE_P(mod, name, value) \
    do { if (fTraceOn) CLIWriteTrace("| %s:%06d | %s=%ldL", mod, __LINE__, name, \
                                     static_cast<long>(reinterpret_cast<intptr_t>(value))); } while (0)
#define ORA_ENTRY(mod, fn) ORA_TRACE(mod, "----- " fn)
#define ORA_CALLED(mod, fn) ORA_TRACE(mod, "Called. " fn)
