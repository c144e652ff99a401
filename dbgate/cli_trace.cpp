// Library trace file. (Writer to follow: until then the first line switches it off.)
#include <cstdarg>

#include "cli_internal.h"

bool fTraceOn = true;

void CliTrace(const char*, ...)
{
    fTraceOn = false;
}
