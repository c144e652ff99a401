// The statement frame that every fragment runs its statements in, the trace forms of
// the slot statements, and the few services the fragments share. Linked by every
// engine; what differs between engines comes from its table (ORAGetEngine).
#include "incl_frm.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "clilog.h"
#include "clidiag.h"
#include "oraerr.h"
#include "pf.h"


namespace {

// "PL/SQL compile error occurred", the same text in both languages.
const char kCompileError[] = "PL/SQLコンパイルエラーが発生しました";

std::atomic<bool> g_fExiting{false};
std::once_flag g_watchExit;

// An exit handler registered after the run time's objects were made runs before they
// are destroyed, and before the detach work of the libraries. A dlclose runs the
// detach work first, and this handler (registered for this library) after it.
void EndPoolsAtExit()
{
    TermConnectionPooling();
    g_fExiting = true;
}

DbcInfo* RecordOf(CLIDbc* pDbc)
{
    return pDbc != nullptr ? static_cast<DbcInfo*>(pDbc->dbcinfo) : nullptr;
}

bool SlotDeclaredIn(const OraProfile* p, int16_t iCurId)
{
    return iCurId >= 0 && (iCurId < p->cCurSlots || iCurId < p->cTrnSlots);
}

// The build's profile once a frame has looked it up, when its engine's steps are plain:
// the context step is the record's own context (ORAGetContext) and there is no
// statement-context step. Every statement passes a frame; with the trace off a plain
// one reads the record and the profile and makes no call (ORAEnterSlot's first road).
std::atomic<const OraProfile*> g_pPlain{nullptr};

const OraProfile* Profile()
{
    const OraProfile* p = ORAGetProfile();
    if (p->pEngine->pfnContext == ORAGetContext && p->pEngine->pfnStmtContext == nullptr)
        g_pPlain.store(p, std::memory_order_relaxed);
    return p;
}

// The frame of pDbc with its record pOraDbc, the engine's steps plain or not (fPlain);
// fTrace: the caller's reading of the switch.
template <bool fPlain>
[[gnu::always_inline]] inline void EnterFrameOf(const OraProfile* p, OraFrame* f, CLIDbc* pDbc, DbcInfo* pOraDbc,
                                                OraTextId iSccsId, bool fContext, bool fTrace)
{
    f->pDbc = pDbc;
    f->pOraDbc = pOraDbc;
    f->a_sbiDbId = static_cast<int16_t>(ORADbcIdOf(pOraDbc));
    f->a_sb1PDbName = f->a_sbiDbId >= 0 ? pOraDbc->dbname : nullptr;
    if (!fPlain && fTrace) ORATraceHead(f, iSccsId);
    f->pCtx = !fContext ? nullptr : fPlain ? ORAContextOf(pOraDbc) : p->pEngine->pfnContext(pDbc);
}

// The run time's statement of slot iCurId: where connections may reach one session,
// numbered by connection too, so that one connection's prepare never replaces another's.
inline int RtStmtOf(const OraProfile* p, const OraFrame* f, int16_t iCurId)
{
    return p->pEngine->fConnectionStmts ? f->a_sbiDbId * ORA_MAX_CURSOR_SLOTS + iCurId : iCurId;
}

template <bool fPlain>
[[gnu::always_inline]] inline int SelectSlotIn(const OraProfile* p, const OraFrame* f, CLIStmtRec* pStmt,
                                               OraTextId iLine, bool fTrace)
{
    const bool fConSlots = f->a_sbiDbId >= 0 && f->a_sbiDbId <= p->iMaxConId;
    const int16_t iCurId = fConSlots ? ORACurIdOf(pStmt) : int16_t{-1};
    if (!fPlain && fTrace) ORATraceSlotSql(f, iLine, iCurId);
    if (!fConSlots || !SlotDeclaredIn(p, iCurId)) return -1;
    if (fPlain) return iCurId;
    const auto pfnStmtContext = p->pEngine->pfnStmtContext;
    if (pfnStmtContext != nullptr && !pfnStmtContext(pStmt, iLine)) return ORA_SLOT_REFUSED;
    return RtStmtOf(p, f, iCurId);
}

// The plain profile when the frame needs no call: kept, and the trace off (fTraceOff:
// the caller read it off); null otherwise.
const OraProfile* PlainProfile(bool fTraceOff)
{
    const OraProfile* p = g_pPlain.load(std::memory_order_relaxed);
    return p != nullptr && (fTraceOff || !fTraceOn) ? p : nullptr;
}

}  // namespace

