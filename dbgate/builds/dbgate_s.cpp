// The build switch of dbgate_s: the INI file it reads driver names from.
#include "dbentry.h"

extern const char kDbgateIniFile[] = "DBGATE_S.INI";
