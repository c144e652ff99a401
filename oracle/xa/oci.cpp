// The transaction-name provider of the Oracle 8.1 XA build: the gtrid of the XID that OCI
// keeps for the transaction of the XA connection's service context, so that every
// branch of a transaction shares one cursor map. The name's bytes stay OCI's: nothing is
// allocated for it and nothing freed. When the id cannot be read, the fixed fallback
// name.
#include <cstdio>
#include <cstring>

#include "clilog.h"
#include "oraxa.h"
#include "xatm.h"

static const char kMod[] = "clioxa";

namespace {

constexpr int32_t kNameMax = 64;
constexpr int32_t kHexMax = 1000;  // the dump's bound
constexpr uint32_t kErrBuf = 512;

// A read that failed: its trace and event-log lines, and for OCI_ERROR the diagnostic
// record when there is an error handle to read it from.
void ReportFailure(const char* vcWhat, int32_t status, OCIError* errhp)
{
    CLI_TRACE(kMod, vcWhat);
    CLI_TRACE_L(kMod, "status", status);
    if (fEventLogOn) {
        char msg[256];
        std::snprintf(msg, sizeof msg, "%s (%d)", vcWhat, status);
        CLIReportEvent(msg);
    }
    if (status != OCI_ERROR || errhp == nullptr) return;
    int32_t errcode = 0;
    char errbuf[kErrBuf] = {};
    OCIErrorGet(errhp, 1, nullptr, &errcode, errbuf, kErrBuf, OCI_HTYPE_ERROR);
    CLI_TRACE_L(kMod, "errcode", errcode);
    CLI_TRACE_S(kMod, "errbuf", errbuf);
}

// The name read through the error handle errhp (null: none could be allocated); false
// when the transaction's id could not be read.
bool ReadXidName(void* svcctx, OCIError* errhp, const char** ppName, int32_t* pcbName)
{
    OCITrans* trans = nullptr;
    int32_t status = OCIAttrGet(svcctx, OCI_HTYPE_SVCCTX, &trans, nullptr, OCI_ATTR_TRANS, errhp);
    if (status != OCI_SUCCESS) {
        ReportFailure("OCIAttrGet( OCI_ATTR_TRANS ) error.", status, errhp);
        return false;
    }
    XID* xid = nullptr;
    uint32_t cbXid = 0;
    status = OCIAttrGet(trans, OCI_HTYPE_TRANS, &xid, &cbXid, OCI_ATTR_XID, errhp);
    if (status != OCI_SUCCESS || xid == nullptr) {
        ReportFailure("OCIAttrGet( OCI_ATTR_TRANS_NAME ) error.", status, errhp);
        return false;
    }
    CLI_TRACE_L(kMod, "trans_xid_sz", cbXid);
    CLI_TRACE_L(kMod, "trans_xid->gtrid_length", xid->gtrid_length);
    CLI_TRACE_L(kMod, "trans_xid->bqual_length", xid->bqual_length);
    // A negative length names nothing: as an id that could not be read.
    if (xid->gtrid_length < 0) {
        ReportFailure("OCIAttrGet( OCI_ATTR_TRANS_NAME ) error.", status, nullptr);
        return false;
    }
    *ppName = xid->data;
    *pcbName = xid->gtrid_length < kNameMax ? xid->gtrid_length : kNameMax;
    return true;
}

void TraceName(const char* pName, int32_t cbName)
{
    char wk_trans_name[kNameMax + 1] = {};
    std::memcpy(wk_trans_name, pName, static_cast<size_t>(cbName));
    CLI_TRACE_P(kMod, "(long)trans_name", pName);
    CLI_TRACE_L(kMod, "(long)trans_name_sz", cbName);
    CLI_TRACE_S(kMod, "wk_trans_name", wk_trans_name);
    char hex_trans_name[kHexMax + 3];
    ORAHexDump(wk_trans_name, cbName, hex_trans_name, kHexMax);
    CLI_TRACE_S(kMod, "hex_trans_name", hex_trans_name);
}

}  // namespace

extern "C" {

int32_t OciGetTransName(const char* DbName, const char** ppName)
{
    CLI_CALLED(kMod, "ORAGetTransName");
    CLI_TRACE_S(kMod, "DbName", DbName);
    const int32_t cbDefault = static_cast<int32_t>(sizeof DefaultTransName - 1);
    *ppName = DefaultTransName;
    void* env = xaoEnv(DbName);
    if (env == nullptr) {
        CLI_TRACE(kMod, "xaoEnv error.");
        return cbDefault;
    }
    void* svcctx = xaoSvcCtx(DbName);
    if (svcctx == nullptr) {
        CLI_TRACE(kMod, "xaoSvcCtx error.");
        return cbDefault;
    }
    OCIError* errhp = nullptr;
    const int32_t status = OCIHandleAlloc(env, reinterpret_cast<void**>(&errhp), OCI_HTYPE_ERROR, 0, nullptr);
    if (status != OCI_SUCCESS) {
        // The reads go on without a handle; nothing is read from or freed of it.
        errhp = nullptr;
        ReportFailure("OCIHandleAlloc error.", status, nullptr);
    }
    const char* pName = DefaultTransName;
    int32_t cbName = cbDefault;
    if (!ReadXidName(svcctx, errhp, &pName, &cbName)) {
        pName = DefaultTransName;
        cbName = cbDefault;
    }
    if (errhp != nullptr) OCIHandleFree(errhp, OCI_HTYPE_ERROR);
    if (fTraceOn) TraceName(pName, cbName);
    *ppName = pName;
    return cbName;
}

const OraTrnNames kTrnNamesOci = {
    .pfnGet = nullptr,
    .pfnGetOf = OciGetTransName,
    .pfnFree = nullptr,
};

}  // extern "C"
