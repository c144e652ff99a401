// Connection options and information.
#include <cstdlib>
#include <cstring>

#include "cli_internal.h"

// Sets and reads connection options and reads connection information. The server text option is
// stored in the connection record and works before connecting; everything else needs a connected
// handle and goes to the driver. All three exports hold the connection's lock from lookup to
// return.
static const char kMod[] = "cli_opti";

using namespace cli;

namespace {
constexpr SQLSMALLINT OPT_SERVER_TEXT = 201;  // kept by the library itself
}

extern "C" {

SQLRETURN SQLSetConnectOption(SQLHDBC hdbc, SQLSMALLINT fOption, SQLPOINTER pvParam)
{
    CLI_ENTRY(kMod, "SQLSetConnectOption");
    CLI_TRACE_H(kMod, "hdbc", hdbc);
    CLI_TRACE_L(kMod, "fOption", fOption);
    ConnEntry entry;
    CLIDbc* dbc = EnterDbc(hdbc, &entry);
    if (dbc == nullptr) return SQL_INVALID_HANDLE;
    if (pvParam == nullptr) return Fail(dbc, ERR_NULL_POINTER);
    // Must stay ahead of the state test, because the text may be set on an unconnected handle.
    // pvParam has to be a null-terminated string.
    if (fOption == OPT_SERVER_TEXT) {
        // Copied before the old text is freed: when memory runs out the earlier text stays in
        // place. The record owns the copy.
        char* copy = strdup(static_cast<const char*>(pvParam));
        if (copy == nullptr) return Fail(dbc, ERR_NO_MEMORY);
        std::free(dbc->vcServer);
        dbc->vcServer = copy;
        CLI_TRACE_S(kMod, "vcServer", copy);
        return SQL_SUCCESS;
    }
    if (dbc->state == CLI_DBC_UNCONNECTED) return Fail(dbc, ERR_NOT_CONNECTED);
    return CallDriver(dbc, dbc, &CLIFunc::SetConnectOption, dbc, fOption, pvParam);
}

SQLRETURN SQLGetConnectOption(SQLHDBC hdbc, SQLSMALLINT fOption, SQLPOINTER pvParam)
{
    CLI_ENTRY(kMod, "SQLGetConnectOption");
    CLI_TRACE_H(kMod, "hdbc", hdbc);
    CLI_TRACE_L(kMod, "fOption", fOption);
    ConnEntry entry;
    CLIDbc* dbc = EnterDbc(hdbc, &entry);
    if (dbc == nullptr) return SQL_INVALID_HANDLE;
    if (pvParam == nullptr) return Fail(dbc, ERR_NULL_POINTER);
    if (dbc->state == CLI_DBC_UNCONNECTED) return Fail(dbc, ERR_NOT_CONNECTED);
    return CallDriver(dbc, dbc, &CLIFunc::GetConnectOption, dbc, fOption, pvParam);
}

SQLRETURN SQLGetInfo(SQLHDBC hdbc, SQLUSMALLINT fInfoType, SQLPOINTER pvInfo, SQLSMALLINT cbInfoMax,
                     SQLSMALLINT* pcbInfo)
{
    CLI_ENTRY(kMod, "SQLGetInfo");
    CLI_TRACE_H(kMod, "hdbc", hdbc);
    CLI_TRACE_L(kMod, "fInfoType", fInfoType);
    CLI_TRACE_L(kMod, "cbInfoMax", cbInfoMax);
    ConnEntry entry;
    CLIDbc* dbc = EnterDbc(hdbc, &entry);
    if (dbc == nullptr) return SQL_INVALID_HANDLE;
    // Unlike the option calls, no pointer is tested here; a null pvInfo or pcbInfo reaches the
    // driver.
    if (dbc->state == CLI_DBC_UNCONNECTED) return Fail(dbc, ERR_NOT_CONNECTED);
    return CallDriver(dbc, dbc, &CLIFunc::GetInfo, dbc, fInfoType, pvInfo, cbInfoMax, pcbInfo);
}

}  // extern "C"
