// Link-time stand-ins for the drivers' trace, SQL-log and event-log writers that keep
// every SQL-log line whole (the catalogue statements run to some thousands of bytes).
// The test executable links with --wrap for the three writers.
#pragma once

#include <string>
#include <vector>

namespace catlog {

// SQL-log lines written since the last Clear, in order.
std::vector<std::string> SqlLog();
void Clear();

}  // namespace catlog
