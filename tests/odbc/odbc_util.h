// What the ODBC driver tests share: the database library loaded privately (its names
// are also the driver manager's, so it must not be global in the process), a scene of
// configuration files in a folder of its own, and the fake manager's control calls.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "dbgate/clirec.h"
#include "dbgate/sqlcli.h"
#include "fakedm.h"
#include "support/config.h"
#include "support/diag.h"

#include "../../odbc/odbcint.h"

namespace odbct {

// The library's entry points, looked up in a private copy.
struct Cli {
#define ODBCT_FN(name) decltype(&::name) name = nullptr;
#define ODBCT_FUNCS(X)                                                                                      \
    X(SQLAllocEnv) X(SQLAllocConnect) X(SQLConnect) X(SQLDisconnect) X(SQLFreeConnect) X(SQLFreeEnv)         \
    X(SQLAllocStmt) X(SQLFreeStmt) X(SQLTransact) X(SQLError) X(SQLGetInfo) X(SQLSetConnectOption)           \
    X(SQLGetConnectOption) X(SQLPasswdEncode) X(SQLPrepare) X(SQLExecute) X(SQLExecDirect) X(SQLBindParam)                     \
    X(SQLNumResultCols) X(SQLDescribeCol) X(SQLColAttribute) X(SQLBindCol) X(SQLFetch)          \
    X(SQLGetData) X(SQLRowCount) X(SQLCancel) X(SQLSetCursorName) X(SQLGetCursorName) X(SQLTables)             \
    X(SQLColumns) X(SQLSetStmtOption) X(SQLGetStmtOption)
    ODBCT_FUNCS(ODBCT_FN)
    void* lib = nullptr;
};

// Loads libdbgate_s.so from the build's library folder with RTLD_LOCAL, once.
const Cli& Lib();
// The same for the multi-thread build libdbgate_m.so, which shares the driver.
const Cli& LibM();

// The fake manager, when the test process uses it (DBGATE_ODBC_DM names it).
struct FakeDm {
    FakeDmReset reset = nullptr;
    FakeDmSource source = nullptr;
    FakeDmFail fail = nullptr;
    FakeDmLog log = nullptr;
    FakeDmLive live = nullptr;
    FakeDmResult result = nullptr;
    FakeDmHold hold = nullptr;
    FakeDmHeld held = nullptr;
    FakeDmRelease release = nullptr;
    std::string Log() const;
    // The log's lines that begin with the text.
    std::vector<std::string> Lines(const std::string& prefix) const;
};
const FakeDm& Fake();

// A private configuration with odbcinst.ini, odbc.ini and the user registry, named by
// the environment for the scene's life.
class Scene {
public:
    Scene();
    const std::string& dir() const { return cfg_.dir(); }
    void Entries(const std::string& text) const { cfg_.Entries(text); }
    void OdbcIni(const std::string& odbcinst, const std::string& odbc) const;
    // HKEY_CURRENT_USER's DBMSNAME for the driver; empty removes it.
    void RegistryDbmsName(const std::string& value) const;

private:
    tsup::PrivateConfig cfg_;
    ScopedEnv sysini_{"ODBCSYSINI", cfg_.dir().c_str()};
    ScopedEnv ini_{"ODBCINI", cfg_.Path("odbc.ini").c_str()};
};

// Handles of one test; every connection left is disconnected and freed at the end.
class Session {
public:
    Session() { EXPECT_EQ(Lib().SQLAllocEnv(&henv), SQL_SUCCESS); }
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    SQLHDBC NewDbc();
    // Connects a new handle to the entry; the connect's result in *prc when given.
    SQLHDBC Connect(const char* entry, SQLRETURN* prc = nullptr, const char* user = nullptr,
                    const char* pw = nullptr);
    SQLHSTMT Stmt(SQLHDBC hdbc);
    SQLHENV henv = nullptr;

private:
    std::vector<SQLHDBC> dbcs_;
};

// The pending row of a handle through the library's SQLError.
DiagRow Diag(SQLHDBC hdbc, SQLHSTMT hstmt = nullptr);
inline std::string Show(const DiagRow& d) { return d.state + " [" + std::to_string(d.native) + "] " + d.message; }

inline CLIDbc* Dbc(SQLHDBC h) { return static_cast<CLIDbc*>(h); }
inline ODBCDbcInfo* Info(SQLHDBC h) { return static_cast<ODBCDbcInfo*>(Dbc(h)->dbcinfo); }
inline TdbcEntry* Entry(SQLHDBC h) { return Info(h) != nullptr ? Info(h)->pEntry : nullptr; }
inline ODBCStmt* SEntry(SQLHSTMT h) { return ODBCStmtOf(StmtRec(static_cast<CLIStmt*>(h))); }
inline SQLCHAR* Sql(const char* s) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(s)); }

// A text answer of SQLGetInfo into a room of cbMax bytes; what lies past the
// terminator, or past the room, is not part of it.
std::string InfoText(SQLHDBC h, SQLUSMALLINT type, SQLSMALLINT cbMax, SQLRETURN* prc, SQLSMALLINT* pcb);

// A DBINITRC entry of the ODBC kind.
std::string OdbcEntry(const std::string& name, const std::string& dsn, const std::string& user,
                      const std::string& pw, const std::string& more = "");

// The fake manager with its standard sources and the entries that reach them:
//   FAKE (no statement limit), AS1 and AS2 (1 and 2 active statements), PRES (cursors
//   preserved at commit and rollback); password "Pw0rd".
//   FAKE1: FAKE; OFF1, OFF2: AS1, AS2 with "transaction off"; ON1: AS1, transaction on;
//   PRES1: PRES; XA, DTC: "oltpname"; XAOFF: XA with transaction off; CURS, BADCURS:
//   cursor type and concurrency; MSS1, ORA1: SQL Server and Oracle data (sources MSS,
//   ORA); NOSETPARAM: "usesetparam no"; DBCS: "DBCSProtect ON"; NINE: FAKE as "ninechars"; BADPW: a wrong password; DECODE: the password encoded,
//   "pwinput DECODE"; UNDECODABLE: a stored text that does not decode.
class FakeTest : public ::testing::Test {
protected:
    void SetUp() override;
    ScopedEnv dmPath_{"DBGATE_ODBC_DM", FAKEDM_PATH};
    Scene scene;
    const FakeDm& dm = Fake();
};
inline constexpr char kPassword[] = "Pw0rd";

}  // namespace odbct
