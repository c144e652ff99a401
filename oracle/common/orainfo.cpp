// Connection entries and connection ids: the driver's record of each connection
// (DbcInfo), the keywords of a logical-database entry, the connection-info table and
// the run-time context accessors.
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

#include "clilog.h"
#include "clidiag.h"
#include "oraengine.h"
#include "oraentry.h"
#include "pf.h"

static const char kMod[] = "orainfo";
static const char kModTable[] = "ocommon";

namespace {

constexpr size_t kUserMax = sizeof(CLIDbc::usrname) - 1;  // 63
constexpr size_t kAuthMax = sizeof(CLIDbc::passwd) - 1;   // 31

DbcInfo* RecordOf(CLIDbc* pDbc)
{
    return pDbc != nullptr ? static_cast<DbcInfo*>(pDbc->dbcinfo) : nullptr;
}

void RaiseLine(CLIDbc* pDbc, int32_t row, int32_t iLine)
{
    char arg[24];
    std::snprintf(arg, sizeof arg, "%ld", static_cast<long>(iLine));
    CLISetErrorMsg(pDbc, row, arg);
}

// A CLIGetMemory copy of a text; null (and row 69) when memory runs out.
char* CopyText(CLIDbc* pDbc, const char* s)
{
    size_t cb = std::strlen(s) + 1;
    auto* p = static_cast<char*>(CLIGetMemory(cb));
    if (p == nullptr) {
        CLISetErrorMsg(pDbc, cli::ERR_NO_MEMORY, nullptr);
        return nullptr;
    }
    std::memcpy(p, s, cb);
    return p;
}

void FreeTexts(DbcInfo* p)
{
    for (char** pp : {&p->vcServer, &p->vcSID, &p->vcConStr, &p->vcXAMng}) {
        CLIFreeMemory(*pp);
        *pp = nullptr;
    }
}

// The lowest free named id. When idle pooled sessions hold every id the build has,
// one of them is ended for good and its id given: else no connection could be made
// while none is open.
int NewId()
{
    int iId = CLI_ListGetNewIndex(pDbcInfoList);
    if (iId >= 0 && iId <= ORAGetProfile()->iMaxConId) return iId;
    DbcInfo* pIdle = ORATakeIdlePooled();
    if (pIdle == nullptr) return iId;
    CLI_TRACE_L(kModTable, "idle pooled session ended, iConId", pIdle->iConId);
    ORAEngineCalls()->pfnEndPooledSession(pIdle);
    FreeTexts(pIdle);
    if (CLI_ListGetData(pDbcInfoList, pIdle->iConId) == pIdle) CLI_ListRemoveData(pDbcInfoList, pIdle->iConId);
    return CLI_ListGetNewIndex(pDbcInfoList);
}

// Stores at most cbMax bytes of s (stopping at a terminator) and terminates.
void PutField(char* dst, size_t cbMax, const char* s, size_t cb)
{
    size_t n = strnlen(s, cb < cbMax ? cb : cbMax);
    std::memcpy(dst, s, n);
    dst[n] = '\0';
}

void UpperAscii(char* s) { pf::CharUpper(s, pf::LocaleCodeSet()); }

// A text field of the record: a second line (or a server text already there) is row 24.
void TakeText(CLIDbc* pDbc, char** ppField, const CLIDBParam* p)
{
    if (*ppField != nullptr) {
        RaiseLine(pDbc, cli::ERR_ENTRY_TWICE, p->iLine);
        return;
    }
    *ppField = CopyText(pDbc, p->vcEntValue);
}

// The pooling size: a decimal number, kept between 0 and the build's largest.
int16_t ReadPooling(const char* s)
{
    const long kMax = ORAGetProfile()->cPoolingMax;
    while (*s == ' ' || *s == '\t') ++s;
    bool fNeg = false;
    if (*s == '+' || *s == '-') fNeg = *s++ == '-';
    long v = 0;
    for (; *s >= '0' && *s <= '9'; ++s) {
        v = v * 10 + (*s - '0');
        if (v > kMax) break;
    }
    if (fNeg) v = -v;
    if (v < 0) v = 0;
    if (v > kMax) v = kMax;
    return static_cast<int16_t>(v);
}

// ---- the readers of the keys; a line without a value changes nothing unless its
// reader says otherwise ----------------------------------------------------------------

void ReadVersion(OraEntryRead* r, const CLIDBParam* p)
{
    const char* value = p->vcEntValue;
    if (value != nullptr && value[0] == '6')
        r->pNew->fVersion = 1;
    else if (value != nullptr && value[0] == '7')
        r->pNew->fVersion = 2;
    else
        RaiseLine(r->pDbc, cli::ERR_ENTRY_INVALID, p->iLine);
}

void ReadPwInput(OraEntryRead* r, const CLIDBParam* p)
{
    std::string v = p->vcEntValue != nullptr ? p->vcEntValue : "";
    UpperAscii(v.data());
    if (p->vcEntValue != nullptr && v == "DECODE")
        r->pDbc->pwinput = CLI_PW_ENCODED;
    else if (p->vcEntValue != nullptr && v == "NOTHING")
        r->pDbc->pwinput = CLI_PW_CLEAR;
    else
        RaiseLine(r->pDbc, cli::ERR_ENTRY_INVALID, p->iLine);
}

// "username" and "password": the first line with a value is taken, a later one is row 24.
void ReadLogin(OraEntryRead* r, const CLIDBParam* p, bool* pfTaken, char* pField, size_t cbMax)
{
    if (p->vcEntValue == nullptr) return;
    if (*pfTaken) {
        RaiseLine(r->pDbc, cli::ERR_ENTRY_TWICE, p->iLine);
        return;
    }
    *pfTaken = true;
    PutField(pField, cbMax, p->vcEntValue, SIZE_MAX);
}

void ReadUser(OraEntryRead* r, const CLIDBParam* p)
{
    ReadLogin(r, p, &r->fUser, r->pDbc->usrname, kUserMax);
}

void ReadPassword(OraEntryRead* r, const CLIDBParam* p)
{
    ReadLogin(r, p, &r->fAuth, r->pDbc->passwd, kAuthMax);
}

void ReadServer(OraEntryRead* r, const CLIDBParam* p)
{
    if (p->vcEntValue != nullptr) TakeText(r->pDbc, &r->pNew->vcServer, p);
}

void ReadSystemId(OraEntryRead* r, const CLIDBParam* p)
{
    if (p->vcEntValue != nullptr) TakeText(r->pDbc, &r->pNew->vcSID, p);
}

void ReadConnectString(OraEntryRead* r, const CLIDBParam* p)
{
    if (p->vcEntValue != nullptr) TakeText(r->pDbc, &r->pNew->vcConStr, p);
}

void ReadOltpName(OraEntryRead* r, const CLIDBParam* p)
{
    if (p->vcEntValue == nullptr) return;
    if (r->pNew->vcXAMng != nullptr) {
        RaiseLine(r->pDbc, cli::ERR_ENTRY_TWICE, p->iLine);
        return;
    }
    r->pNew->vcXAMng = CopyText(r->pDbc, p->vcEntValue);
    r->pNew->fOpt |= ORA_OPT_XA;
}

void ReadConnection(OraEntryRead* r, const CLIDBParam* p)
{
    if (p->vcEntValue == nullptr) return;
    std::string v = p->vcEntValue;
    UpperAscii(v.data());
    if (v == "EXTEND") r->pNew->fOpt |= ORA_OPT_XA;
}

void ReadPoolingLine(OraEntryRead* r, const CLIDBParam* p)
{
    if (p->vcEntValue != nullptr) r->pNew->poolingMax = ReadPooling(p->vcEntValue);
}

void ReadDbcsProtect(OraEntryRead* r, const CLIDBParam* p)
{
    if (p->vcEntValue == nullptr || strcasecmp(p->vcEntValue, "ON") != 0) return;
    r->pNew->fOpt |= ORA_OPT_DBCS;
    if (fSqlLogOn) CLIWriteSQLLog("| %s", "DBCSProtect => on");
}

// The key of a line in the build's table, or null.
const OraEntryKey* KeyOf(const char* name)
{
    for (const OraEntryKey* k = ORAGetProfile()->pEntryKeys; k != nullptr && k->vcName != nullptr; ++k) {
        if (k->fAnyCase ? strcasecmp(name, k->vcName) == 0 : std::strcmp(name, k->vcName) == 0) return k;
    }
    return nullptr;
}

void TraceRecord(const DbcInfo* p)
{
    if (!fTraceOn) return;
    CLI_TRACE_L(kMod, "pOraDbc->fVersion", p->fVersion);
    CLI_TRACE_L(kMod, "pOraDbc->fOpt", p->fOpt);
    CLI_TRACE_S(kMod, "pOraDbc->vcServer", p->vcServer);
    CLI_TRACE_S(kMod, "pOraDbc->vcSID", p->vcSID);
    CLI_TRACE_S(kMod, "pOraDbc->vcConStr", p->vcConStr);
    CLI_TRACE_S(kMod, "pOraDbc->vcXAMng", p->vcXAMng);
    CLI_TRACE_L(kMod, "pOraDbc->poolingMax", p->poolingMax);
}

}  // namespace

