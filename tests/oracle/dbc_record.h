// A connection record made to look connected, with its connection-info record and the
// bind and select SQLDAs the engine makes at connect, for tests that run the driver's
// modules without a connect.
#pragma once

#include <cstring>

#include "clidiag.h"
#include "oracli.h"
#include "orart.h"

namespace dbcrec {

inline void Open(CLIDbc* pDbc, DbcInfo* pInfo, int16_t cPrm, int16_t cDim)
{
    std::memset(pDbc, 0, sizeof *pDbc);
    std::memset(pInfo, 0, sizeof *pInfo);
    pDbc->state = CLI_DBC_CONNECTED;
    pDbc->dbcinfo = pInfo;
    pInfo->cPrmMax = cPrm;
    pInfo->cDimMax = cDim;
    pInfo->bdp = orart_sqlaldt(nullptr, cPrm, 128, 8);
    pInfo->sdp = orart_sqlaldt(nullptr, cPrm, 128, 0);
}

// Gives back the SQLDAs and the statement list; the statements are freed first.
inline void Close(CLIDbc* pDbc, DbcInfo* pInfo)
{
    CLIFreeMemory(pDbc->pStmtLst);
    pDbc->pStmtLst = nullptr;
    orart_sqlclut(nullptr, pInfo->bdp);
    orart_sqlclut(nullptr, pInfo->sdp);
    pInfo->bdp = pInfo->sdp = nullptr;
}

}  // namespace dbcrec
