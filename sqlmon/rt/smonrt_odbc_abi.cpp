// Compile-time check of the pass-through's prototypes against the driver manager's own
// declarations (unixODBC, 64-bit SQLLEN). Kept apart: its headers declare the same
// names as the database library's.
#include <sql.h>
#include <sqlext.h>

#include <type_traits>

#include "sqlmon/sqlmon_odbc.h"

static_assert(sizeof(SQLLEN) == sizeof(SQX_LEN) && sizeof(SQLULEN) == sizeof(SQX_ULEN), "64-bit SQLLEN expected");
#define SMONRT_ODBC_ABI(ord, name, params, args)                                          \
    static_assert(std::is_same_v<decltype(&::_SqxODBC##name), decltype(&::SQL##name)>, \
                  "_SqxODBC" #name " differs from SQL" #name);
SQLMON_ODBC_ENTRIES(SMONRT_ODBC_ABI)
#undef SMONRT_ODBC_ABI
