// Logical database entries (the DBINITRC reader) and driver binding: the steps that
// SQLConnect, SQLDisconnect and the information exports share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>

#include "dbgate/clirec.h"

// ---- DBINITRC file (coninfo, initread) --------------------------------------------
constexpr size_t RC_PATH_SIZE = 512;   // path buffer of DBrcGetRcFile
constexpr size_t RC_LINE_SIZE = 512;   // a line keeps at most 511 characters
constexpr size_t RC_BLOCK_SIZE = 256;  // the file is read in blocks of this size

// Results of GetRcToken.
constexpr int RC_QUOTE = 0;    // a quote is not closed; the row to raise is handed back
constexpr int RC_ENDMARK = 3;  // a lone "&"
constexpr int RC_TOKEN = 4;
constexpr int RC_EOL = 5;      // end of the line, or a "#" that starts a token

// The open DBINITRC file and its block buffer.
struct RcFile {
    int fd;
    mode_t fMode;                 // permission bits of the file
    char vcBlock[RC_BLOCK_SIZE];
    size_t cbBlock;               // bytes held in vcBlock
    size_t iPos;                  // next byte of vcBlock
    bool fEof;                    // no further block can be read
};

// Kinds of line that GetLDBEntry reads.
enum LDBLineKind {
    LDB_PARAM,    // a name, and a value or none
    LDB_ENDMARK,  // the "&" line
    LDB_SYNTAX,   // an error; iRow holds the row to raise
    LDB_EOF,
};

struct LDBLine {
    LDBLineKind fKind;
    int32_t iRow;                 // LDB_SYNTAX: row 20, 21 or 22
    bool fValue;                  // the line holds a value
    char vcName[RC_LINE_SIZE];    // lower case (kept lines only)
    char vcValue[RC_LINE_SIZE];   // upper case for "dbtype" and "pwinput" (kept lines only)
};

// Result of reading a server's entry.
enum EntResult : int32_t {
    ENT_FAILED = -1,        // a row is on the connection
    ENT_TAKEN = 0,          // handed to the driver
    ENT_TAKEN_WITH_ROW = 1  // handed over after a row was raised on the way
};
// Result of handing an entry to the driver.
enum ConInfoResult : int32_t {
    CONINFO_TAKEN = 0,
    CONINFO_NO_TABLE = 1,  // the driver could not be bound
    CONINFO_REFUSED = 2    // its SetConnInfo refused the entry
};
// Result of reading a names line.
enum LDBListResult : int32_t {
    LDB_LIST_NO_MEMORY = -1,
    LDB_LIST_SERVER = 0,  // the list holds the server and is kept
    LDB_LIST_SYNTAX = 1,  // a syntax error
    LDB_LIST_OTHER = 2    // not the server's; nothing kept
};

// Finds the DBINITRC file and reads the entry of the server into the connection.
// cbServer -3: a terminated text.
EntResult DBrcSetLogicalDbent(CLIDbc* dbc, const char* szServer, SQLSMALLINT cbServer, char* szUser,
                            SQLSMALLINT cbUser, char* szPasswd, SQLSMALLINT cbPasswd);
// The path of the DBINITRC file. 0, or -1 with a row on the connection.
int32_t DBrcGetRcFile(CLIDbc* dbc, char* vcPath, size_t cbPath);

// Reads the first usable entry that names the server (its first cbServer characters)
// and hands it to the driver.
EntResult SQLReadDBEnt(const char* vcPath, CLIDbc* dbc, const char* szServer, int32_t cbServer,
                     char* szUser, SQLSMALLINT cbUser, char* szPasswd, SQLSMALLINT cbPasswd);
// Binds the driver and hands it the entry. The name list moves into dblist when the
// driver takes it.
ConInfoResult SetDbmsConInfo(CLIDbc* dbc, CLILDBName** ppNames, CLIDBParam* pParams, char* szUser,
                       SQLSMALLINT cbUser, char* szPasswd, SQLSMALLINT cbPasswd, int32_t iFirst,
                       int32_t iLast);

// Reads a names line; on LDB_LIST_SYNTAX *piRow is the row.
LDBListResult MakeLogDBList(const char* vcLine, const char* szServer, size_t cbServer, CLILDBName** ppList,
                      int32_t* piRow);
// Appends a parameter node (copies of the texts). 0, or -1 for no memory.
int32_t AddParam(CLIDBParam** ppList, const char* vcName, const char* vcValue, int32_t iLine);
void FreeLDBParam(CLIDBParam* pList);
void FreeLDBNames(CLILDBName* pList);
// 1 when the name is in the list, else 2.
int32_t ChkLDBName(const CLILDBName* pList, const char* vcName);
// The next effective line parsed; texts are filled only when fKeep is set.
void GetLDBEntry(RcFile* pFile, char* vcLine, int32_t* piLine, bool fKeep, LDBLine* pOut);
// The next line that is neither blank nor a comment: 0, or -1 at the end of the file.
// Every line read is counted into *piLine.
int32_t ReadEffectLine(RcFile* pFile, char* vcLine, int32_t* piLine);
// The next physical line into vcLine (RC_LINE_SIZE bytes): 0, or -1 at the end of the file.
int32_t ReadLineBuff(RcFile* pFile, char* vcLine);
// The next token of the line from *piPos into vcToken (RC_LINE_SIZE bytes); see RC_*.
int GetRcToken(const char* vcLine, size_t* piPos, char* vcToken, int32_t* piRow);

// ---- driver binding (readini, fconf) ------------------------------------------------
// Maps a DBMS kind (upper-cased in place) to a slot of the environment and stores it
// in dbmsid. The slot, or -1.
int16_t SQLGetDBmsidByDBName(CLIDbc* dbc, char* vcKind);
// The driver file of a kind: the INI key CLIDRIVER, else a built-in name whose file
// lies in the driver folder. 0, or -1 when there is none.
int32_t ChkDbNameInINI(const char* vcKind, char* vcOut, size_t cbOut);
// The INI file of this build ("DBGATE_S.INI", "DBGATE_M.INI"): builds/<build>.cpp.
extern const char kDbgateIniFile[];
// Folder the driver libraries are loaded from: the one holding this library.
std::string DriverDir();
bool SQLSetupDBmsFunction(CLIDbc* dbc);
bool OpenDBLib(CLIDbc* dbc);
void SQLFreeDBmsFunction(CLIDbc* dbc);
bool CloseDBLib(CLIDbc* dbc);
// Gives up the slot that reading an entry chose when no connection holds it open.
void DropDbmsSlot(CLIDbc* dbc);
