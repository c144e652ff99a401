// The transaction-name provider of the TUXEDO builds: the gtrid of the calling
// thread's transaction from tx_info, so that every branch of a transaction shares one
// cursor map; outside a transaction (or when tx_info fails) the fixed fallback name.
#include "tux.h"

#include <cstdlib>
#include <cstring>

#include "clilog.h"
#include "oraxa.h"
#include "xatm.h"

static const char kMod[] = "tux";

namespace {

constexpr int32_t kHexMax = 1000;  // the dump's bound; its buffer holds 3 more

void TraceName(const TXINFO& info, const char* pData, int32_t cbName)
{
    char wk_data[TUX_NAME_MAX + 1] = {};
    std::memcpy(wk_data, pData, static_cast<size_t>(cbName));
    CLI_TRACE_L(kMod, "txinfo.xid.gtrid_length", info.xid.gtrid_length);
    CLI_TRACE_L(kMod, "txinfo.xid.bqual_length", info.xid.bqual_length);
    CLI_TRACE_L(kMod, "length", cbName);
    CLI_TRACE_S(kMod, "wk_data", wk_data);
    char hex_data[kHexMax + 3];
    ORAHexDump(wk_data, cbName, hex_data, kHexMax);
    CLI_TRACE_S(kMod, "hex_data", hex_data);
}

}  // namespace

extern "C" {

int32_t TuxGetTransName(char** ppName)
{
    TXINFO info;
    std::memset(&info, 0, sizeof info);
    auto* pName = static_cast<char*>(std::malloc(TUX_NAME_MAX));
    *ppName = pName;
    if (pName == nullptr) return -1;
    const int status = tx_info(&info);
    // A negative gtrid length names nothing: as outside a transaction.
    if (status != XATM_TX_IN_TRANSACTION || info.xid.gtrid_length < 0) {
        CLI_TRACE(kMod, "tx_info error!");
        CLI_TRACE_L(kMod, "status", status);
        std::memcpy(pName, DefaultTransName, sizeof DefaultTransName);
        return static_cast<int32_t>(std::strlen(pName));
    }
    const int32_t cbName = info.xid.gtrid_length > TUX_NAME_MAX ? TUX_NAME_MAX : info.xid.gtrid_length;
    if (fTraceOn) TraceName(info, info.xid.data, cbName);
    std::memcpy(pName, info.xid.data, static_cast<size_t>(cbName));
    return cbName;
}

void TuxFreeTransName(char* pName)
{
    std::free(pName);
}

const OraTrnNames kTrnNamesTux = {
    .pfnGet = TuxGetTransName,
    .pfnGetOf = nullptr,
    .pfnFree = TuxFreeTransName,
};

}  // extern "C"
