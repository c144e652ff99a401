/*
 * Formats each SQL-log call into one string of exactly the length it needs and appends it to a
 * list guarded by a single mutex, so writers on several threads cannot damage it. Readers get a
 * copy of the list; trace and event texts are dropped.
 */
#include "cat_log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace {

std::mutex& Lock()
{
    static std::mutex m;
    return m;
}

std::vector<std::string>& Lines()
{
    static std::vector<std::string> v;
    return v;
}

}  // namespace

namespace catlog {

std::vector<std::string> SqlLog()
{
    std::lock_guard<std::mutex> g(Lock());
    return Lines();
}

void Clear()
{
    std::lock_guard<std::mutex> g(Lock());
    Lines().clear();
}

}  // namespace catlog

// CLIWriteTrace, CLIWriteSQLLog and CLIReportEvent have C++ names.
extern "C" void __wrap_CLIWriteTrace(const char*, ...) {}

extern "C" void __wrap_CLIWriteSQLLog(const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    va_list ap2;
    va_copy(ap2, ap);
    // This measuring pass uses up ap, so the writing pass below needs its own copy, ap2.
    const int n = std::vsnprintf(nullptr, 0, fmt, ap);
    va_end(ap);
    std::string line(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    if (n > 0) std::vsnprintf(line.data(), line.size() + 1, fmt, ap2);
    va_end(ap2);
    std::lock_guard<std::mutex> g(Lock());
    Lines().push_back(line);
}

extern "C" void __wrap_CLIReportEvent(const char*) {}
