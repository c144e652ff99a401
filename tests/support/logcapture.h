// The trace lines, SQL-log lines and events of the kit copy a test executable links,
// captured through the kit's sink from the process's start (so the lines written as
// the linked objects load are there too) to its end. A test gets the capture by
// linking test_logcapture; that copy then writes no files and its switches start on.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tsup {

enum class Log { kTrace, kSqlLog, kEvent };

// The lines of one output since its last Clear, from the `from`-th on, as their
// callers formatted them.
std::vector<std::string> Lines(Log log, size_t from = 0);
size_t LineCount(Log log);
void Clear(Log log);
// Whether one of the output's lines holds the text.
bool Holds(Log log, const std::string& text);

}  // namespace tsup
