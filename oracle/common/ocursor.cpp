// Driver configuration of a DBMS kind, the cursor slots of a connection and the
// rewriting of parameter markers into numbered host variables.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "clilog.h"
#include "oracli.h"
#include "pf.h"

static const char kMod[] = "ocursor";


namespace {

constexpr int16_t kParamDefault = 256;
constexpr int16_t kSelectDefault = 1;
constexpr size_t kPathMax = 260;

std::string KindOf(const char* vcDbType)
{
    return vcDbType != nullptr && vcDbType[0] != '\0' ? vcDbType : "ORACLE";
}

std::string RegKey(const std::string& kind)
{
    return ORAGetProfile()->vcRegKey + kind;
}

// A DWORD of the kind's key, HKEY_CURRENT_USER first.
bool QueryDword(const std::string& key, const char* vcValue, uint32_t* pdw, pf::FileSnapshot* pFiles)
{
    return pf::RegQueryDword(pf::Hive::CurrentUser, key.c_str(), vcValue, pdw, pFiles) ||
           pf::RegQueryDword(pf::Hive::LocalMachine, key.c_str(), vcValue, pdw, pFiles);
}

// Registry (0 reads as the default), else the INI file (0 stays 0), else the default;
// taken in 16 bits.
int16_t ReadLimit(const char* vcDbType, const char* vcValue, int16_t iDefault, pf::FileSnapshot* pFiles)
{
    CLI_TRACE_S(kMod, "vcDbType", vcDbType);
    const std::string kind = KindOf(vcDbType);
    uint32_t dw = 0;
    if (QueryDword(RegKey(kind), vcValue, &dw, pFiles)) return dw == 0 ? iDefault : static_cast<int16_t>(dw);

    std::string path = pf::ConfigDir();
    if (path.empty() || path.size() >= kPathMax) return iDefault;
    if (path.back() != '/') {
        if (path.size() > kPathMax - 2) return iDefault;
        path += '/';
    }
    const char* vcIni = ORAGetProfile()->vcIniFile;
    if (path.size() + std::strlen(vcIni) >= kPathMax) return iDefault;
    path += vcIni;
    if (fTraceOn) {
        CLI_CALLED(kMod, "GetPrivateProfileInt");
        CLI_TRACE_S(kMod, "vcSection", kind.c_str());
        CLI_TRACE_S(kMod, "vcKey", vcValue);
        CLI_TRACE_S(kMod, "vcINIFile", path.c_str());
    }
    return static_cast<int16_t>(pf::GetPrivateProfileInt(kind.c_str(), vcValue, iDefault, path.c_str(), pFiles));
}

size_t Slot(int16_t iCurId)
{
    return static_cast<size_t>(static_cast<uint16_t>(iCurId)) % static_cast<size_t>(ORAGetProfile()->cCurSlots);
}

DbcInfo* ConnOf(CLIStmtRec* pStmt)
{
    return pStmt != nullptr && pStmt->parent != nullptr ? static_cast<DbcInfo*>(pStmt->parent->dbcinfo)
                                                        : nullptr;
}

// The walk shared by the counter and the rewriter: fn(p, cbChar, fMarker) for every
// character that starts before the end; answers the markers seen.
template <typename Fn>
int32_t WalkMarkers(const char* vcSqlStr, int32_t cbSqlStr, Fn fn)
{
    if (vcSqlStr == nullptr || cbSqlStr <= 0) return 0;
    const pf::CodeSet cs = pf::LocaleCodeSet();
    const char* pEnd = vcSqlStr + cbSqlStr;
    bool fApos = false, fQuote = false;
    int32_t cMarker = 0;
    for (const char* p = vcSqlStr; p < pEnd && *p != '\0';) {
        const char* pNext = pf::CharNextIn(p, pEnd, cs);  // a text given by length may have no terminator
        bool fMarker = false;
        if (*p == '\'' && !fQuote)
            fApos = !fApos;
        else if (*p == '"' && !fApos)
            fQuote = !fQuote;
        else if (*p == '?' && !fApos && !fQuote)
            fMarker = true;
        // A character that the length cuts is kept only up to the length.
        fn(p, static_cast<size_t>((pNext < pEnd ? pNext : pEnd) - p), fMarker, cMarker);
        if (fMarker) ++cMarker;
        p = pNext;
    }
    return cMarker;
}

std::string TraceSql(const char* s, int32_t cb)
{
    if (s == nullptr) return "<NULL>";
    return std::string(s, cb > 0 ? strnlen(s, static_cast<size_t>(cb)) : 0);
}

}  // namespace

