// The statement engine of the Oracle drivers: every statement that reaches Oracle runs
// here, as a direct call of the precompiler run time (through g_oraRtCalls) in place of
// embedded SQL. The fragments incl_*.cpp hold one group of statements each; an engine
// table (cliom.cpp, clios.cpp, oracle/xa/clioxa.cpp) gives one engine's answers to the
// few questions on which engines differ, and its session steps.
//
// Each statement is traced first with its embedded-SQL text, in the form of the
// connection: the plain form on the default connection (id 0), the AT form on a named
// one. Slot statements are named by the connection's family and the slot: st0YY and
// cur0YY on the default connection, st1YY and cur1YY on named ones.
#pragma once

#include <cstdint>
#include <string>

#include "clilog.h"
#include "oracalls.h"
#include "oraengine.h"
#include "oralink.h"
#include "orart.h"


extern "C" {

// The engines; a build's profile names the one it links.
extern const OraEngine kEngineMultiThread;
extern const OraEngine kEngineSingleThread;
// Their trace texts, one row per OraTextId; a build's profile names its table.
extern const OraTextRow kTextMultiThread[];
extern const OraTextRow kTextSingleThread[];
extern const OraTextRow kTextSingleThread81[];  // the Oracle 8.1 build's connect text

// Every engine line of the trace names the engine, whichever fragment writes it.
inline const char* ORAEngMod() { return ORAGetEngine()->vcName; }

// ---- the statement frame -------------------------------------------------------------------
// The connection's identity, taken before each group of statements.
typedef struct OraFrame {
    CLIDbc* pDbc;
    DbcInfo* pOraDbc;
    int16_t a_sbiDbId;         // 0 the default connection, 1.. named, -1 no record
    const char* a_sb1PDbName;  // the connection name; null without a record
    sql_context pCtx;
} OraFrame;

// Takes the identity of pDbc and traces it with the identification text iSccsId
// (nothing traced when the build has none for it), then runs the engine's context
// step; without fContext the frame has no context (the default one).
void ORAEnterFrame(OraFrame* pFrame, CLIDbc* pDbc, OraTextId iSccsId, bool fContext = true, bool fHead = true);
// The head lines of a statement group: identification text, connection id and name.
void ORATraceHead(const OraFrame* pFrame, OraTextId iSccsId);
// The AT name handed to the run time: none for the default connection.
inline const char* ORAAtName(const OraFrame* pFrame)
{
    return pFrame->a_sbiDbId > 0 ? pFrame->a_sb1PDbName : nullptr;
}
// True when a statement in slot iCurId of this build exists: the slots outside the
// declared range run nothing and answer success.
bool ORASlotDeclared(int16_t iCurId);
// Gives the statement's cursor slot back where the engine took it from (the engine
// table's pfnResetCur).
void ORAGiveSlotBack(CLIStmtRec* pStmt);

// Trace line of a slot statement in the connection's form: where the build's text has
// "%c%02d" (once or twice), the statement family ('0' default, '1' named) and the slot.
void ORATraceSlotSql(const OraFrame* pFrame, OraTextId iLine, int iCurId);

// The slot of a statement, after the frame's head lines and the function's own lines:
// writes the statement line iLine, written also when nothing runs, then selects. The
// run time's statement number of the statement's cursor id (the id itself, or the
// connection's and the id's with fConnectionStmts) when the build has a slot for the
// connection id and for it; else -1, the default arm: nothing runs, no diagnostic, the
// function answers as after a statement without error. The cursor id is not asked for a
// connection id without slots. ORA_SLOT_REFUSED when the engine refuses the statement
// in the connection's context (pfnStmtContext).
int ORASelectSlot(const OraFrame* pFrame, CLIStmtRec* pStmt, OraTextId iLine);
// ORAEnterFrame for pStmt's connection, then ORASelectSlot: the slot or its answer.
// fTraceOff: the caller read the trace switch off within its call, so it is not read
// again; pOraDbc: the connection's record as the caller read it within its call (null:
// read here).
int ORAEnterSlot(OraFrame* pFrame, CLIStmtRec* pStmt, OraTextId iSccsId, OraTextId iLine,
                 bool fTraceOff = false, DbcInfo* pOraDbc = nullptr);

// A fresh sqlca (the run time clears it anyway; the engine's own copies start clean).
void ORAClearCa(struct sqlca* ca);
// The end of a slot statement run with a copy ca of the caller's area: a failure goes on
// the statement's diagnostics, and ca back into *pCa. 0, or -1 on failure.
int ORAEndSlotSql(const OraFrame* pFrame, CLIStmtRec* pStmt, struct sqlca* ca, struct sqlca* pCa);

// The run time's own objects are destroyed at process exit before the driver's
// detach work runs. The first session that enters a pool arms an exit handler that
// ends the pooled sessions while the run time is still whole; after it the detach
// calls nothing of the run time.
void ORAWatchProcessExit();
bool ORAProcessExiting();

// ---- a connection's session and work -------------------------------------------------------
// The texts of a logon: the login ("/" for an empty user and password), its password,
// the connect text, and the login as the trace shows it.
typedef struct OraLogon {
    const char* vcLogin;
    const char* vcPass;
    const char* vcDbString;
    const char* vcShown;
} OraLogon;

// How a connection's session and work begin and end. The engine table answers a
// connection's steps (pfnSessionOf): the engine's own (kSessionOwn: the driver logs
// on, commits and releases), or another owner's (the transaction manager's,
// oracle/xa), which the fragments call the same way.
typedef struct OraSession {
    // Connect refuses a login or connect text longer than its logon statement takes.
    bool fLogonRoom;
    // The session is its owner's: a failed session statement at connect keeps it.
    bool fKeepsSession;
    // Connect, before its frame: names the connection. 0, or the row that refuses the
    // connect (nothing kept); null: the name the connection's id gave stands.
    int32_t (*pfnName)(CLIDbc* pDbc, DbcInfo* pOraDbc);
    // Connect, in its frame: the account the caller named is checked. False: refused,
    // the row set and the connection's record given back; null: no check.
    bool (*pfnAccount)(OraFrame* pFrame, const char* vcUser, const char* vcPass);
    // Connect's logon statement (after the context is made); null: none runs.
    void (*pfnLogon)(OraFrame* pFrame, const OraLogon* pLogon, struct sqlca* pCa);
    // The end of a session that is not pooled: COMMIT or ROLLBACK WORK RELEASE, headed
    // by the build's text iHead; null: nothing, no line.
    void (*pfnRelease)(OraFrame* pFrame, bool fCommit, struct sqlca* pCa, OraTextId iHead);
    // ORATransact's COMMIT or ROLLBACK WORK, after its line; null: the line alone.
    void (*pfnEndWork)(OraFrame* pFrame, bool fCommit, struct sqlca* pCa);
    // The COMMIT of auto-commit mode after an execute: 0, or -1 with its row on the
    // statement; null: nothing.
    int (*pfnAutoCommit)(CLIStmtRec* pStmt);
} OraSession;

// The engine's own steps, and its answer for every connection.
extern const OraSession kSessionOwn;
const OraSession* ORAOwnSession(const DbcInfo* pOraDbc);
// The steps of pOraDbc's connection in this build's engine.
inline const OraSession* ORASessionOf(const DbcInfo* pOraDbc) { return ORAGetEngine()->pfnSessionOf(pOraDbc); }
// kSessionOwn's steps, for other owners' tables that share some of them.
void ORALogon(OraFrame* pFrame, const OraLogon* pLogon, struct sqlca* pCa);
void ORAReleaseSession(OraFrame* pFrame, bool fCommit, struct sqlca* pCa, OraTextId iHead);
void ORAEndWork(OraFrame* pFrame, bool fCommit, struct sqlca* pCa);
int ORAAutoCommit(CLIStmtRec* pStmt);

// ---- one embedded statement each, in a statement's slot -----------------------------------
// Each works on a copy of the caller's sqlca and copies it back, so the caller reads
// sqlerrd[2] and sqlwarn[5]; a negative sqlcode is already on the statement. 0 or -1.
int ORAExecuteCur(CLIStmtRec* pStmt, struct SQLDA* bdp, struct sqlca* pCa);
// pfSame, when given, learns whether the select list is the one last described (0 when
// the open failed or ran nothing). *pCa starts clear whatever the caller left in it:
// the run time clears it before it writes, a statement without a slot finds it cleared.
int ORAOpenCur(CLIStmtRec* pStmt, struct SQLDA* bdp, struct sqlca* pCa, int* pfSame = nullptr);
int ORADescribeCur(CLIStmtRec* pStmt, struct SQLDA* sdp, struct sqlca* pCa);

// The warning row of a PL/SQL unit that did not compile: native error 0, "HYZZZ".
void ORASetCompileWarning(CLIStmtRec* pStmt);

// Frees everything a statement record owns, then the record; its table entry is
// cleared. No SQL runs.
void ORAFreeStmtRec(CLIStmtRec* pStmt);

}  // extern "C"
