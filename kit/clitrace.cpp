// Trace, SQL log and event log of the drivers. Each output is switched on by an empty
// switch file beside the executable, looked at once per process by the first call of
// its writer; trace and SQL-log lines go to one file per thread.
#include "clilog.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

#include "pf.h"

std::atomic<bool> fTraceOn{true};
std::atomic<bool> fSqlLogOn{true};
std::atomic<bool> fEventLogOn{true};

namespace cli {

const TraceStyle kDriverTraceStyle = {6, "-----", 0};
const TraceStyle kLibraryTraceStyle = {5, "=====", 1000000};
const TraceStyle* g_pTraceStyle = &kDriverTraceStyle;

void SetTraceStyle(const TraceStyle* pStyle)
{
    g_pTraceStyle = pStyle;
}

}  // namespace cli

namespace {

constexpr char kEventSource[] = "Brindlemoorvale(CLI)";

// The writer's own switch of one output. The once flag settles it at the first call
// even when two threads make that call together; afterwards it is only read.
struct LogSwitch {
    std::once_flag once;
    bool fOn = false;
};

LogSwitch g_trace;
LogSwitch g_sqlLog;
LogSwitch g_event;

bool Settle(LogSwitch* sw, std::atomic<bool>* pPublic, const char* switchName)
{
    try {
        std::call_once(sw->once, [&] {
            std::string dir;
            bool on = cli::LogFolder(&dir) && cli::LogSwitchOn(dir, switchName);
            sw->fOn = on;
            *pPublic = on;
        });
        return sw->fOn;
    } catch (...) {
        return false;
    }
}

std::atomic<cli::LogSink> g_sink{nullptr};

// The whole line for the sink, however long.
void ToSink(cli::LogSink sink, cli::LogOutput output, const char* fmt, va_list ap) noexcept
{
    try {
        va_list copy;
        va_copy(copy, ap);
        const int n = std::vsnprintf(nullptr, 0, fmt, copy);
        va_end(copy);
        if (n < 0) return;
        std::string text(static_cast<size_t>(n), '\0');
        std::vsnprintf(text.data(), text.size() + 1, fmt, ap);
        sink(output, text.c_str());
    } catch (...) {
    }
}

// Guards the copy counter, which all threads' files share: 1 to 9, then 1 again.
std::mutex g_rotateLock;
int g_nextCopy = 1;

// Moves the full trace file aside as "<name>.00n" by rename: an old copy of that
// number is replaced, a link in its place is replaced rather than followed. Answers
// the descriptor to write to: a fresh file once the move worked, else the old one.
int Rotate(const std::string& name, int fd)
{
    {
        std::lock_guard<std::mutex> lock(g_rotateLock);
        int n = g_nextCopy++;
        if (g_nextCopy == 10) g_nextCopy = 1;
        char suffix[8];
        std::snprintf(suffix, sizeof suffix, ".%03d", n);
        if (std::rename(name.c_str(), (name + suffix).c_str()) != 0) return fd;
    }
    close(fd);
    return pf::OpenPrivateAppend(name);
}

// One line into the calling thread's file; a file that cannot be opened (or is a
// link, or not a regular file) loses the line. cbRotateAt: the size past which the
// file is moved aside first; 0 never.
void WriteLine(const char* prefix, long cbRotateAt, const char* fmt, va_list ap) noexcept
{
    try {
        std::string dir;
        if (!cli::LogFolder(&dir)) return;
        std::string name = cli::LogFileName(dir, prefix);
        std::string line = cli::LogLine(fmt, ap);
        int fd = pf::OpenPrivateAppend(name);
        if (fd < 0) return;
        struct stat st;
        if (cbRotateAt > 0 && fstat(fd, &st) == 0 && st.st_size > cbRotateAt) {
            fd = Rotate(name, fd);
            if (fd < 0) return;
        }
        cli::LogWrite(fd, line);
        close(fd);
    } catch (...) {
    }
}

}  // namespace

namespace cli {

void SetLogSink(LogSink sink)
{
    g_sink.store(sink, std::memory_order_release);
    if (sink != nullptr) {
        fTraceOn = fSqlLogOn = fEventLogOn = true;
        return;
    }
    fTraceOn = Settle(&g_trace, &fTraceOn, "CLI.log");
    fSqlLogOn = Settle(&g_sqlLog, &fSqlLogOn, "CLISQL.log");
    fEventLogOn = Settle(&g_event, &fEventLogOn, "CLI.err");
}

}  // namespace cli

void CLIWriteTrace(const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    if (cli::LogSink sink = g_sink.load(std::memory_order_acquire))
        ToSink(sink, cli::LogOutput::kTrace, fmt, ap);
    else if (Settle(&g_trace, &fTraceOn, "CLI.log"))
        WriteLine("CLI", cli::g_pTraceStyle->cbRotateAt, fmt, ap);
    va_end(ap);
}

void CLIWriteSQLLog(const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    if (cli::LogSink sink = g_sink.load(std::memory_order_acquire))
        ToSink(sink, cli::LogOutput::kSqlLog, fmt, ap);
    else if (Settle(&g_sqlLog, &fSqlLogOn, "CLISQL.log"))
        WriteLine("CLISQL", 0, fmt, ap);
    va_end(ap);
}

void CLIReportEvent(const char* text)
{
    if (cli::LogSink sink = g_sink.load(std::memory_order_acquire)) {
        sink(cli::LogOutput::kEvent, text != nullptr ? text : "");
        return;
    }
    if (!Settle(&g_event, &fEventLogOn, "CLI.err")) return;
    try {
        // The source's name and the message make one entry. An entry is one line of
        // the event file, so line ends inside the message become blanks.
        std::string msg = std::string(kEventSource) + " " + cli::MaskPasswords(text != nullptr ? text : "");
        for (char& c : msg)
            if (c == '\r' || c == '\n') c = ' ';
        pf::ReportEvent(kEventSource, msg.c_str());
    } catch (...) {
    }
}
