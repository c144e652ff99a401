// Services every module uses: environment reader, memory wrappers, folder and ids,
// and the text substitution of trace values.
#include <cstdlib>
#include <cstring>
#include <string>

#include "clilog.h"
#include "pf.h"

namespace cli {

const char* TraceText(const char* s)
{
    if (s == nullptr) return "<NULL>";
    return *s == '\0' ? "\\0" : s;
}

}  // namespace cli

const char* CLIGetEnv(const char* name)
{
    if (name == nullptr) return nullptr;
    // One buffer per thread: a caller on another thread never sees its value replaced.
    thread_local char buf[260];
    const char* v = std::getenv(name);
    if (v == nullptr) return nullptr;
    std::strncpy(buf, v, sizeof buf - 1);
    buf[sizeof buf - 1] = '\0';
    return buf;
}

void* CLIGetMemory(size_t cb)
{
    return std::malloc(cb == 0 ? 1 : cb);
}

void CLIFreeMemory(void* p)
{
    std::free(p);
}

void CLIGetModuleDir(char* buf, size_t cbBuf)
{
    if (buf == nullptr || cbBuf == 0) return;
    const std::string dir = pf::ExeDir();
    std::strncpy(buf, dir.empty() ? "." : dir.c_str(), cbBuf - 1);
    buf[cbBuf - 1] = '\0';
}

uint16_t CLIGetProcessId()
{
    return static_cast<uint16_t>(pf::ProcessId() & 0xffff);
}

uint16_t CLIGetThreadId()
{
    return static_cast<uint16_t>(pf::ThreadId() & 0xffff);
}
