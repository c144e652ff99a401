// Link-time stand-ins of the XA white-box tests: the trace writers and the server's
// allocator are wrapped so the tests see what the modules hand them.
#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "xa_util.h"
#include "xatm.h"

namespace {

// Lines arrive until the library's detach, after the statics are gone: the stores
// live as long as the process.
std::mutex& Mx()
{
    static auto* p = new std::mutex;
    return *p;
}
std::vector<std::string>& Lines()
{
    static auto* v = new std::vector<std::string>;
    return *v;
}
std::vector<size_t>& Sizes()
{
    static auto* v = new std::vector<size_t>;
    return *v;
}

}  // namespace

extern "C" {

void __wrap_CLIWriteTrace(const char* fmt, ...)
{
    char line[1024];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    std::lock_guard<std::mutex> lk(Mx());
    Lines().emplace_back(line);
}

void __wrap_CLIWriteSQLLog(const char*, ...) {}

void* __real_ferrigan_rtp_alloc(size_t cb);
void* __wrap_ferrigan_rtp_alloc(size_t cb)
{
    {
        std::lock_guard<std::mutex> lk(Mx());
        Sizes().push_back(cb);
    }
    return __real_ferrigan_rtp_alloc(cb);
}

}  // extern "C"

namespace xa {

std::vector<std::string> Trace()
{
    std::lock_guard<std::mutex> lk(Mx());
    return Lines();
}

void ClearTrace()
{
    std::lock_guard<std::mutex> lk(Mx());
    Lines().clear();
    Sizes().clear();
}

bool Traced(const std::string& text)
{
    for (const std::string& l : Trace())
        if (l.find(text) != std::string::npos) return true;
    return false;
}

std::vector<size_t> AllocSizes()
{
    std::lock_guard<std::mutex> lk(Mx());
    return Sizes();
}

int HeldEntries()
{
    int n = 0;
    for (listClass* p = CurByTrnHandle; p != nullptr; p = p->pNext)
        if (p->pKey != nullptr || p->pValue != nullptr) ++n;
    return n;
}

}  // namespace xa
