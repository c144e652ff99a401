// What the shared modules know of the statement engine a build links. The engine sits
// above them: every call from oracle/common up into it goes through the table the
// build's profile names (ORAGetEngine), never by a name the engine defines.
#pragma once

#include <cstdint>

#include "oracli.h"

struct OraSession;

extern "C" {

// What a slot source answers when it gives no slot.
constexpr int16_t ORA_SLOT_FULL = -1;       // every slot in use
constexpr int16_t ORA_SLOT_NO_MEMORY = -2;
constexpr int16_t ORA_SLOT_NO_ENTRY = -3;   // no table place for the slots' owner
constexpr int16_t ORA_SLOT_REFUSED = -4;    // the statement may not run; its row is already set

// The fragments' entries that the shared modules call. One table for every engine
// (oracle/engine/oracalls.cpp); a test may replace an entry to see or steer the calls
// the shared modules make, and puts it back after.
typedef struct OraEngineCalls {
    // The catalogues' statements (ORATables, ORAColumns): ORAPrepare and ORAExecute.
    SQLRETURN (*pfnPrepare)(CLIStmt* pStmt, SQLCHAR* vcSqlStr, SQLINTEGER cbSqlStr);
    SQLRETURN (*pfnExecute)(CLIStmt* pStmt);
    // Closes the cursor of the statement's slot (ORACloseCur); 0, or -1 with the
    // error on the statement. Changes neither curstate nor state.
    int (*pfnCloseCur)(CLIStmtRec* pStmt);
    // Gives the statement's cursor slot back where the engine took it from
    // (ORAGiveSlotBack: the engine table's pfnResetCur).
    void (*pfnGiveSlotBack)(CLIStmtRec* pStmt);
    // Frees the run-time context of a pooled record, no COMMIT or RELEASE (ORAFreeContext).
    void (*pfnFreeContext)(DbcInfo* pOraDbc);
    // Ends the session of a record taken out of its pool for good, so that its id can
    // be given again (ORAEndPooledSession).
    void (*pfnEndPooledSession)(DbcInfo* pOraDbc);
} OraEngineCalls;

// The few questions on which engines differ. Each engine is one constant table
// (oracle/engine/cliom.cpp, clios.cpp, oracle/xa/clioxa.cpp) over the same fragments.
typedef struct OraEngine {
    const char* vcName;       // trace source of the engine's lines, "cliom"
    bool fContexts;           // a run-time context per connection, the run time's threads switched on
    bool fSlotNames;          // connect traces every slot's statement names, not the patterns once
    bool fLoginLines;         // connect traces its login texts (passwords masked)
    // The run time's statements are numbered by (connection id, slot), not by the slot
    // alone: connections that reach one session (same context, same name) never share one.
    bool fConnectionStmts;
    // The run-time context the statements of a connection run in.
    sql_context (*pfnContext)(CLIDbc* pDbc);
    // The cursor slot a statement prepares in, or an ORA_SLOT_* answer.
    int16_t (*pfnCurId)(CLIStmtRec* pStmt);
    // Gives a statement's cursor slot back.
    void (*pfnResetCur)(CLIStmtRec* pStmt);
    // After the context step of a slot statement: false when the statement may not
    // run in the connection's context (its row set, except for line ORA_TXT_CLOSE,
    // which answers success); null: every statement runs.
    bool (*pfnStmtContext)(CLIStmtRec* pStmt, OraTextId iLine);
    // The close step of a statement released or closed while its cursor is not open;
    // null: nothing runs.
    void (*pfnCloseIdle)(CLIStmtRec* pStmt);
    // The steps that begin and end a connection's session and work
    // (oracle/engine/incl_frm.h): the engine's own, or those of another owner (the
    // transaction manager's, oracle/xa).
    const struct OraSession* (*pfnSessionOf)(const DbcInfo* pOraDbc);
    // Run once when the driver is loaded, after the connection-info table; null: nothing.
    void (*pfnAttach)(void);
    // Run once when the driver is unloaded, after the connection-info table; null: nothing.
    void (*pfnDetach)(void);
    // Called first by the error translation: whether the run time's message texts of
    // the connection's stored context are the error's (false: the sqlca's own text
    // stands); null: they are.
    bool (*pfnErrorTexts)(CLIDbc* pDbc);
    OraEngineCalls* pCalls;   // the fragments' entries the shared modules call
} OraEngine;

// The build's engine.
inline const OraEngine* ORAGetEngine() { return ORAGetProfile()->pEngine; }
inline OraEngineCalls* ORAEngineCalls() { return ORAGetProfile()->pEngine->pCalls; }

}  // extern "C"
