// Oracle error translation: the result of a failed embedded statement becomes the
// diagnostic row of the failing handle (Oracle code, Oracle's text, an SQLSTATE).
#pragma once

#include <cstdint>

#include "dbgate/clirec.h"

struct sqlca;

extern "C" {

// One row of the Oracle code to SQLSTATE table.
typedef struct OraErrState {
    int32_t iCode;        // Oracle error code, negative
    const char* vcState;  // SQLSTATE; null in the closing row
} OraErrState;

constexpr int ORA_ERR_ROWS = 140;

// Sorted by ascending code; -955 has two rows and answers the first (42S01).
// A closing row {0, null} follows the 140 rows.
extern const OraErrState OraErrStateTable[ORA_ERR_ROWS + 1];

// SQLSTATE of an Oracle error code by binary search over the table, "HYZZZ" for a
// code it does not hold. The code 0 is never looked up by the callers.
const char* ORAGetErrState(int32_t iCode);

// Writes the Oracle result in pSqlCa into the diagnostic area of handle: the code as
// native error, the message, the SQLSTATE of the table. iContext is the connection id
// (0 the default connection) or -1 once the run-time context is gone; above 0 the full
// message is asked of the connection's context, else the short one of the sqlca is
// taken. With the event log on, the message (and, for a full message, the text of the
// last statement) is reported. pSqlCa may be null; its sqlcode is cleared.
void ORASetErrorInfo(CLIDbc* pDbc, void* handle, int32_t iContext, struct sqlca* pSqlCa);

}  // extern "C"