// ---- the key tables of the build families (oraentry.h) --------------------------------------

extern "C" const OraEntryKey kEntryKeysMultiThread[] = {
    {"username", false, ReadUser},           {"password", false, ReadPassword},
    {"remotedbmsname", false, ReadServer},   {"systemid", false, ReadSystemId},
    {"connectstring", false, ReadConnectString}, {"version", false, ReadVersion},
    {"pwinput", false, ReadPwInput},         {"oltpname", false, ReadOltpName},
    {"connection", false, ReadConnection},   {"pooling", false, ReadPoolingLine},
    {"DBCSProtect", true, ReadDbcsProtect},  {nullptr, false, nullptr},
};

extern "C" const OraEntryKey kEntryKeysSingleThread[] = {
    {"username", false, ReadUser},           {"password", false, ReadPassword},
    {"remotedbmsname", false, ReadServer},   {"systemid", false, ReadSystemId},
    {"connectstring", false, ReadConnectString}, {"version", false, ReadVersion},
    {"pwinput", false, ReadPwInput},         {"pooling", false, ReadPoolingLine},
    {"DBCSProtect", true, ReadDbcsProtect},  {nullptr, false, nullptr},
};

extern "C" const OraEntryKey kEntryKeysXa[] = {
    {"username", false, ReadUser},           {"password", false, ReadPassword},
    {"remotedbmsname", false, ReadServer},   {"systemid", false, ReadSystemId},
    {"connectstring", false, ReadConnectString}, {"version", false, ReadVersion},
    {"pwinput", false, ReadPwInput},         {"oltpname", false, ReadOltpName},
    {"connection", false, ReadConnection},   {"DBCSProtect", true, ReadDbcsProtect},
    {nullptr, false, nullptr},
};

