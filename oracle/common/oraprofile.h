// What distinguishes one Oracle driver build from another. Every build links the same
// common modules and engine fragments, compiled once, with one profile table of its
// own (oracle/profiles/<build>.cpp); nothing shared tests the build by a definition.
#pragma once

#include <cstdint>

struct OraEngine;
namespace cli {
struct EntryTable;  // the keys of an entry, each with its reader (clientry.h)
}

extern "C" {

// Trace texts that differ between builds. Identification texts ("sccsid") head a group
// of statements; statement lines have a form for the default connection and one for a
// named connection. A null text is not written.
typedef enum OraTextId {
    ORA_TXT_SCC_CONNECT,       // logon and session statement
    ORA_TXT_SCC_CONNECT_END,   // release after a failed logon
    ORA_TXT_SCC_SESSION_END,   // release after a failed session statement
    ORA_TXT_SCC_DISCONNECT,    // disconnect, before anything runs
    ORA_TXT_SCC_RELEASE,       // disconnect's release of a session not pooled
    ORA_TXT_SCC_PREPARE,
    ORA_TXT_SCC_EXECUTE,
    ORA_TXT_SCC_AUTOCOMMIT,
    ORA_TXT_SCC_OPEN,
    ORA_TXT_SCC_DESCRIBE,
    ORA_TXT_SCC_FETCH,
    ORA_TXT_SCC_CLOSE,
    ORA_TXT_SCC_COMMIT,
    ORA_TXT_SCC_ROLLBACK,
    ORA_TXT_SCC_POOL,          // the pool's end of a session's work
    ORA_TXT_DECLARE_ST,        // slot statement lines
    ORA_TXT_DECLARE_CUR,
    ORA_TXT_PREPARE,
    ORA_TXT_EXECUTE,
    ORA_TXT_EXECUTE_DESC,
    ORA_TXT_OPEN,
    ORA_TXT_OPEN_DESC,
    ORA_TXT_DESCRIBE,
    ORA_TXT_FETCH,
    ORA_TXT_CLOSE,
    ORA_TXT_AUTH_LINE,         // name of the masked password line of SetConnInfo
    ORA_TXT_COUNT
} OraTextId;

typedef struct OraTextRow {
    const char* vcDefault;  // default connection (id 0), and every identification text
    const char* vcNamed;    // named connections; null: as vcDefault
} OraTextRow;

// The largest slot count of any build: records sized by the slot count take it.
constexpr int16_t ORA_MAX_CURSOR_SLOTS = 256;

struct OraSelectRule;  // how select lists are sized and described (orasqlda.h)
struct OraTrnNames;    // a transaction-name provider (oracle/xa)

// One driver build, written field by field in oracle/profiles/<build>.cpp. Whatever
// one build does otherwise than another is a field here, read where it acts.
typedef struct OraProfile {
    const char* vcBuild;              // deliverable name, "oralink92_m"
    const struct OraEngine* pEngine;  // the statement engine's table (oraengine.h)
    const OraTextRow* pText;          // the build's trace texts, ORA_TXT_COUNT rows
    const char* vcAttachLine;         // written to the trace and the SQL log at load; null: none
    const char* vcRegKey;             // registry key of a DBMS kind, without the kind
    const char* vcIniFile;            // INI file of the limits
    int16_t cCurSlots;                // statement slots per connection
    int16_t cTrnSlots;                // statement slots per global transaction; 0 none
    int16_t iMaxConId;                // highest named connection id
    bool fDefaultConnection;          // id 0, the process default connection, is given; else named ids from 1
    int16_t cPoolingMax;              // largest "pooling" value taken
    const cli::EntryTable* pEntryKeys;  // the entry keys the build knows, each with its reader
    bool fPrepareTextLine;            // prepare traces the text it made ("pStmt->vcSqlStmt")
    bool fPrepareDbcs;                // prepare protects double-byte words ("DBCSProtect ON")
    bool fPrepareSqlLog;              // prepare writes the text to the SQL log
    const struct OraSelectRule* pSelectRule;  // rows per array fetch and each item's form
    const struct OraTrnNames* pTrnNames;      // names global transactions; null: no provider
} OraProfile;

// The build's profile; exactly one is linked into each driver build.
const OraProfile* ORAGetProfile();

// The build's text iText in the form of connection id iConId (0: the default form).
inline const char* ORAText(OraTextId iText, int iConId = 0)
{
    const OraTextRow& r = ORAGetProfile()->pText[iText];
    return iConId != 0 && r.vcNamed != nullptr ? r.vcNamed : r.vcDefault;
}

}  // extern "C"
