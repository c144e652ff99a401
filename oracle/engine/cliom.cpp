// The multi-thread engine: each connection has its own run-time context, its cursor
// slots come from the connection's slot map, and it logs on, off and commits by
// itself. The statements themselves are the fragments' (incl_*.cpp); another engine
// is another table beside this one, named by its builds' profiles.
#include "incl_frm.h"

#include <iterator>

extern "C" const OraEngine kEngineMultiThread = {
    .vcName = "cliom",
    .fContexts = true,
    .fSlotNames = true,
    .fLoginLines = false,
    .fConnectionStmts = false,
    .pfnContext = ORAGetContext,
    .pfnCurId = ORASetCurId,
    .pfnResetCur = ORAResetCurId,
    .pfnStmtContext = nullptr,
    .pfnCloseIdle = nullptr,
    .pfnSessionOf = ORAOwnSession,
    .pfnAttach = nullptr,
    .pfnDetach = nullptr,
    .pfnErrorTexts = nullptr,
    .pCalls = &g_oraEngineCalls,
};

// Each fragment names itself; slot statements are numbered by family and slot.
extern "C" const OraTextRow kTextMultiThread[] = {
    /* ORA_TXT_SCC_CONNECT */ {"@(#)incl_con.cpp 1.1", nullptr},
    /* ORA_TXT_SCC_CONNECT_END */ {nullptr, nullptr},
    /* ORA_TXT_SCC_SESSION_END */ {nullptr, nullptr},
    /* ORA_TXT_SCC_DISCONNECT */ {"@(#)incl_con.cpp 1.1", nullptr},
    /* ORA_TXT_SCC_RELEASE */ {nullptr, nullptr},
    /* ORA_TXT_SCC_PREPARE */ {"@(#)incl_pre.cpp 1.1", nullptr},
    /* ORA_TXT_SCC_EXECUTE */ {"@(#)incl_exe.cpp 1.1", nullptr},
    /* ORA_TXT_SCC_AUTOCOMMIT */ {"@(#)incl_exe.cpp 1.1", nullptr},
    /* ORA_TXT_SCC_OPEN */ {"@(#)incl_ope.cpp 1.1", nullptr},
    /* ORA_TXT_SCC_DESCRIBE */ {"@(#)incl_des.cpp 1.1", nullptr},
    /* ORA_TXT_SCC_FETCH */ {"@(#)incl_fet.cpp 1.1", nullptr},
    /* ORA_TXT_SCC_CLOSE */ {"@(#)incl_clo.cpp 1.1", nullptr},
    /* ORA_TXT_SCC_COMMIT */ {"@(#)incl_com.cpp 1.1", nullptr},
    /* ORA_TXT_SCC_ROLLBACK */ {"@(#)incl_com.cpp 1.1", nullptr},
    /* ORA_TXT_SCC_POOL */ {"@(#)incl_con.cpp 1.1", nullptr},
    /* ORA_TXT_DECLARE_ST */ {"*** EXEC SQL DECLARE st%c%02d STATEMENT; ***", nullptr},
    /* ORA_TXT_DECLARE_CUR */
    {"*** EXEC SQL DECLARE cur%c%02d CURSOR FOR st%c%02d; ***", "*** EXEC SQL DECLARE cur00%c%02d CURSOR FOR st%c%02d; ***"},
    /* ORA_TXT_PREPARE */ {"*** EXEC SQL PREPARE st%c%02d FROM :sqlstr; ***", nullptr},
    /* ORA_TXT_EXECUTE */ {"*** EXEC SQL FOR :cExeSiz EXECUTE st%c%02d; ***", nullptr},
    /* ORA_TXT_EXECUTE_DESC */ {"*** EXEC SQL FOR :cExeSiz EXECUTE st%c%02d USING DESCRIPTOR bdp; ***", nullptr},
    /* ORA_TXT_OPEN */ {"*** EXEC SQL OPEN cur%c%02d; ***", nullptr},
    /* ORA_TXT_OPEN_DESC */ {"*** EXEC SQL OPEN cur%c%02d USING DESCRIPTOR bdp; ***", nullptr},
    /* ORA_TXT_DESCRIBE */ {"*** EXEC SQL DESCRIBE SELECT LIST FOR st%c%02d INTO sdp; ***", nullptr},
    /* ORA_TXT_FETCH */ {"*** EXEC SQL FOR :cSelSiz FETCH cur%c%02d USING DESCRIPTOR sdp; ***", nullptr},
    /* ORA_TXT_CLOSE */ {"*** EXEC SQL CLOSE cur%c%02d; ***", nullptr},
    /* ORA_TXT_AUTH_LINE */ {nullptr, nullptr},
};
static_assert(std::size(kTextMultiThread) == ORA_TXT_COUNT, "one row per text id");