extern "C" {

void ORAEnterFrame(OraFrame* f, CLIDbc* pDbc, OraTextId iSccsId, bool fContext, bool fHead)
{
    if (const OraProfile* p = PlainProfile(false))
        EnterFrameOf<true>(p, f, pDbc, RecordOf(pDbc), iSccsId, fContext, false);
    else
        EnterFrameOf<false>(Profile(), f, pDbc, RecordOf(pDbc), iSccsId, fContext, fHead && fTraceOn);
}

void ORATraceHead(const OraFrame* f, OraTextId iSccsId)
{
    if (!fTraceOn || ORAText(iSccsId) == nullptr) return;
    CLI_TRACE_S(ORAEngMod(), "sccsid", ORAText(iSccsId));
    CLI_TRACE_L(ORAEngMod(), "a_sbiDbId", f->a_sbiDbId);
    CLI_TRACE_S(ORAEngMod(), "a_sb1PDbName", f->a_sb1PDbName);
}

void ORATraceSlotSql(const OraFrame* f, OraTextId iLine, int iCurId)
{
    if (!fTraceOn) return;
    // Any id but 0 takes the named form, a connection without a record (-1) too.
    const char* vcFormat = ORAText(iLine, f->a_sbiDbId == 0 ? 0 : 1);
    if (vcFormat == nullptr) return;
    const char cFamily = f->a_sbiDbId == 0 ? '0' : '1';
    char vcLine[128];
    std::snprintf(vcLine, sizeof vcLine, vcFormat, cFamily, iCurId, cFamily, iCurId);
    CLI_TRACE(ORAEngMod(), vcLine);
}

int ORASelectSlot(const OraFrame* f, CLIStmtRec* pStmt, OraTextId iLine)
{
    if (const OraProfile* p = PlainProfile(false)) return SelectSlotIn<true>(p, f, pStmt, iLine, false);
    return SelectSlotIn<false>(Profile(), f, pStmt, iLine, fTraceOn);
}

int ORAEnterSlot(OraFrame* f, CLIStmtRec* pStmt, OraTextId iSccsId, OraTextId iLine, bool fTraceOff,
                 DbcInfo* pOraDbc)
{
    if (pOraDbc == nullptr) pOraDbc = RecordOf(pStmt->parent);
    if (const OraProfile* p = PlainProfile(fTraceOff)) {
        EnterFrameOf<true>(p, f, pStmt->parent, pOraDbc, iSccsId, true, false);
        return SelectSlotIn<true>(p, f, pStmt, iLine, false);
    }
    const OraProfile* p = Profile();
    const bool fTrace = !fTraceOff && fTraceOn;
    EnterFrameOf<false>(p, f, pStmt->parent, pOraDbc, iSccsId, true, fTrace);
    return SelectSlotIn<false>(p, f, pStmt, iLine, fTrace);
}

bool ORASlotDeclared(int16_t iCurId)
{
    return SlotDeclaredIn(ORAGetProfile(), iCurId);
}

void ORAGiveSlotBack(CLIStmtRec* pStmt)
{
    ORAGetEngine()->pfnResetCur(pStmt);
}

void ORAWatchProcessExit()
{
    try {
        std::call_once(g_watchExit, [] { std::atexit(EndPoolsAtExit); });
    } catch (...) {
    }
}

bool ORAProcessExiting()
{
    return g_fExiting;
}

void ORAClearCa(struct sqlca* ca)
{
    // Copied from zeros rather than set: the compiler makes a few vector stores of it
    // instead of a string instruction with its start-up cost.
    static const unsigned char kZero[sizeof *ca] = {};
    std::memcpy(ca, kZero, sizeof *ca);
}

int ORAEndSlotSql(const OraFrame* pFrame, CLIStmtRec* pStmt, struct sqlca* ca, struct sqlca* pCa)
{
    int rc = 0;
    if (ca->sqlcode < 0) {
        ORASetErrorInfo(pStmt->parent, pStmt, pFrame->a_sbiDbId, ca);
        rc = -1;
    }
    *pCa = *ca;
    return rc;
}

void ORASetCompileWarning(CLIStmtRec* pStmt)
{
    CLISqlCa* ca = &pStmt->sqlca;
    std::memset(&ca->naterr, 0, sizeof ca->naterr);
    std::memcpy(ca->sqlerr, "HYZZZ", 6);
    const std::string text = pf::ToLocale(kCompileError, pf::LocaleCodeSet());
    const size_t n = text.size() < sizeof ca->sqlerrm ? text.size() : sizeof ca->sqlerrm - 1;
    std::memcpy(ca->sqlerrm, text.data(), n);
    ca->sqlerrm[n] = '\0';
}

}  // extern "C"
