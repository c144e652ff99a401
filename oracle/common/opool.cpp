// Connection pooling: sessions of entries with a "pooling" line are kept open after
// disconnect and handed to later connections of the same connect string, user and
// password. A pool keeps no password: beside each session it keeps an HMAC-SHA256 of
// the password under a key drawn once per process, compared in constant time.
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "clilog.h"
#include "oraengine.h"
#include "pf.h"

static const char kMod[] = "ocommon";

namespace {

constexpr size_t kAuthLen = 32;  // SHA-256
constexpr int kPoolPosMax = 31999;

struct PoolPlace {
    DbcInfo* pOraDbc;             // null: the place is empty
    uint8_t abAuth[kAuthLen];     // keyed hash of the password the session logged on with
};

// One block: the place count, then the places.
struct alignas(PoolPlace) ConnectionPool {
    int16_t cPlace;
};

PoolPlace* Places(ConnectionPool* p) { return reinterpret_cast<PoolPlace*>(p + 1); }

uint8_t g_abKey[32];
bool g_fKey = false;

// The keyed hash of the password as the connection record holds it. False when no key
// can be drawn: then nothing is pooled or matched.
bool AuthDigest(const CLIDbc* pDbc, uint8_t* pOut)
{
    if (!g_fKey) {
        if (RAND_bytes(g_abKey, sizeof g_abKey) != 1) return false;
        g_fKey = true;
    }
    unsigned int cb = 0;
    const size_t cbAuth = strnlen(pDbc->passwd, sizeof pDbc->passwd);
    return HMAC(EVP_sha256(), g_abKey, sizeof g_abKey, reinterpret_cast<const unsigned char*>(pDbc->passwd),
                cbAuth, pOut, &cb) != nullptr &&
           cb == kAuthLen;
}

void FreeTexts(DbcInfo* p)
{
    for (char** pp : {&p->vcServer, &p->vcSID, &p->vcConStr, &p->vcXAMng}) {
        CLIFreeMemory(*pp);
        *pp = nullptr;
    }
}

void TraceMove(const char* vcWhat, int16_t iPool, int16_t iPlace, const char* vcRec, const DbcInfo* p)
{
    if (!fTraceOn) return;
    CLI_TRACE(kMod, vcWhat);
    CLI_TRACE_L(kMod, "poolTblID", iPool);
    CLI_TRACE_L(kMod, "poolCnt", iPlace);
    const std::string rec(vcRec);
    CLIWriteTrace("| %s:%06d | %s=%ldL", kMod, __LINE__, (rec + "->iConId").c_str(), static_cast<long>(p->iConId));
    CLIWriteTrace("| %s:%06d | %s=%s", kMod, __LINE__, (rec + "->dbname").c_str(), cli::TraceText(p->dbname));
    CLIWriteTrace("| %s:%06d | %s=%s", kMod, __LINE__, (rec + "->vcConStr").c_str(), cli::TraceText(p->vcConStr));
    CLIWriteTrace("| %s:%06d | %s=%ldL", kMod, __LINE__, (rec + "->poolingMax").c_str(),
                  static_cast<long>(p->poolingMax));
}

void ReportPool(const char* fmt, const char* vcKey, int iMax)
{
    if (!fEventLogOn) return;
    std::string text(std::strlen(fmt) + std::strlen(vcKey) + 16, '\0');
    int n = std::snprintf(text.data(), text.size(), fmt, vcKey, iMax);
    if (n < 0) return;
    text.resize(static_cast<size_t>(n) < text.size() ? static_cast<size_t>(n) : text.size() - 1);
    CLIReportEvent(text.c_str());
}

int16_t FindPool(const char* vcKey)
{
    if (pPoolList == nullptr) return CLI_LIST_NOT_FOUND;
    return CLI_ListFindData(pPoolList, static_cast<int32_t>(std::strlen(vcKey)), vcKey);
}

// The pool of the key, made when there is none; null when it cannot be made (the key is
// still the caller's then), else the key is the list's. Under the tables lock.
ConnectionPool* PoolOf(char** pvcKey, int16_t cPlace, int16_t* piPool)
{
    int16_t iPool = FindPool(*pvcKey);
    if (iPool >= 0) {
        // The list keeps its own copy of the key: that one is used from here on.
        CLIFreeMemory(*pvcKey);
        *pvcKey = static_cast<char*>(CLI_ListGetKey(pPoolList, iPool));
        *piPool = iPool;
        return static_cast<ConnectionPool*>(CLI_ListGetData(pPoolList, iPool));
    }
    if (pPoolList == nullptr && (pPoolList = CLI_ListCreate()) == nullptr) return nullptr;
    const size_t cb = sizeof(ConnectionPool) + sizeof(PoolPlace) * static_cast<size_t>(cPlace);
    auto* pPool = static_cast<ConnectionPool*>(CLIGetMemory(cb));
    if (pPool == nullptr) return nullptr;
    std::memset(pPool, 0, cb);
    pPool->cPlace = cPlace;
    iPool = CLI_ListGetFreeIndex(pPoolList);
    if (iPool < 0 || iPool > kPoolPosMax ||
        CLI_ListSetData(pPoolList, iPool, static_cast<int32_t>(std::strlen(*pvcKey)), *pvcKey, pPool) == nullptr) {
        CLIFreeMemory(pPool);
        return nullptr;
    }
    // The list took the key over.
    *piPool = iPool;
    ReportPool("[%s] connection pool create. max(%d)", *pvcKey, pPool->cPlace);
    return pPool;
}

int16_t FreePlace(ConnectionPool* pPool)
{
    PoolPlace* pPlace = Places(pPool);
    for (int16_t i = 0; i < pPool->cPlace; ++i)
        if (pPlace[i].pOraDbc == nullptr) return i;
    return -1;
}

}  // namespace

