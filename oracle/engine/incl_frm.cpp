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

// Looks the profile up and keeps it when its engine's steps are plain.
const OraProfile* Profile()
{
    const OraProfile* p = ORAGetProfile();
    if (p->pEngine->pfnContext == ORAGetContext && p->pEngine->pfnStmtContext == nullptr)
        g_pOraPlainProfile.store(p, std::memory_order_relaxed);
    return p;
}

// The frames' road with the trace or an engine's own context steps: out of line, so the
// common road holds no registers for the calls.
[[gnu::noinline]] void EnterFrameAnyWay(OraFrame* f, CLIDbc* pDbc, OraTextId iSccsId, bool fContext)
{
    ora_frame::EnterFrameWith<false>(Profile()->pEngine, f, pDbc, iSccsId, fContext);
}

[[gnu::noinline]] int16_t SelectSlotAnyWay(const OraFrame* f, CLIStmtRec* pStmt, OraTextId iLine)
{
    return ora_frame::SelectSlotWith<false>(Profile(), f, pStmt, iLine);
}

}  // namespace

// The profile never changes (ORAGetProfile answers the same constant every time): kept
// after the first look, the frames' common road makes no call.
std::atomic<const OraProfile*> g_pOraPlainProfile{nullptr};

extern "C" {

void ORAEnterFrame(OraFrame* f, CLIDbc* pDbc, OraTextId iSccsId, bool fContext)
{
    const OraProfile* p = g_pOraPlainProfile.load(std::memory_order_relaxed);
    if (!ora_frame::PlainFrame(p)) return EnterFrameAnyWay(f, pDbc, iSccsId, fContext);
    ora_frame::EnterFrameWith<true>(p->pEngine, f, pDbc, iSccsId, fContext);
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

int16_t ORASelectSlot(const OraFrame* f, CLIStmtRec* pStmt, OraTextId iLine)
{
    const OraProfile* p = g_pOraPlainProfile.load(std::memory_order_relaxed);
    if (!ora_frame::PlainFrame(p)) return SelectSlotAnyWay(f, pStmt, iLine);
    return ora_frame::SelectSlotWith<true>(p, f, pStmt, iLine);
}

int16_t ORAEnterSlotAnyWay(OraFrame* f, CLIStmtRec* pStmt, OraTextId iSccsId, OraTextId iLine)
{
    const OraProfile* pProfile = Profile();
    ora_frame::EnterFrameWith<false>(pProfile->pEngine, f, pStmt->parent, iSccsId, true);
    return ora_frame::SelectSlotWith<false>(pProfile, f, pStmt, iLine);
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