extern "C" {

int ORASetDefConnInfo(CLIDbc* pDbc, DbcInfo* pNew, CLIDBParam* plPrm)
{
    CLI_CALLED(kMod, "ORASetDefConnInfo");
    pDbc->usrname[0] = '\0';
    pf::SecureZero(pDbc->passwd, sizeof pDbc->passwd);
    std::memset(pDbc->account, 0, sizeof pDbc->account);
    pDbc->pwinput = CLI_PW_CLEAR;

    pNew->fVersion = 2;
    pNew->fOpt = 0;
    pNew->vcServer = pNew->vcSID = pNew->vcConStr = pNew->vcXAMng = nullptr;
    pNew->poolingMax = 0;
    if (pDbc->vcServer != nullptr) pNew->vcServer = CopyText(pDbc, pDbc->vcServer);

    OraEntryRead read = {pDbc, pNew, false, false};
    for (CLIDBParam* p = plPrm; p != nullptr; p = p->plNext) {
        const char* name = p->vcEntName != nullptr ? p->vcEntName : "";
        CLI_TRACE_L(kMod, "plPrm->iLine", p->iLine);
        CLI_TRACE_S(kMod, "plPrm->vcEntName", name);
        if (std::strcmp(name, "password") != 0) CLI_TRACE_S(kMod, "plPrm->vcEntValue", p->vcEntValue);
        if (const OraEntryKey* k = KeyOf(name); k != nullptr)
            k->pfnRead(&read, p);
        else
            RaiseLine(pDbc, cli::ERR_ENTRY_INVALID, p->iLine);
    }
    TraceRecord(pNew);
    CLI_TRACE_S(kMod, "pDbc->usrname", pDbc->usrname);
    CLI_TRACE_L(kMod, "pDbc->pwinput", pDbc->pwinput);
    return 0;
}

SQLRETURN ORASetConnInfo(CLIDbc* pDbc, CLILDBName* plName, CLIDBParam* plPrm, char* vcUser,
                         SQLSMALLINT cbUser, char* vcAuth, SQLSMALLINT cbAuth, int32_t iFirstLine,
                         int32_t iLastLine)
{
    CLI_ENTRY(kMod, "ORASetConnInfo");
    CLI_TRACE_P(kMod, "pDbc", pDbc);
    // A text given with its length need not be terminated.
    if (fTraceOn) CLI_TRACE_S(kMod, "vcUser", cli::SqlTraceText(vcUser, cbUser).c_str());
    CLI_TRACE_L(kMod, "cbUser", cbUser);
    if (const char* vcAuthLine = ORAText(ORA_TXT_AUTH_LINE); vcAuthLine != nullptr)
        CLI_TRACE_S(kMod, vcAuthLine, vcAuth != nullptr ? cli::kPasswordMask : nullptr);
    CLI_TRACE_L(kMod, "cbAuth", cbAuth);
    if (pDbc == nullptr) return SQL_ERROR;
    if ((cbUser < 0 && cbUser != SQL_NTS) || (cbAuth < 0 && cbAuth != SQL_NTS))
        return cli::Fail(pDbc, cli::ERR_BUFFER_LENGTH);

    DbcInfo vNew;
    std::memset(&vNew, 0, sizeof vNew);
    ORASetDefConnInfo(pDbc, &vNew, plPrm);

    if (vcUser != nullptr) {
        size_t cb = cbUser == SQL_NTS ? std::strlen(vcUser) : static_cast<size_t>(cbUser);
        PutField(pDbc->usrname, kUserMax, vcUser, cb);
    }
    if (vcAuth != nullptr) {
        size_t cb = cbAuth == SQL_NTS ? std::strlen(vcAuth) : strnlen(vcAuth, static_cast<size_t>(cbAuth));
        const char* s = vcAuth;
        if (cb > 1 && s[0] == '\'' && s[cb - 1] == '\'') {
            ++s;
            cb -= 2;
        }
        pf::SecureZero(pDbc->passwd, sizeof pDbc->passwd);
        PutField(pDbc->passwd, kAuthMax, s, cb);
    }
    UpperAscii(pDbc->usrname);
    if (pDbc->pwinput == CLI_PW_CLEAR) UpperAscii(pDbc->passwd);

    int iId = ORASetDbcId(pDbc, &vNew);
    FreeTexts(&vNew);  // what the table did not take over
    if (iId < 0) return cli::Fail(pDbc, cli::ERR_NO_MEMORY);
    if (iId > ORAGetProfile()->iMaxConId) {
        // The record is in the table already: give the id back, or it stays taken.
        ORAResetDbcId(pDbc);
        return cli::Fail(pDbc, cli::ERR_TOO_MANY_CONNECTIONS, "ORACLE");
    }
    // Here, inside the library's lock, rather than at the connect, which runs outside it:
    // the limits may come from another connection of the environment's list.
    ORASetLimits(pDbc, RecordOf(pDbc));
    return SQL_SUCCESS;
}

SQLRETURN ORAChkConnInfo(CLIDbc* pDbc, char* vcUser, char* vcAuth)
{
    CLI_ENTRY(kMod, "ORAChkConnInfo");
    CLI_TRACE_P(kMod, "pDbc", pDbc);
    CLI_TRACE_S(kMod, "vcUser", vcUser);
    if (pDbc == nullptr) return -2;
    char user[kUserMax + 1];
    char auth[kAuthMax + 1];
    PutField(user, kUserMax, vcUser != nullptr ? vcUser : "", SIZE_MAX);
    PutField(auth, kAuthMax, vcAuth != nullptr ? vcAuth : "", SIZE_MAX);
    UpperAscii(user);
    if (pDbc->pwinput != CLI_PW_ENCODED) UpperAscii(auth);
    bool fSame = std::strcmp(user, pDbc->usrname) == 0 && std::strcmp(auth, pDbc->passwd) == 0;
    pf::SecureZero(auth, sizeof auth);
    return fSame ? SQL_SUCCESS : SQL_NO_DATA_FOUND;
}

// ---- the connection-info table ----------------------------------------------------------

int ORASetDbcId(CLIDbc* pDbc, DbcInfo* pNew)
{
    pf::Lock lock(ORATablesLock());
    if (pDbcInfoList == nullptr) {
        pDbcInfoList = CLI_ListCreate();
        if (pDbcInfoList == nullptr) return -1;
    }
    DbcInfo* pRec = nullptr;
    int iId;
    const bool fXA = (pNew->fOpt & ORA_OPT_XA) != 0;
    const bool fLocal = ORAGetProfile()->fDefaultConnection &&
                        CLI_ListGetData(pDbcInfoList, 0) == nullptr &&
                        (fXA ? pDbc->vcServer == nullptr : pNew->vcServer == nullptr && pNew->vcConStr == nullptr);
    if (fLocal) {
        CLI_TRACE(kModTable, "Called. ORASetDbcId local");
        iId = 0;
    } else {
        if (pNew->poolingMax >= 1 && pNew->vcConStr != nullptr) pRec = getConnectionPooling(pDbc, pNew);
        if (pRec != nullptr) {
            // The pooled session keeps its id, name, context and connect string; what
            // the entry decides (options, DBCS protection, version) is the new holder's.
            iId = pRec->iConId;
            pRec->fOpt = (pNew->fOpt & ~ORA_OPT_POOLED) | ORA_OPT_POOLED;
            pRec->fVersion = pNew->fVersion;
            FreeTexts(pNew);
        } else {
            iId = NewId();
            if (iId < 0) return -1;
        }
    }
    if (pRec == nullptr) {
        pRec = static_cast<DbcInfo*>(CLIGetMemory(sizeof(DbcInfo)));
        if (pRec == nullptr) return -1;
        *pRec = *pNew;
        if (CLI_ListSetData(pDbcInfoList, static_cast<int16_t>(iId), 0, nullptr, pRec) == nullptr) {
            CLIFreeMemory(pRec);
            return -1;
        }
        // The texts now belong to the table's record.
        pNew->vcServer = pNew->vcSID = pNew->vcConStr = pNew->vcXAMng = nullptr;
        pRec->iConId = static_cast<int16_t>(iId);
        std::snprintf(pRec->dbname, sizeof pRec->dbname, "TMB%05d", iId);
    }
    std::memset(pRec->fCurMap, ORA_CUR_FREE, sizeof pRec->fCurMap);
    pDbc->dbcinfo = pRec;
    CLI_TRACE(kModTable, "Called. ORASetDbcId remote");
    CLI_TRACE_L(kModTable, "cConId", iId);
    return iId;
}

void ORAResetDbcId(CLIDbc* pDbc)
{
    pf::Lock lock(ORATablesLock());
    DbcInfo* pRec = RecordOf(pDbc);
    if (pRec == nullptr) return;
    CLI_CALLED(kModTable, "ORAResetDbcId");
    CLI_TRACE_L(kModTable, "iConId", pRec->iConId);
    FreeTexts(pRec);
    // Removing the table's entry frees the record; an entry that holds another record
    // is never freed for this one.
    if (CLI_ListGetData(pDbcInfoList, pRec->iConId) == pRec) CLI_ListRemoveData(pDbcInfoList, pRec->iConId);
    pDbc->dbcinfo = nullptr;
}

int ORAGetDbcId(CLIDbc* pDbc)
{
    return ORADbcIdOf(RecordOf(pDbc));
}

struct orart_context* ORAGetContext(CLIDbc* pDbc)
{
    return ORAContextOf(RecordOf(pDbc));
}

void ORASetContext(CLIDbc* pDbc, struct orart_context* context)
{
    if (DbcInfo* pRec = RecordOf(pDbc)) pRec->context = context;
}

}  // extern "C"
