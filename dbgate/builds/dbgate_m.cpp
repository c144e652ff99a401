// The build switch of dbgate_m: the INI file it reads driver names from.
#include "dbentry.h"

extern const char kDbgateIniFile[] = "DBGATE_M.INI";
