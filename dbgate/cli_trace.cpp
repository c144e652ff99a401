// Library trace file. (Writer to follow: until then the first line switches it off.)
#include <cstdarg>

#include "cli_internal.h"

bool fTraceOn = true;

namespace cli {

const char* TraceText(const char* s)
{
    if (s == nullptr) return "<NULL>";
    return *s == '\0' ? "\\0" : s;
}

}  // namespace cli

void CliTrace(const char*, ...)
{
    fTraceOn = false;
}
