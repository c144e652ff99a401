// What the shared modules know of the statement engine a build links. The engine sits
// above them: every call from oracle/common up into it goes through the table the
// build's profile names (ORAGetEngine), never by a name the engine defines.
#pragma once

#include <cstdint>

#include "oracli.h"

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

constexpr uint32_t ORA_ENG_CONTEXTS = 0x01;   // a run-time context per connection, threads switched on
constexpr uint32_t ORA_ENG_CONNECT = 0x02;    // the engine logs on at connect and off at disconnect
constexpr uint32_t ORA_ENG_COMMIT = 0x04;     // the engine commits by itself in auto-commit mode
constexpr uint32_t ORA_ENG_SLOT_NAMES = 0x08; // each slot's names are declared (traced) one by one
constexpr uint32_t ORA_ENG_LOGIN_LINES = 0x10; // connect traces its login texts, passwords masked
constexpr uint32_t ORA_ENG_XA = 0x20;         // connections with ORA_OPT_XA belong to the transaction manager

// The few questions on which engines differ. Each engine is one constant table
// (oracle/engine/cliom.cpp, clios.cpp, oracle/xa/clioxa.cpp) over the same fragments.
typedef struct OraEngine {
    const char* vcName;       // trace source of the engine's lines, "cliom"
    uint32_t fFlags;          // ORA_ENG_*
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
    // Run once when the driver is loaded, after the connection-info table; null: nothing.
    void (*pfnAttach)(void);
    // Run once when the driver is unloaded, after the connection-info table; null: nothing.
    void (*pfnDetach)(void);
    OraEngineCalls* pCalls;   // the fragments' entries the shared modules call
} OraEngine;

// The build's engine.
inline const OraEngine* ORAGetEngine() { return ORAGetProfile()->pEngine; }
inline OraEngineCalls* ORAEngineCalls() { return ORAGetProfile()->pEngine->pCalls; }

}  // extern "C"
