// Connection entries and connection ids: the driver's record of each connection
// (DbcInfo), the keywords of a logical-database entry, the connection-info table and
// the run-time context accessors.
#include <cstdio>
#include <cstring>
#include <string>

#include "clilog.h"
#include "clidiag.h"
#include "clientry.h"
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

// ---- the readers of the keys the kit has no reader for ----------------------------------

// "pooling": a decimal number kept between 0 and the build's largest.
cli::EntryVerdict ReadPooling(const cli::EntryLine& l)
{
    const cli::EntryRange range{0, ORAGetProfile()->cPoolingMax};
    cli::EntryKey key = *l.pKey;
    key.pArg = &range;
    cli::EntryLine line = l;
    line.pKey = &key;
    return cli::ReadNumber(line);
}

// "oltpname": the manager's name, once, and the connection is an XA one; without
// memory neither.
cli::EntryVerdict ReadOltpName(const cli::EntryLine& l)
{
    auto* pNew = static_cast<DbcInfo*>(l.pDriver);
    if (l.p->vcEntValue == nullptr) return cli::ENTRY_IGNORED;
    if (pNew->vcXAMng != nullptr) return cli::ENTRY_TWICE;
    const size_t cb = std::strlen(l.p->vcEntValue) + 1;
    auto* copy = static_cast<char*>(CLIGetMemory(cb));
    if (copy == nullptr) return cli::ENTRY_NO_MEMORY;
    std::memcpy(copy, l.p->vcEntValue, cb);
    pNew->vcXAMng = copy;
    pNew->fOpt |= ORA_OPT_XA;
    return cli::ENTRY_TAKEN;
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

namespace {

using cli::EntryKey;

constexpr uint32_t kOnce = cli::ENTRY_ONCE_LINE | cli::ENTRY_TEXT_CUT;  // the first line with a value holds
const cli::EntryWord kVersionWords[] = {{"6", 1}, {"7", 2}};
const cli::EntryChoice kVersion{kVersionWords, std::size(kVersionWords), cli::ENTRY_MATCH_PREFIX,
                                cli::kEntryOtherInvalid};
const cli::EntryWord kExtendWords[] = {{"EXTEND", static_cast<int32_t>(ORA_OPT_XA)}};
const cli::EntryChoice kConnection{kExtendWords, std::size(kExtendWords), cli::ENTRY_MATCH_WHOLE_ANYCASE,
                                   cli::kEntryOtherIgnored};
const cli::EntryWord kDbcsWords[] = {{"ON", static_cast<int32_t>(ORA_OPT_DBCS)}};
const cli::EntryChoice kDbcs{kDbcsWords, std::size(kDbcsWords), cli::ENTRY_MATCH_WHOLE_ANYCASE,
                             cli::kEntryOtherIgnored};

const EntryKey kUser{"username", cli::ReadFixedText, CLI_DBC_FIELD(usrname), kOnce};
const EntryKey kPassword{"password", cli::ReadFixedText, CLI_DBC_FIELD(passwd), kOnce | cli::ENTRY_KEY_SECRET};
const EntryKey kServer{"remotedbmsname", cli::ReadOwnedText, CLI_DRIVER_FIELD(DbcInfo, vcServer)};
const EntryKey kSystemId{"systemid", cli::ReadOwnedText, CLI_DRIVER_FIELD(DbcInfo, vcSID)};
const EntryKey kConnectString{"connectstring", cli::ReadOwnedText, CLI_DRIVER_FIELD(DbcInfo, vcConStr)};
const EntryKey kVersionKey{"version", cli::ReadChoice, CLI_DRIVER_FIELD(DbcInfo, fVersion), 0, &kVersion};
const EntryKey kPwInput{"pwinput", cli::ReadPwInput};
const EntryKey kOltpName{"oltpname", ReadOltpName};
const EntryKey kConnectionKey{"connection", cli::ReadChoice, CLI_DRIVER_FIELD(DbcInfo, fOpt), cli::ENTRY_ADD_BITS,
                              &kConnection};
const EntryKey kPooling{"pooling", ReadPooling, CLI_DRIVER_FIELD(DbcInfo, poolingMax)};
const EntryKey kDbcsProtect{"DBCSProtect", cli::ReadDbcsProtect, CLI_DRIVER_FIELD(DbcInfo, fOpt),
                            cli::ENTRY_KEY_ANYCASE | cli::ENTRY_ADD_BITS, &kDbcs};

const EntryKey kKeysMultiThread[] = {kUser,     kPassword, kServer,    kSystemId,      kConnectString, kVersionKey,
                                     kPwInput,  kOltpName, kConnectionKey, kPooling,   kDbcsProtect};
const EntryKey kKeysSingleThread[] = {kUser,       kPassword, kServer,  kSystemId,   kConnectString,
                                      kVersionKey, kPwInput,  kPooling, kDbcsProtect};
const EntryKey kKeysXa[] = {kUser,       kPassword, kServer,   kSystemId,      kConnectString,
                            kVersionKey, kPwInput,  kOltpName, kConnectionKey, kDbcsProtect};
// The Oracle 8.1 builds have no double-byte protection: "DBCSProtect" is unknown there.
const EntryKey kKeysMultiThread81[] = {kUser,       kPassword, kServer,   kSystemId,      kConnectString,
                                       kVersionKey, kPwInput,  kOltpName, kConnectionKey, kPooling};
const EntryKey kKeysSingleThread81[] = {kUser,       kPassword, kServer, kSystemId, kConnectString,
                                        kVersionKey, kPwInput,  kPooling};
const EntryKey kKeysXa81[] = {kUser,       kPassword, kServer,   kSystemId,     kConnectString,
                              kVersionKey, kPwInput,  kOltpName, kConnectionKey};

constexpr cli::EntryTable Table(const EntryKey* pKeys, size_t cKeys)
{
    return cli::EntryTable{pKeys, cKeys, kMod, cli::ENTRY_WALK_TRACE_LINE};
}

}  // namespace

extern "C" {
const cli::EntryTable kEntryKeysMultiThread = Table(kKeysMultiThread, std::size(kKeysMultiThread));
const cli::EntryTable kEntryKeysSingleThread = Table(kKeysSingleThread, std::size(kKeysSingleThread));
const cli::EntryTable kEntryKeysXa = Table(kKeysXa, std::size(kKeysXa));
const cli::EntryTable kEntryKeysMultiThread81 = Table(kKeysMultiThread81, std::size(kKeysMultiThread81));
const cli::EntryTable kEntryKeysSingleThread81 = Table(kKeysSingleThread81, std::size(kKeysSingleThread81));
const cli::EntryTable kEntryKeysXa81 = Table(kKeysXa81, std::size(kKeysXa81));
}  // extern "C"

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

    // Unknown keys are traced by name only: one may be a misspelt password.
    cli::ReadEntry(*ORAGetProfile()->pEntryKeys, pDbc, pNew, plPrm);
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
