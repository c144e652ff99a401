/* The monitor's dispatcher, libsqlmon_rt.so: the library applications link. It exports
 * the _Sqx entry points of sqlmon.h (without _SqxGet_SMONDAT) and passes each call to
 * the implementation in use, loaded from its own folder: libsqlmon_s.so from the start,
 * libsqlmon_m.so or libsqlmon_a.so after _SqxMTRMode/_SqxMTRMode2 and _SqxCreateRM,
 * libsqlmon_s.so again after _SqxDropRM (with ZEBSQLTRACE set: the debug builds
 * libsqlmon_sd.so, _md, _ad). Connections to names beginning "_DB_RVM" (more than 7
 * bytes) go to the DB bridge libsqlmon_dbb.so; sqlmon_odbc.h is the ODBC pass-through.
 *
 * _SqxMTRMode, _SqxMTRMode2, _SqxCreateRM and _SqxDropRM wait until the calls of other
 * threads in flight have returned; calls arriving meanwhile wait for the new mode. Made
 * from inside a monitor call, they answer -1. When no implementation could be loaded
 * ("<path> not found." in the event log and on stderr) every entry point answers -99. */
#ifndef SQLMON_SQLMON_RT_H
#define SQLMON_SQLMON_RT_H

#include "sqlmon/sqlmon.h"
#include "sqlmon/sqlmon_odbc.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Modes of _SqxMTRMode (the value at the address) and of _SqxMTRMode2. */
#define SMON_MTRMODE_MULTI 0      /* sqlmon_m: a context per thread */
#define SMON_MTRMODE_PERREQ 1     /* sqlmon_a: the context handed in with each request */
#define SMON_MTRMODE2_MULTI 1
#define SMON_MTRMODE2_PERREQ 2

/* Chooses the implementation the next _SqxCreateRM switches to: 0, 1 when it is
 * already the one in use, -99 for another mode or while a multi-thread one is loaded. */
SQLMON_API int32_t _SqxMTRMode(int32_t* pMode);                                    /* 38 */
SQLMON_API int32_t _SqxMTRMode2(int32_t iMode);                                    /* 51 */

#ifdef __cplusplus
}
#endif

#endif
