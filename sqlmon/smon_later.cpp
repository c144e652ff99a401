// Entry points of the statement side (executing statements, registered requests,
// transactions), not served by these builds yet: each answers 2.
#include "smon.h"

extern "C" {

int16_t _SqxDirectExec(SMONREQ*) { return SMON_UNSUPPORTED; }
int16_t _SqxSqlRegist(SMONREQ*) { return SMON_UNSUPPORTED; }
int16_t _SqxSqlFree(SMONREQ*, int16_t) { return SMON_UNSUPPORTED; }
int16_t _SqxSqlExec(SMONREQ*) { return SMON_UNSUPPORTED; }
int16_t _SqxFetch(SMONREQ*) { return SMON_UNSUPPORTED; }
int16_t _SqxTransact(SMONREQ*) { return SMON_UNSUPPORTED; }
int16_t _SqxPrepare(const void*, int16_t, uint32_t, SMONDAT*, int32_t, char*, int32_t*) { return SMON_UNSUPPORTED; }
int16_t _SqxExecute(SMONREQHEAD) { return SMON_UNSUPPORTED; }
int16_t _SqxDynFetch(SMONREQHEAD) { return SMON_UNSUPPORTED; }
int16_t _SqxUnBind(SMONREQHEAD, int16_t) { return SMON_UNSUPPORTED; }
int16_t _SqxDynamicExec(SMONREQ*, int32_t, char*) { return SMON_UNSUPPORTED; }
int16_t _SqxRowCount(SMONREQHEAD, int32_t*) { return SMON_UNSUPPORTED; }
int32_t _SqxParamOptions(SMONDAT*, int32_t, int32_t, int32_t*) { return SMON_UNSUPPORTED; }

}  // extern "C"
