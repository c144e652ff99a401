// The XA builds' own services: the cursor slots of each global transaction, keyed by
// the transaction's name, and the table's start and end with the library.
#pragma once

#include <cstdint>

#include "incl_frm.h"
#include "oracli.h"

// The slot statement rows of the XA engines' text tables, from ORA_TXT_DECLARE_ST on;
// YY is printed as it stands.
#define ORA_XA_SLOT_TEXTS \
    /* ORA_TXT_DECLARE_ST */ \
    {"*** EXEC SQL DECLARE st0YY STATEMENT; ***", "*** EXEC SQL DECLARE st1YY STATEMENT; ***"}, \
    /* ORA_TXT_DECLARE_CUR */ \
    {"*** EXEC SQL DECLARE cur0YY CURSOR FOR st0YY; ***", "*** EXEC SQL DECLARE cur001YY CURSOR FOR st1YY; ***"}, \
    /* ORA_TXT_PREPARE */ \
    {"*** EXEC SQL PREPARE st0YY FROM :sqlstr; ***", "*** EXEC SQL PREPARE st1YY FROM :sqlstr; ***"}, \
    /* ORA_TXT_EXECUTE */ \
    {"*** EXEC SQL FOR :cExeSiz EXECUTE st0YY; ***", "*** EXEC SQL FOR :cExeSiz EXECUTE st1YY; ***"}, \
    /* ORA_TXT_EXECUTE_DESC */ \
    {"*** EXEC SQL FOR :cExeSiz EXECUTE st0YY USING DESCRIPTOR bdp; ***", \
     "*** EXEC SQL FOR :cExeSiz EXECUTE st1YY USING DESCRIPTOR bdp; ***"}, \
    /* ORA_TXT_OPEN */ {"*** EXEC SQL OPEN cur0YY; ***", "*** EXEC SQL OPEN cur1YY; ***"}, \
    /* ORA_TXT_OPEN_DESC */ \
    {"*** EXEC SQL OPEN cur0YY USING DESCRIPTOR bdp; ***", "*** EXEC SQL OPEN cur1YY USING DESCRIPTOR bdp; ***"}, \
    /* ORA_TXT_DESCRIBE */ \
    {"*** EXEC SQL DESCRIBE SELECT LIST FOR st0YY INTO sdp; ***", \
     "*** EXEC SQL DESCRIBE SELECT LIST FOR st1YY INTO sdp; ***"}, \
    /* ORA_TXT_FETCH */ \
    {"*** EXEC SQL FOR :cSelSiz FETCH cur0YY USING DESCRIPTOR sdp; ***", \
     "*** EXEC SQL FOR :cSelSiz FETCH cur1YY USING DESCRIPTOR sdp; ***"}, \
    /* ORA_TXT_CLOSE */ {"*** EXEC SQL CLOSE cur0YY; ***", "*** EXEC SQL CLOSE cur1YY; ***"}, \
    /* ORA_TXT_AUTH_LINE */ {nullptr, nullptr},