extern "C" {

char* makeConnectionPoolingKey(CLIDbc* pDbc, DbcInfo* pOraDbc)
{
    CLI_CALLED(kMod, "makeConnectionPoolingKey");
    if (pDbc == nullptr || pOraDbc == nullptr || pOraDbc->vcConStr == nullptr) return nullptr;
    const size_t cbCon = std::strlen(pOraDbc->vcConStr);
    const size_t cbUser = strnlen(pDbc->usrname, sizeof pDbc->usrname);
    auto* vcKey = static_cast<char*>(CLIGetMemory(cbCon + cbUser + 4));
    if (vcKey == nullptr) return nullptr;
    std::memset(vcKey, 0, cbCon + cbUser + 4);
    std::memcpy(vcKey, pOraDbc->vcConStr, cbCon);
    vcKey[cbCon] = '@';
    std::memcpy(vcKey + cbCon + 1, pDbc->usrname, cbUser);
    pf::CharUpper(vcKey, pf::LocaleCodeSet());
    CLI_TRACE_S(kMod, "poolKey", vcKey);
    return vcKey;
}

DbcInfo* getConnectionPooling(CLIDbc* pDbc, DbcInfo* pOraDbc)
{
    CLI_CALLED(kMod, "getConnectionPooling");
    char* vcKey = makeConnectionPoolingKey(pDbc, pOraDbc);
    if (vcKey == nullptr) return nullptr;
    const int16_t iPool = FindPool(vcKey);
    CLIFreeMemory(vcKey);
    if (iPool < 0) return nullptr;
    auto* pPool = static_cast<ConnectionPool*>(CLI_ListGetData(pPoolList, iPool));
    uint8_t abAuth[kAuthLen];
    if (pPool == nullptr || !AuthDigest(pDbc, abAuth)) return nullptr;

    DbcInfo* pResult = nullptr;
    PoolPlace* pPlace = Places(pPool);
    for (int16_t i = 0; i < pPool->cPlace; ++i) {
        if (pPlace[i].pOraDbc == nullptr || CRYPTO_memcmp(pPlace[i].abAuth, abAuth, kAuthLen) != 0) continue;
        pResult = pPlace[i].pOraDbc;
        pPlace[i].pOraDbc = nullptr;
        OPENSSL_cleanse(pPlace[i].abAuth, kAuthLen);
        TraceMove("***** connection pooling ( OUT ) *****", iPool, i, "result", pResult);
        break;
    }
    OPENSSL_cleanse(abAuth, kAuthLen);
    return pResult;
}

// The transaction is ended outside the tables lock (it reaches the database); the
// place is looked for again afterwards, since another disconnect may have taken it.
void setConnectionPooling(CLIDbc* pDbc, DbcInfo* pOraDbc, ORAPoolEndTran pfnEndTran)
{
    CLI_CALLED(kMod, "setConnectionPooling");
    if (pOraDbc == nullptr) return;
    pf::Lock lock(ORATablesLock());
    pOraDbc->fOpt &= ~ORA_OPT_POOLED;
    char* vcKey = makeConnectionPoolingKey(pDbc, pOraDbc);
    if (vcKey == nullptr) return;
    int16_t iPool = -1;
    ConnectionPool* pPool = PoolOf(&vcKey, pOraDbc->poolingMax > 0 ? pOraDbc->poolingMax : 0, &iPool);
    if (pPool == nullptr) {
        CLIFreeMemory(vcKey);
        return;
    }
    // vcKey is the list's own now, and pools live until detach.
    int16_t i = FreePlace(pPool);
    if (i >= 0) {
        // The next holder must not inherit this one's open work.
        pf::LeaveCriticalSection(ORATablesLock());
        const bool fEnded = pfnEndTran != nullptr && pfnEndTran(pDbc, pOraDbc) == 0;
        pf::EnterCriticalSection(ORATablesLock());
        if (!fEnded) {
            CLI_TRACE(kMod, "transaction not ended: not pooled");
            return;
        }
        i = FreePlace(pPool);
    }
    if (i < 0) {
        ReportPool("[%s] connection pool overflow!!! max(%d)", vcKey, pPool->cPlace);
        return;
    }
    PoolPlace* pPlace = Places(pPool) + i;
    if (!AuthDigest(pDbc, pPlace->abAuth)) return;
    pPlace->pOraDbc = pOraDbc;
    pOraDbc->fOpt |= ORA_OPT_POOLED;
    pDbc->dbcinfo = nullptr;
    TraceMove("***** connection pooling ( IN ) *****", iPool, i, "pOraDbc", pOraDbc);
}

DbcInfo* ORATakeIdlePooled()
{
    CLI_CALLED(kMod, "ORATakeIdlePooled");
    if (pPoolList == nullptr) return nullptr;
    for (int16_t iPool = 0; iPool <= kPoolPosMax; ++iPool) {
        auto* pPool = static_cast<ConnectionPool*>(CLI_ListGetData(pPoolList, iPool));
        if (pPool == nullptr) {
            // Pools are never removed before detach: the first gap ends them.
            if (CLI_ListGetKey(pPoolList, iPool) == nullptr) break;
            continue;
        }
        PoolPlace* pPlace = Places(pPool);
        for (int16_t i = 0; i < pPool->cPlace; ++i) {
            DbcInfo* p = pPlace[i].pOraDbc;
            if (p == nullptr) continue;
            pPlace[i].pOraDbc = nullptr;
            OPENSSL_cleanse(pPlace[i].abAuth, kAuthLen);
            p->fOpt &= ~ORA_OPT_POOLED;
            TraceMove("***** connection pooling ( OUT-IDLE ) *****", iPool, i, "dbcinf", p);
            return p;
        }
    }
    return nullptr;
}

void TermConnectionPooling()
{
    CLI_CALLED(kMod, "TermConnectionPooling");
    if (pPoolList != nullptr) {
        for (int16_t iPool = 0; iPool <= kPoolPosMax; ++iPool) {
            auto* pPool = static_cast<ConnectionPool*>(CLI_ListGetData(pPoolList, iPool));
            if (pPool == nullptr) break;
            PoolPlace* pPlace = Places(pPool);
            for (int16_t i = 0; i < pPool->cPlace; ++i) {
                DbcInfo* p = pPlace[i].pOraDbc;
                if (p == nullptr) continue;
                pPlace[i].pOraDbc = nullptr;
                TraceMove("***** connection pooling ( OUT-TERM ) *****", iPool, i, "dbcinf", p);
                ORAEngineCalls()->pfnFreeContext(p);
                FreeTexts(p);
                if (CLI_ListGetData(pDbcInfoList, p->iConId) == p) CLI_ListRemoveData(pDbcInfoList, p->iConId);
            }
            OPENSSL_cleanse(pPlace, sizeof(PoolPlace) * static_cast<size_t>(pPool->cPlace));
            CLI_ListRemoveData(pPoolList, iPool);
        }
    }
    OPENSSL_cleanse(g_abKey, sizeof g_abKey);
    g_fKey = false;
}

}  // extern "C"
