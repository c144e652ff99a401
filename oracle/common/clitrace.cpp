// Trace, SQL log and event log of the drivers. (Writers to follow: until then the
// first call of each switches it off.)
#include "clitrace.h"

bool fTraceOn = true;
bool fSqlLogOn = true;
bool fEventLogOn = true;

void CLIWriteTrace(const char*, ...) { fTraceOn = false; }
void CLIWriteSQLLog(const char*, ...) { fSqlLogOn = false; }
void CLIReportEvent(const char*) { fEventLogOn = false; }
