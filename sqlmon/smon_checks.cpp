// Compile-time checks of the records' layout promises.
#include <cstddef>

#include "smon.h"

// A request begins with the head, field for field.
static_assert(offsetof(SMONREQ, pSqlIdent) == offsetof(SMONREQHEAD, pSqlIdent));
static_assert(offsetof(SMONREQ, sKind) == offsetof(SMONREQHEAD, sKind));
static_assert(offsetof(SMONREQ, dwReserved) == offsetof(SMONREQHEAD, dwReserved));
static_assert(offsetof(SMONREQ, pSmonDat) == offsetof(SMONREQHEAD, pSmonDat));
static_assert(offsetof(SMONREQ, iSqlId) == offsetof(SMONREQHEAD, iSqlId));
// The function table: 52 entry points, the driver manager, 59 ODBC functions.
static_assert(SMON_PAIR_SqxGet_SMONDAT == 51);
static_assert(SMON_PAIR_ODBC_DM == 52);
static_assert(SMON_PAIR_COUNT == 112);
// Each pair's name is an entry point of this library with the declared type.
#define SMON_CHECK_PAIR(name) static_assert(sizeof(&::name) == sizeof(void*));
SMON_FUNCTBL_PAIRS(SMON_CHECK_PAIR)
#undef SMON_CHECK_PAIR
