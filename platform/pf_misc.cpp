// Process and thread ids, time, caller-owned memory blocks, the event log and
// private files.
#include "pf.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace pf {

namespace {

// The block's size sits in front of it so that GlobalFree can wipe it; the header
// keeps the block aligned as malloc would.
constexpr size_t kHeader = alignof(std::max_align_t) > sizeof(size_t) ? alignof(std::max_align_t)
                                                                       : sizeof(size_t);

std::atomic<ReleaseWatch> g_releaseWatch{nullptr};

bool WriteAll(int fd, const char* p, size_t n)
{
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

}  // namespace

uint32_t ProcessId() { return static_cast<uint32_t>(getpid()); }

uint32_t ThreadId() { return static_cast<uint32_t>(gettid()); }

void LocalTime(struct tm* out)
{
    if (!out)
        return;
    time_t now = time(nullptr);
    if (!localtime_r(&now, out))
        std::memset(out, 0, sizeof *out);
}

void* GlobalAlloc(size_t size)
{
    if (size > SIZE_MAX - kHeader)
        return nullptr;
    char* base = static_cast<char*>(std::calloc(1, kHeader + size));
    if (!base)
        return nullptr;
    std::memcpy(base, &size, sizeof size);
    return base + kHeader;
}

void GlobalFree(void* block)
{
    if (!block)
        return;
    char* base = static_cast<char*>(block) - kHeader;
    size_t size;
    std::memcpy(&size, base, sizeof size);
    SecureZero(block, size);
    if (ReleaseWatch watch = g_releaseWatch.load(std::memory_order_acquire)) watch(block, size);
    std::free(base);
}

void SetReleaseWatch(ReleaseWatch watch) { g_releaseWatch.store(watch, std::memory_order_release); }

void ReportEvent(const char* source, const char* text)
{
    if (!source)
        source = "";
    if (!text)
        text = "";
    if (const char* file = PathEnv("DBGATE_EVENTLOG_FILE")) {
        int fd = OpenPrivateAppend(file);
        if (fd < 0)
            return;
        // One write per entry, so entries of concurrent writers do not interleave.
        std::string line = std::string(source) + ": " + text + "\n";
        WriteAll(fd, line.data(), line.size());
        close(fd);
        return;
    }
    // openlog keeps the ident pointer and is process-wide: hold the lock until closelog.
    static std::mutex s_mutex;
    std::lock_guard<std::mutex> lock(s_mutex);
    openlog(source, LOG_PID, LOG_USER);
    syslog(LOG_WARNING, "%s", text);
    closelog();
}

int OpenPrivateAppend(const std::string& path)
{
    if (path.empty())
        return -1;
    // O_NONBLOCK: a FIFO without a reader fails here instead of hanging the caller.
    int fd = open(path.c_str(),
                  O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK,
                  0600);
    if (fd < 0)
        return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return -1;
    }
    int flags = fcntl(fd, F_GETFL);
    if (flags != -1)
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

void SecureZero(void* p, size_t n)
{
    if (p && n)
        explicit_bzero(p, n);
}

}  // namespace pf