extern "C" {

// The XA engine's table and its trace texts (clioxa.cpp): the other engines' fragments,
// with the steps of the transaction manager's connections.
extern const OraEngine kEngineXa;
extern const OraTextRow kTextXa[];

// The session steps of a connection whose session another owner opened under the
// connection's server text (clioxa.cpp), shared by the engines of such connections:
// the name is the server text, whole (longer than the name takes: the buffer-length
// row, nothing kept); an account the caller names must be the session's own and pass
// its login check (refused: the row set, the connection's record given back).
int32_t ORANameByServer(CLIDbc* pDbc, DbcInfo* pOraDbc);
bool ORACheckServerAccount(OraFrame* pFrame, const char* vcUser, const char* vcPass);

// The automatic-connection engine's table and its trace texts (cliofrg.cpp).
extern const OraEngine kEngineAuto;
extern const OraTextRow kTextAuto[];

// Slots of one global transaction, and the answers of an assignment.
constexpr int16_t ORA_TRN_SLOTS = 48;
constexpr int16_t ORA_TRN_FULL = ORA_SLOT_FULL;          // all 48 slots of the transaction in use
constexpr int16_t ORA_TRN_NO_MEMORY = ORA_SLOT_NO_MEMORY;
constexpr int16_t ORA_TRN_NO_ENTRY = ORA_SLOT_NO_ENTRY;  // no table position, or the entry cannot be read back

// 64 characters and the terminator: the name of every statement outside a named
// transaction, whichever provider, so that they share one entry of the table.
extern const char DefaultTransName[65];

// A transaction's slot map: one byte per cursor id, ORA_CUR_FREE or ORA_CUR_USED.
typedef struct TrnCurMap {
    uint8_t fCur[ORA_TRN_SLOTS];
} TrnCurMap;

// The process-wide table, null until the first assignment.
extern listClass* CurByTrnHandle;

// Library attach and detach: the table lock, the empty table.
void ORAInitCurByTrnHandle();
void ORATermCurByTrnHandle();
// A provider's transaction name (its length; *ppName its own buffer or null) and the
// release of that buffer.
typedef int32_t (*ORATrnNameGet)(char** ppName);
typedef void (*ORATrnNameFree)(char* pName);
// A provider that names the transaction of the XA connection vcDbName: the length, and
// *ppName bytes that stay the provider's until the slot is assigned.
typedef int32_t (*ORATrnNameOf)(const char* vcDbName, const char** ppName);
// A transaction-name provider, as a build's profile names it (OraProfile::pTrnNames):
// one of pfnGet (the calling thread's transaction) and pfnGetOf (the connection's).
typedef struct OraTrnNames {
    ORATrnNameGet pfnGet;
    ORATrnNameOf pfnGetOf;
    ORATrnNameFree pfnFree;  // null: the name is not the caller's to release
} OraTrnNames;
// The providers: the application server's transaction service (ots.cpp), TUXEDO's
// tx_info (tux.cpp) and the XID read through OCI (oci.cpp); a build links the one its
// profile names.
extern const OraTrnNames kTrnNamesOts;
extern const OraTrnNames kTrnNamesTux;
extern const OraTrnNames kTrnNamesOci;
// The OCI provider: the gtrid of the XID of vcDbName's transaction, at most 64 bytes;
// DefaultTransName (64) when it cannot be read. Allocates and frees nothing of its own.
int32_t OciGetTransName(const char* vcDbName, const char** ppName);

// The statement's slot in the calling thread's transaction: the name from the
// build's provider (outside the lock), the assignment under the lock. The cursor id,
// or an ORA_TRN_* answer; the statement then holds no slot. Without a provider every
// statement goes to the entry of DefaultTransName.
int16_t ORASetCurByTrn(CLIStmtRec* pStmt);
// ORASetCurByTrn with the provider's pair: the name read outside the lock, handed to
// ORATakeTrnCur, then released.
int16_t ORASetCurByName(CLIStmtRec* pStmt, ORATrnNameGet pfnGet, ORATrnNameFree pfnFree);
// Takes the lock around ORAAssignTrnCur; a null name (no buffer) answers
// ORA_TRN_NO_MEMORY and gives back the slot held.
int16_t ORATakeTrnCur(CLIStmtRec* pStmt, const char* pName, int32_t cbName);
// With the table lock held: a slot of the transaction named by cbName bytes at
// pName (copied; the caller keeps its name). Gives back any slot held first.
int16_t ORAAssignTrnCur(CLIStmtRec* pStmt, const char* pName, int32_t cbName);
// With the table lock held: gives the statement's slot back; a transaction's last
// slot takes its entry with it.
void ORAReleaseTrnCur(CLIStmtRec* pStmt);
// Takes the lock around ORAReleaseTrnCur.
void ORAResetCurByTrn(CLIStmtRec* pStmt);

// The bytes as hexadecimal pairs, each followed by a blank, into pOut; stops once
// the text has reached max characters, so pOut holds max + 3 bytes. A count below 1
// gives an empty text.
void ORAHexDump(const void* pData, int32_t cbData, char* pOut, int32_t max);

}  // extern "C"
