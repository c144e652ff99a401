// The single-thread engine: every connection runs in the run time's one default
// context, named connections by their AT name, and the engine logs on, off and
// commits by itself. The statements are the fragments' (incl_*.cpp), as for every
// engine; what is its own is this table, its trace texts and the default context's
// one-call-at-a-time mode.
#include "incl_frm.h"

#include <iterator>

namespace {

// No context of its own: every statement goes to the default one.
sql_context DefaultContext(CLIDbc* pDbc)
{
    ORASetContext(pDbc, nullptr);
    return nullptr;
}

// Calls into this engine never overlap, so a session that would wait for another
// session's write lock in the default context would wait for itself: it answers at
// once, whichever thread calls.
void OneCallAtATime()
{
    g_oraRtCalls.context_one_call(nullptr, 1);
}

}  // namespace

extern "C" const OraEngine kEngineSingleThread = {
    .vcName = "clios",
    .fContexts = false,
    .fSlotNames = false,
    .fLoginLines = true,
    .fConnectionStmts = false,
    .pfnContext = DefaultContext,
    .pfnCurId = ORASetCurId,
    .pfnResetCur = ORAResetCurId,
    .pfnStmtContext = nullptr,
    .pfnCloseIdle = nullptr,
    .pfnSessionOf = ORAOwnSession,
    .pfnAttach = OneCallAtATime,
    .pfnDetach = nullptr,
    .pfnErrorTexts = nullptr,
    .pCalls = &g_oraEngineCalls,
};

// Slot statements are named by patterns: XX and YY are printed as they stand. The
// builds differ only in the connect's identification text.
#define ORA_TEXT_SINGLE_THREAD(vcConnect) {                                                          \
    /* ORA_TXT_SCC_CONNECT */ {vcConnect, nullptr}, \
    /* ORA_TXT_SCC_CONNECT_END */ {"@(#) incl_ce 01/09/24", nullptr}, \
    /* ORA_TXT_SCC_SESSION_END */ {"@(#) incl_re 01/09/24", nullptr}, \
    /* ORA_TXT_SCC_DISCONNECT */ {nullptr, nullptr}, \
    /* ORA_TXT_SCC_RELEASE */ {"@(#) incl_ce 01/09/24", nullptr}, \
    /* ORA_TXT_SCC_PREPARE */ {"@(#) incl_pre 02/12/12", nullptr}, \
    /* ORA_TXT_SCC_EXECUTE */ {"@(#) incl_exe 02/12/12", nullptr}, \
    /* ORA_TXT_SCC_AUTOCOMMIT */ {"@(#) incl_com 01/09/24", nullptr}, \
    /* ORA_TXT_SCC_OPEN */ {"@(#) incl_ope 02/12/12", nullptr}, \
    /* ORA_TXT_SCC_DESCRIBE */ {"@(#) incl_des 02/12/12", nullptr}, \
    /* ORA_TXT_SCC_FETCH */ {"@(#) incl_fet 02/12/12", nullptr}, \
    /* ORA_TXT_SCC_CLOSE */ {"@(#) incl_clo 02/12/12", nullptr}, \
    /* ORA_TXT_SCC_COMMIT */ {"@(#) incl_cw 01/09/24", nullptr}, \
    /* ORA_TXT_SCC_ROLLBACK */ {"@(#) incl_rw 01/09/24", nullptr}, \
    /* ORA_TXT_SCC_POOL */ {"@(#) incl_cw 01/09/24", nullptr}, \
    /* ORA_TXT_DECLARE_ST */ \
    {"*** EXEC SQL DECLARE st0YY STATEMENT; ***", "*** EXEC SQL DECLARE stXXYY STATEMENT; ***"}, \
    /* ORA_TXT_DECLARE_CUR */ \
    {"*** EXEC SQL DECLARE cur0YY CURSOR FOR st0YY; ***", "*** EXEC SQL DECLARE curYYYY CURSOR FOR stXXYY; ***"}, \
    /* ORA_TXT_PREPARE */ \
    {"*** EXEC SQL PREPARE st0YY FROM :sqlstr; ***", "*** EXEC SQL PREPARE stXXYY FROM :sqlstr; ***"}, \
    /* ORA_TXT_EXECUTE */ \
    {"*** EXEC SQL FOR :cExeSiz EXECUTE st0YY; ***", "*** EXEC SQL FOR :cExeSiz EXECUTE stXXYY; ***"}, \
    /* ORA_TXT_EXECUTE_DESC */ \
    {"*** EXEC SQL FOR :cExeSiz EXECUTE st0YY USING DESCRIPTOR bdp; ***", \
     "*** EXEC SQL FOR :cExeSiz EXECUTE stXXYY USING DESCRIPTOR bdp; ***"}, \
    /* ORA_TXT_OPEN */ {"*** EXEC SQL OPEN cur0YY; ***", "*** EXEC SQL OPEN curXXYY; ***"}, \
    /* ORA_TXT_OPEN_DESC */ \
    {"*** EXEC SQL OPEN cur0YY USING DESCRIPTOR bdp; ***", "*** EXEC SQL OPEN curYYYY USING DESCRIPTOR bdp; ***"}, \
    /* ORA_TXT_DESCRIBE */ \
    {"*** EXEC SQL DESCRIBE SELECT LIST FOR st0YY INTO sdp; ***", \
     "*** EXEC SQL DESCRIBE SELECT LIST FOR stXXYY INTO sdp; ***"}, \
    /* ORA_TXT_FETCH */ \
    {"*** EXEC SQL FOR :cSelSiz FETCH cur0YY USING DESCRIPTOR sdp; ***", \
     "*** EXEC SQL FOR :cSelSiz FETCH curXXYY USING DESCRIPTOR sdp; ***"}, \
    /* ORA_TXT_CLOSE */ {"*** EXEC SQL CLOSE cur0YY; ***", "*** EXEC SQL CLOSE curXXYY; ***"}, \
    /* ORA_TXT_AUTH_LINE */ {"vcAuth", nullptr}, \
    }

extern "C" const OraTextRow kTextSingleThread[] = ORA_TEXT_SINGLE_THREAD("@(#) cliora 03/07/02");
extern "C" const OraTextRow kTextSingleThread81[] = ORA_TEXT_SINGLE_THREAD("@(#) cliora 03/05/20");
static_assert(std::size(kTextSingleThread81) == ORA_TXT_COUNT, "one row per text id");
static_assert(std::size(kTextSingleThread) == ORA_TXT_COUNT, "one row per text id");
