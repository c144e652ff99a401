// Exports whose work lands with the entry reader, driver binding, password coding and
// information exports. Until then they answer "Function is not implemented.".
#include "cli_internal.h"

static const char kMod[] = "pending";

using namespace cli;

extern "C" {

SQLRETURN SQLConnect(SQLHDBC hdbc, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT)
{
    CLI_ENTRY(kMod, "SQLConnect");
    if (hdbc == nullptr) return SQL_INVALID_HANDLE;
    return Fail(hdbc, ERR_NOT_IMPLEMENTED);
}

SQLRETURN SQLDisconnect(SQLHDBC hdbc)
{
    CLI_ENTRY(kMod, "SQLDisconnect");
    auto* dbc = static_cast<CLIDbc*>(hdbc);
    if (dbc == nullptr) return SQL_INVALID_HANDLE;
    if (dbc->state == 2) return SQL_SUCCESS;
    return Fail(hdbc, ERR_NOT_IMPLEMENTED);
}

char* SQLPasswdEncode(char*) { return nullptr; }
char* DBrcPasswdDecode(char*) { return nullptr; }
char* DBrcPasswdNothing(char* text) { return text; }
CLIPasswdDecode SQLGetPasswdDecodeFunc(int32_t flag)
{
    return (flag & 0xff) != 0 ? DBrcPasswdNothing : DBrcPasswdDecode;
}

int32_t getdbinfo(SQLHDBC, int32_t*, char**, char**, char**) { return -1; }
int32_t check_connection(SQLHDBC, char*, int16_t*) { return -1; }
int32_t getdefname(char*, char**, char**) { return -1; }
int32_t ChkConnInfo(SQLHENV henv, SQLHDBC*, char*, char*, char*) { return henv == nullptr ? -2 : -1; }

}  // extern "C"
