// Trace, SQL log and event log of the drivers, the file helpers they share with the
// library's own trace, and the masking that keeps passwords out of every line.
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "clidiag.h"

// Public switches: set until the first call of their writer settles them from the
// switch files beside the executable; callers test them before building a line.
// Atomic because the first call settles them while other threads may be testing them.
extern std::atomic<bool> fTraceOn;
extern std::atomic<bool> fSqlLogOn;
extern std::atomic<bool> fEventLogOn;

void CLIWriteTrace(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void CLIWriteSQLLog(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void CLIReportEvent(const char* text);

// Where a test takes this copy's output. While a sink is installed every trace line,
// SQL-log line and event of this copy of the kit goes to it instead of the files, as its
// caller formatted it (no time, no masking: what the code hands the writer), and the
// three public switches are on. Null removes it; the switch files decide again. Only
// code linked into the same deliverable or test executable can reach it.
namespace cli {
enum class LogOutput { kTrace, kSqlLog, kEvent };
using LogSink = void (*)(LogOutput output, const char* text);
void SetLogSink(LogSink sink);
}  // namespace cli

// How one deliverable's trace lines look: the drivers print six-digit line numbers and
// mark an entry "-----"; the database library prints five digits, marks "=====" and
// moves a file grown past its limit aside. Each deliverable holds its own copy of the
// kit, so the style is that copy's data: the drivers' unless the library sets its own
// as it loads.
namespace cli {
struct TraceStyle {
    int cLineDigits;
    const char* vcEntryMark;
    long cbRotateAt;  // 0: never moved aside
};
extern const TraceStyle kDriverTraceStyle;
extern const TraceStyle kLibraryTraceStyle;
void SetTraceStyle(const TraceStyle* pStyle);
extern const TraceStyle* g_pTraceStyle;
}  // namespace cli

#define CLI_TRACE_HEAD "| %s:%0*d | "
#define CLI_TRACE_AT(mod) mod, cli::g_pTraceStyle->cLineDigits, __LINE__
#define CLI_TRACE(mod, text) \
    do { if (fTraceOn) CLIWriteTrace(CLI_TRACE_HEAD "%s", CLI_TRACE_AT(mod), cli::TraceText(text)); } while (0)
#define CLI_TRACE_S(mod, name, value) \
    do { if (fTraceOn) CLIWriteTrace(CLI_TRACE_HEAD "%s=%s", CLI_TRACE_AT(mod), name, cli::TraceText(value)); } while (0)
#define CLI_TRACE_L(mod, name, value) \
    do { if (fTraceOn) CLIWriteTrace(CLI_TRACE_HEAD "%s=%ldL", CLI_TRACE_AT(mod), name, static_cast<long>(value)); } while (0)
// A pointer as the drivers print it: its value as a number.
#define CLI_TRACE_P(mod, name, value) \
    do { if (fTraceOn) CLIWriteTrace(CLI_TRACE_HEAD "%s=%ldL", CLI_TRACE_AT(mod), name, \
                                     static_cast<long>(reinterpret_cast<intptr_t>(value))); } while (0)
// A handle as the library prints it.
#define CLI_TRACE_H(mod, name, value) \
    do { if (fTraceOn) CLIWriteTrace(CLI_TRACE_HEAD "%s=%p", CLI_TRACE_AT(mod), name, \
                                     static_cast<const void*>(value)); } while (0)
#define CLI_ENTRY(mod, fn) \
    do { if (fTraceOn) CLIWriteTrace(CLI_TRACE_HEAD "%s %s", CLI_TRACE_AT(mod), cli::g_pTraceStyle->vcEntryMark, fn); } while (0)
#define CLI_CALLED(mod, fn) CLI_TRACE(mod, "Called. " fn)

// ---- shared by the library's trace and the drivers' writers ----------------------
namespace cli {

// Folder of the executable that holds the switch and output files. False when it
// cannot be read: nothing is switched on by, or written to, the current directory.
bool LogFolder(std::string* dir);
// True when dir/name opens for reading (a FIFO there cannot hang the caller).
bool LogSwitchOn(const std::string& dir, const char* name);
// dir/<prefix><process id %05d><thread id %05d>.log, ids in their low 16 bits.
std::string LogFileName(const std::string& dir, const char* prefix);
// "hh:mm:ss " + the formatted text with passwords masked + "\n".
std::string LogLine(const char* fmt, va_list ap);
// Appends the whole line with one write call (an append to a regular file is not
// split), so lines of other writers never land inside it. False on failure.
bool LogWrite(int fd, const std::string& line);

// What stands in place of a masked password.
inline constexpr char kPasswordMask[] = "********";
// The text with the operand of every IDENTIFIED BY masked (case-insensitive, any
// blanks or comments between the words, quoted or not), together with the hash of
// IDENTIFIED BY VALUES and the old password of a REPLACE clause after it; and the
// password of CONNECT user/password[@db] with what follows it up to a blank.
std::string MaskPasswords(std::string_view text);
// An SQL text for a trace or SQL-log line: "<NULL>" for null, "\0" for empty,
// otherwise the text with its passwords masked. With a length, the text is what the
// caller passed: all of it for SQL_NTS, else up to its terminator within cb bytes,
// nothing for another negative length (never read past what was passed).
std::string SqlTraceText(const char* sql);
std::string SqlTraceText(const char* sql, int32_t cb);

}  // namespace cli
