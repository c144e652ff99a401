// Exports whose work lands with the entry reader, driver binding, password coding and
// information exports. Until then they answer "Function is not implemented.".
#include "cli_internal.h"

static const char kMod[] = "pending";

using namespace cli;

extern "C" {

int32_t getdbinfo(SQLHDBC, int32_t*, char**, char**, char**) { return -1; }
int32_t check_connection(SQLHDBC, char*, int16_t*) { return -1; }
int32_t getdefname(char*, char**, char**) { return -1; }
int32_t ChkConnInfo(SQLHENV henv, SQLHDBC*, char*, char*, char*) { return henv == nullptr ? -2 : -1; }

}  // extern "C"
