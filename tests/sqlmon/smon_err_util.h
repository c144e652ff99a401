// _SqxError read into plain values, through whichever entry a test reaches it: the
// dispatcher's export or a build's bound entry point.
#pragma once

#include <cstdint>
#include <string>

#include "sqlmon/smonrec.h"

namespace smontest {

struct ErrRow {
    int16_t rc;
    std::string state;
    int32_t native;
    std::string msg;
};

// The status of ctx (and of statement iSqlId when it is not 0) as sqxError answers it.
template <class F>
ErrRow ReadError(F sqxError, SMONDAT* ctx, int32_t iSqlId)
{
    SMONREQ req{};
    req.pSmonDat = ctx;
    req.iSqlId = iSqlId;
    char buf[1024] = {};
    SMONERR e{};
    e.cbErrorMsg = sizeof buf;
    e.pErrorMsg = buf;
    const int16_t rc = sqxError(&req, &e);
    return {rc, e.vcSqlState, e.fNativeError, buf};
}

inline std::string ShowRow(const ErrRow& e) { return e.state + " [" + std::to_string(e.native) + "] " + e.msg; }

}  // namespace smontest