extern "C" {

int16_t GetParamSiz(const char* vcDbType, pf::FileSnapshot* pFiles)
{
    CLI_CALLED(kMod, "GetParamSiz");
    int16_t iSize = ReadLimit(vcDbType, "MaxParam", kParamDefault, pFiles);
    if (iSize <= 0) {
        // Descriptors of no items would refuse every parameter and column.
        CLI_TRACE_L(kMod, "MaxParam unusable, default taken. cPrmMax", iSize);
        iSize = kParamDefault;
    }
    return iSize;
}

int16_t GetSelectSiz(const char* vcDbType, pf::FileSnapshot* pFiles)
{
    CLI_CALLED(kMod, "GetSelectSiz");
    return ReadLimit(vcDbType, "SelectSize", kSelectDefault, pFiles);
}

void ORASetDbcOpt(DbcInfo* pOraDbc, const char* vcDbType, pf::FileSnapshot* pFiles)
{
    CLI_CALLED(kMod, "ORASetDbcOpt");
    CLI_TRACE_S(kMod, "vcDbType", vcDbType);
    uint32_t dw = 0;
    if (pOraDbc != nullptr && QueryDword(RegKey(KindOf(vcDbType)), "NUMBER_2_DOUBLE", &dw, pFiles) && dw != 0)
        pOraDbc->fOpt |= ORA_OPT_NUMBER_DOUBLE;
}

// The other connection's record is read, and this one's written, under the tables lock:
// the other may be connecting or disconnecting meanwhile, outside the library's lock.
// The files are read without it.
void ORASetLimits(CLIDbc* pDbc, DbcInfo* pOraDbc)
{
    if (pOraDbc == nullptr) return;
    SQLPENV pWrkEnv = pDbc->parent;
    bool fFound = false;
    int16_t cDimMax = 0, cPrmMax = 0;
    uint32_t fNumber = 0;
    int16_t cCnt = 0;
    {
        pf::Lock lock(ORATablesLock());
        if (pWrkEnv != nullptr && pWrkEnv->pChldLst != nullptr) {
            for (; cCnt < pWrkEnv->cChld; ++cCnt) {
                CLIDbc* p = pWrkEnv->pChldLst[cCnt];
                if (cCnt == pDbc->id || p == nullptr || p == pDbc || p->dbcinfo == nullptr ||
                    p->dbmsid != pDbc->dbmsid)
                    continue;
                auto* pFound = static_cast<DbcInfo*>(p->dbcinfo);
                cDimMax = pFound->cDimMax;
                cPrmMax = pFound->cPrmMax;
                // Its thread may be setting an option of its own meanwhile (SetFlag).
                fNumber = std::atomic_ref<uint32_t>(pFound->fOpt).load(std::memory_order_relaxed) &
                          ORA_OPT_NUMBER_DOUBLE;
                fFound = true;
                break;
            }
            CLI_TRACE_L(kMod, "pWrkEnv->cChld", pWrkEnv->cChld);
        }
    }
    CLI_TRACE_L(kMod, "cCnt", cCnt);
    if (!fFound) {
        const char* vcDbType = "";
        if (pWrkEnv != nullptr && pDbc->dbmsid >= 0 && pDbc->dbmsid < CLI_MAX_DBMS)
            vcDbType = pWrkEnv->pDbInfo[pDbc->dbmsid].vcDbName;
        CLI_TRACE_S(kMod, "vcDbType", vcDbType);
        // Three settings from the same registry and INI files: each file is read once.
        pf::FileSnapshot files;
        cDimMax = GetSelectSiz(vcDbType, &files);
        cPrmMax = GetParamSiz(vcDbType, &files);
        DbcInfo vOpt{};
        ORASetDbcOpt(&vOpt, vcDbType, &files);
        fNumber = vOpt.fOpt & ORA_OPT_NUMBER_DOUBLE;
        if (cDimMax < 0) cDimMax = 1;
    }
    {
        pf::Lock lock(ORATablesLock());
        pOraDbc->cDimMax = cDimMax;
        pOraDbc->cPrmMax = cPrmMax;
        std::atomic_ref<uint32_t>(pOraDbc->fOpt).fetch_or(fNumber, std::memory_order_relaxed);
    }
    CLI_TRACE_L(kMod, "pOraDbc->cDimMax", cDimMax);
    CLI_TRACE_L(kMod, "pOraDbc->cPrmMax", cPrmMax);
}

int16_t ORASetCurId(CLIStmtRec* pStmt)
{
    CLI_CALLED(kMod, "ORASetCurId");
    CLI_TRACE_P(kMod, "pStmt", pStmt);
    DbcInfo* pOraDbc = ConnOf(pStmt);
    if (pOraDbc == nullptr || ORAStmtOf(pStmt) == nullptr) return -1;
    ORAStmt* pOra = ORAStmtOf(pStmt);
    if (pOra->iCurId != -1 && pOraDbc->fCurMap[Slot(pOra->iCurId)] == ORA_CUR_USED) {
        CLI_TRACE_L(kMod, "iCurId", pOra->iCurId);
        return pOra->iCurId;
    }
    for (size_t i = 0, n = static_cast<size_t>(ORAGetProfile()->cCurSlots); i < n; ++i) {
        if (pOraDbc->fCurMap[i] == ORA_CUR_FREE) {
            pOraDbc->fCurMap[i] = ORA_CUR_USED;
            pOra->iCurId = static_cast<int16_t>(i);
            CLI_TRACE_L(kMod, "pORAStmt->iCurId", pOra->iCurId);
            return pOra->iCurId;
        }
    }
    return -1;
}

void ORAResetCurId(CLIStmtRec* pStmt)
{
    CLI_CALLED(kMod, "ORAResetCurId");
    CLI_TRACE_P(kMod, "pStmt", pStmt);
    if (pStmt == nullptr || ORAStmtOf(pStmt) == nullptr) return;
    ORAStmt* pOra = ORAStmtOf(pStmt);
    CLI_TRACE_L(kMod, "iCurId", pOra->iCurId);
    if (pOra->iCurId == -1) return;
    if (DbcInfo* pOraDbc = ConnOf(pStmt)) pOraDbc->fCurMap[Slot(pOra->iCurId)] = ORA_CUR_FREE;
    pOra->iCurId = -1;
}

int16_t ORAGetCurId(CLIStmtRec* pStmt)
{
    return ORACurIdOf(pStmt);
}

int16_t ORACntHostParam(const char* vcSqlStr, int32_t cbSqlStr)
{
    CLI_CALLED(kMod, "ORACntHostParam");
    if (fTraceOn) {
        CLI_TRACE_S(kMod, "vcSqlStr", TraceSql(vcSqlStr, cbSqlStr).c_str());
        CLI_TRACE_L(kMod, "cbSqlStr", cbSqlStr);
    }
    int32_t cParam = WalkMarkers(vcSqlStr, cbSqlStr, [](const char*, size_t, bool, int32_t) {});
    // Past 32767 the count stays negative in 16 bits (a plain cut would wrap back to
    // small positive counts at 65536).
    if (cParam > INT16_MAX) cParam = INT16_MIN;
    CLI_TRACE_L(kMod, "cParam", cParam);
    return static_cast<int16_t>(cParam);
}

void ORAConvertHostParam(char* vcOut, const char* vcSqlStr, int32_t cbSqlStr)
{
    CLI_CALLED(kMod, "ORAConvertHostParam");
    if (fTraceOn) {
        CLI_TRACE_S(kMod, "vcSqlStr", TraceSql(vcSqlStr, cbSqlStr).c_str());
        CLI_TRACE_L(kMod, "cbSqlStr", cbSqlStr);
    }
    if (vcOut == nullptr) return;
    char* q = vcOut;
    WalkMarkers(vcSqlStr, cbSqlStr, [&q](const char* p, size_t cb, bool fMarker, int32_t n) {
        if (fMarker) {
            q += std::sprintf(q, ":%c%d", static_cast<char>('A' + n / 1000), static_cast<int>(n % 1000));
        } else {
            std::memcpy(q, p, cb);
            q += cb;
        }
    });
    *q = '\0';
}

}  // extern "C"
