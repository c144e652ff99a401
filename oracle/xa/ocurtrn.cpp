// Cursor slots per global transaction: every statement of an XA connection takes its
// cursor id from its transaction's 48-slot map, so that two statements of one
// transaction never share an id whichever connection they come through. One table
// per process under one lock; the transaction name is read outside it, by the
// provider the build's profile names (ots.cpp or tux.cpp), and handed to
// ORATakeTrnCur.
#include "oraxa.h"

#include <cstring>
#include <mutex>

#include "clilog.h"

static const char kMod[] = "ocommon";

listClass* CurByTrnHandle = nullptr;

extern "C" const char DefaultTransName[65] = "Brindlemoorvale6789012345678901234567890123456789012345678901234";
static_assert(sizeof DefaultTransName == 65, "64 characters and the terminator");

namespace {

// Guards the table, its maps, and iTrnId and iCurId of the XA statements. Lives as
// long as the process: a detach leaves it in place.
std::mutex g_mxTable;

TrnCurMap* MapAt(int16_t iTrnId)
{
    return static_cast<TrnCurMap*>(CLI_ListGetData(CurByTrnHandle, iTrnId));
}

}  // namespace

extern "C" {

void ORAInitCurByTrnHandle()
{
    CLI_TRACE(kMod, "----- ORAInitCurByTrnHandle start.");
    CurByTrnHandle = nullptr;
    CLI_TRACE(kMod, "----- ORAInitCurByTrnHandle end.");
}

void ORATermCurByTrnHandle()
{
    CLI_TRACE(kMod, "----- ORATermCurByTrnHandle start.");
    // Entries still held go with their nodes.
    for (listClass* p = CurByTrnHandle; p != nullptr; p = p->pNext) {
        CLIFreeMemory(p->pKey);
        CLIFreeMemory(p->pValue);
    }
    CLI_ListFree(CurByTrnHandle);
    CurByTrnHandle = nullptr;
    CLI_TRACE(kMod, "----- ORATermCurByTrnHandle end.");
}

int16_t ORAAssignTrnCur(CLIStmtRec* pStmt, const char* pName, int32_t cbName)
{
    if (pStmt == nullptr || ORAStmtOf(pStmt) == nullptr || cbName < 0 || (pName == nullptr && cbName > 0))
        return ORA_TRN_NO_ENTRY;
    ORAStmt* pOra = ORAStmtOf(pStmt);
    if (CurByTrnHandle == nullptr) {
        CurByTrnHandle = CLI_ListCreate();
        if (CurByTrnHandle == nullptr) return ORA_TRN_NO_MEMORY;
    }
    if (pOra->iCurId != -1) ORAReleaseTrnCur(pStmt);

    int16_t iTrnId = CLI_ListFindData(CurByTrnHandle, cbName, pName);
    CLI_TRACE_L(kMod, "iTrnId", iTrnId);
    if (iTrnId < 0) {
        iTrnId = CLI_ListGetFreeIndex(CurByTrnHandle);
        CLI_TRACE_L(kMod, "iTrnId", iTrnId);
        if (iTrnId < 0) return ORA_TRN_NO_ENTRY;
        // An empty name still needs a key block: a node without one is free.
        auto* pKey = static_cast<char*>(CLIGetMemory(cbName > 0 ? static_cast<size_t>(cbName) : 1));
        auto* pMap = static_cast<TrnCurMap*>(CLIGetMemory(sizeof(TrnCurMap)));
        bool fStored = false;
        if (pKey != nullptr && pMap != nullptr) {
            if (cbName > 0) std::memcpy(pKey, pName, static_cast<size_t>(cbName));
            std::memset(pMap->fCur, ORA_CUR_FREE, sizeof pMap->fCur);
            fStored = CLI_ListSetData(CurByTrnHandle, iTrnId, cbName, pKey, pMap) != nullptr;
        }
        if (!fStored) {
            CLIFreeMemory(pKey);
            CLIFreeMemory(pMap);
            return ORA_TRN_NO_MEMORY;
        }
    }
    TrnCurMap* pMap = MapAt(iTrnId);
    if (pMap == nullptr) return ORA_TRN_NO_ENTRY;
    for (int16_t i = 0; i < ORA_TRN_SLOTS; ++i) {
        if (pMap->fCur[i] != ORA_CUR_FREE) continue;
        pMap->fCur[i] = ORA_CUR_USED;
        pOra->iTrnId = iTrnId;
        pOra->iCurId = i;
        CLI_TRACE_L(kMod, "pORAStmt->iTrnId", iTrnId);
        CLI_TRACE_L(kMod, "pORAStmt->iCurId", i);
        return i;
    }
    return ORA_TRN_FULL;
}

void ORAReleaseTrnCur(CLIStmtRec* pStmt)
{
    if (pStmt == nullptr || ORAStmtOf(pStmt) == nullptr) return;
    ORAStmt* pOra = ORAStmtOf(pStmt);
    const int16_t iTrnId = pOra->iTrnId;
    const int16_t iCurId = pOra->iCurId;
    pOra->iTrnId = -1;
    pOra->iCurId = -1;
    if (CurByTrnHandle == nullptr || iTrnId == -1 || iCurId == -1) return;
    TrnCurMap* pMap = MapAt(iTrnId);
    if (pMap == nullptr || iCurId < 0 || iCurId >= ORA_TRN_SLOTS) return;
    pMap->fCur[iCurId] = ORA_CUR_FREE;
    for (uint8_t f : pMap->fCur)
        if (f == ORA_CUR_USED) return;
    CLI_TRACE(kMod, "Call. CLI_ListRemoveData");
    CLI_TRACE_L(kMod, "iTrnId", iTrnId);
    CLI_ListRemoveData(CurByTrnHandle, iTrnId);
}

int16_t ORASetCurByName(CLIStmtRec* pStmt, ORATrnNameGet pfnGet, ORATrnNameFree pfnFree)
{
    CLI_CALLED(kMod, "ORASetCurByTrn");
    CLI_TRACE_P(kMod, "pStmt", pStmt);
    char* pName = nullptr;
    const int32_t cbName = pfnGet(&pName);
    CLI_TRACE_L(kMod, "TrnsName_sz", cbName);
    const int16_t rc = ORATakeTrnCur(pStmt, pName, cbName);
    if (pName != nullptr && pfnFree != nullptr) pfnFree(pName);
    return rc;
}

int16_t ORASetCurByTrn(CLIStmtRec* pStmt)
{
    const OraTrnNames* pNames = ORAGetProfile()->pTrnNames;
    if (pNames == nullptr) return ORATakeTrnCur(pStmt, DefaultTransName, sizeof DefaultTransName - 1);
    if (pNames->pfnGetOf == nullptr) return ORASetCurByName(pStmt, pNames->pfnGet, pNames->pfnFree);
    // The connection's provider: its name's bytes stay its own, nothing is freed.
    CLI_CALLED(kMod, "ORASetCurByTrn");
    CLI_TRACE_P(kMod, "pStmt", pStmt);
    const auto* pOraDbc = pStmt->parent != nullptr ? static_cast<const DbcInfo*>(pStmt->parent->dbcinfo) : nullptr;
    const char* pName = nullptr;
    const int32_t cbName = pNames->pfnGetOf(pOraDbc != nullptr ? pOraDbc->dbname : "", &pName);
    CLI_TRACE_L(kMod, "TrnsName_sz", cbName);
    return ORATakeTrnCur(pStmt, pName, cbName);
}

int16_t ORATakeTrnCur(CLIStmtRec* pStmt, const char* pName, int32_t cbName)
{
    std::lock_guard<std::mutex> lk(g_mxTable);
    if (pName == nullptr) {
        // No buffer even for the fallback name: the statement gives back what it
        // held, as after every failed assignment.
        ORAReleaseTrnCur(pStmt);
        return ORA_TRN_NO_MEMORY;
    }
    return ORAAssignTrnCur(pStmt, pName, cbName);
}

void ORAResetCurByTrn(CLIStmtRec* pStmt)
{
    CLI_CALLED(kMod, "ORAResetCurByTrn");
    CLI_TRACE_P(kMod, "pStmt", pStmt);
    if (pStmt == nullptr || ORAStmtOf(pStmt) == nullptr) return;
    std::lock_guard<std::mutex> lk(g_mxTable);
    CLI_TRACE_L(kMod, "pORAStmt->iTrnId", ORAStmtOf(pStmt)->iTrnId);
    CLI_TRACE_L(kMod, "pORAStmt->iCurId", ORAStmtOf(pStmt)->iCurId);
    ORAReleaseTrnCur(pStmt);
}

}  // extern "C"
