// Statement records of the drivers: allocation of a zeroed record and its place in the
// connection's statement table.
#include "clistmt.h"

#include <cstring>

#include "clidiag.h"

namespace {

constexpr int16_t kStmtGrowth = 8;

}  // namespace

extern "C" {

// The index is only found, not reserved: its entry stays null until the caller stores a record
// there, so a second call before that gives the same index.
int16_t CLIGetStmtIndex(CLIDbc* pDbc)
{
    const int16_t cOld = pDbc->cStmt;
    if (cOld < 0 || (cOld > 0 && pDbc->pStmtLst == nullptr)) return -1;
    for (int16_t i = 0; i < cOld; ++i)
        if (pDbc->pStmtLst[i] == nullptr) return i;
    if (cOld >= CLI_MAX_CHILD) return -1;

    // Capped before adding, so the count stays within int16_t: 32752 grows to 32760, and 32760 to
    // 32767 rather than 32768.
    const int16_t cNew = cOld > CLI_MAX_CHILD - kStmtGrowth ? CLI_MAX_CHILD
                                                           : static_cast<int16_t>(cOld + kStmtGrowth);
    // One pointer per entry: the handles are pointer-sized.
    auto** pNew = static_cast<CLIStmt**>(CLIGetMemory(static_cast<size_t>(cNew) * sizeof(CLIStmt*)));
    if (pNew == nullptr) return -1;
    std::memset(pNew, 0, static_cast<size_t>(cNew) * sizeof(CLIStmt*));
    if (cOld > 0) std::memcpy(pNew, pDbc->pStmtLst, static_cast<size_t>(cOld) * sizeof(CLIStmt*));
    // The old table goes only after its pointers are copied; a failed allocation above leaves
    // table and count as they were.
    CLIFreeMemory(pDbc->pStmtLst);
    pDbc->pStmtLst = pNew;
    pDbc->cStmt = cNew;
    // The first added entry, null from the memset: growing from 8 to 16 answers 8.
    return cOld;
}

int CLINewStmt(CLIDbc* pDbc, SQLHSTMT* phstmt)
{
    const int16_t iStmt = CLIGetStmtIndex(pDbc);
    if (iStmt < 0) {
        CLISetErrorMsg(pDbc, cli::ERR_NO_MEMORY, nullptr);
        return -1;
    }
    auto* pStmt = static_cast<CLIStmtRec*>(CLIGetMemory(sizeof(CLIStmtRec)));
    // The entry found is still null here, so a later call can use it.
    if (pStmt == nullptr) {
        CLISetErrorMsg(pDbc, cli::ERR_NO_MEMORY, nullptr);
        return -1;
    }
    std::memset(pStmt, 0, sizeof *pStmt);
    pStmt->state = CLI_STMT_ALLOCATED;
    pStmt->kind = CLI_KIND_ORDINARY;
    pStmt->curstate = CLI_CUR_CLOSED;
    pStmt->parent = pDbc;
    pStmt->iStmt = iStmt;
    pDbc->pStmtLst[iStmt] = pStmt;
    *phstmt = pStmt;
    return 0;
}

}  // extern "C"
