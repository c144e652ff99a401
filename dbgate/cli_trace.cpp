// Library trace file: the same per-thread file as the drivers' trace, so one file shows
// the library's and the drivers' lines of a thread in order. A file grown past
// 1,000,000 bytes is moved aside under a numbered name and started afresh.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

#include "cli_internal.h"
#include "clilog.h"

std::atomic<bool> fTraceOn{true};

namespace {

constexpr off_t kTraceLimit = 1000000;

std::once_flag g_once;
bool g_fOn = false;  // the writer's own switch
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

void WriteLine(const char* fmt, va_list ap) noexcept
{
    try {
        std::string dir;
        if (!cli::LogFolder(&dir)) return;
        std::string name = cli::LogFileName(dir, "CLI");
        std::string line = cli::LogLine(fmt, ap);
        int fd = pf::OpenPrivateAppend(name);
        if (fd < 0) return;
        struct stat st;
        if (fstat(fd, &st) == 0 && st.st_size > kTraceLimit) {
            fd = Rotate(name, fd);
            if (fd < 0) return;
        }
        cli::LogWrite(fd, line);
        close(fd);
    } catch (...) {
    }
}

}  // namespace

void CliTrace(const char* fmt, ...)
{
    // The switch file is looked at once per process, at the first trace line.
    try {
        std::call_once(g_once, [] {
            std::string dir;
            bool on = cli::LogFolder(&dir) && cli::LogSwitchOn(dir, "CLI.log");
            g_fOn = on;
            fTraceOn = on;
        });
    } catch (...) {
        return;
    }
    if (!g_fOn) return;
    va_list ap;
    va_start(ap, fmt);
    WriteLine(fmt, ap);
    va_end(ap);
}
