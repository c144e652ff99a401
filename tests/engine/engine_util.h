// What the engine tests share: a private configuration folder with embedded databases,
// entries and the driver named in DBGATE_S.INI; handles of the database library; the
// pending row of a handle read from its record; and a reader that looks at the
// databases through the run time directly, beside the driver.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dbgate/clirec.h"
#include "dbgate/sqlcli.h"
#include "entries/entry_util.h"
#include "oracli.h"
#include "orart.h"
#include "test_util.h"

namespace eng {

constexpr char kUser[] = "SCOTT";
constexpr char kPassword[] = "Tiger7Wren";  // what no trace or log may show

// The entries every scene offers. ORADB: the default connection. SALESDB: a named
// connection to the second database. POOLDB: a pooled named connection to the same
// database under a connect text of the scene's own (a pool outlives its scene, and its
// key is the connect text). BADPW: a wrong password.
inline std::string StandardEntries(const std::string& vcPoolAlias)
{
    return std::string("ORADB\ndbtype ORACLE\nusername scott\npassword ") + kPassword +
           "\n&\n"
           "SALESDB\ndbtype ORACLE\nusername scott\npassword " + kPassword +
           "\nconnectstring SALES\n&\n"
           "POOLDB\ndbtype ORACLE\nusername scott\npassword " + kPassword +
           "\nconnectstring " + vcPoolAlias + "\npooling 2\n&\n"
           "BADPW\ndbtype ORACLE\nusername scott\npassword Wr0ngPass9\n&\n";
}

// The row a driver left on a handle, read from the handle's record.
struct Row {
    std::string state;
    int32_t native;
    std::string message;
};

inline Row RowOf(void* handle)
{
    const auto* ca = static_cast<const CLISqlCa*>(handle);
    return {ca->sqlerr, ca->naterr.err_i, ca->sqlerrm};
}

inline std::string Show(void* handle)
{
    Row r = RowOf(handle);
    return r.state + " [" + std::to_string(r.native) + "] " + r.message;
}

inline DbcInfo* Info(SQLHDBC hdbc) { return static_cast<DbcInfo*>(static_cast<CLIDbc*>(hdbc)->dbcinfo); }
inline CLIStmtRec* Rec(SQLHSTMT hstmt) { return StmtRec(static_cast<CLIStmt*>(hstmt)); }
inline SQLCHAR* Sql(const char* s) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(s)); }

// Looks at a database through the run time: its own context and session, as another
// program would. Rows as texts, "|" between columns, NULL as "~".
class Peek {
public:
    // usingText null: the default connection's database.
    explicit Peek(const char* usingText = nullptr) : using_(usingText != nullptr ? usingText : "") {}
    ~Peek() { Close(); }
    Peek(const Peek&) = delete;
    Peek& operator=(const Peek&) = delete;

    std::vector<std::string> Rows(const std::string& sql);
    std::string One(const std::string& sql)
    {
        std::vector<std::string> r = Rows(sql);
        return r.size() == 1 ? r[0] : "<" + std::to_string(r.size()) + " rows>";
    }
    void Close();

private:
    bool Open();
    std::string using_;
    sql_context ctx_ = nullptr;
    bool connected_ = false;
};

// The driver builds the engine suites run over: one engine, its profiles.
inline const char* const kBuilds[] = {"oralink92_m", "oralink92_s", "oralink81_m", "oralink81_s"};
// The Oracle 8.1 builds describe and fetch an unconstrained NUMBER as a double.
inline bool Is81(const std::string& build) { return build.rfind("oralink81", 0) == 0; }
#define ENGINE_OVER_BUILDS(suite)                                                   \
    INSTANTIATE_TEST_SUITE_P(Builds, suite, ::testing::ValuesIn(eng::kBuilds),      \
                             [](const ::testing::TestParamInfo<const char*>& i) { return std::string(i.param); })

// A private scene: configuration folder, databases with the account SCOTT, DBINITRC,
// and the build named as the ORACLE driver.
class Scene {
public:
    explicit Scene(const char* vcBuild = "oralink92_m");
    ~Scene() = default;
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    bool Ready() const { return ready_; }
    const std::string& dir() const { return dir_.path(); }
    // The connect text of POOLDB, mapped to the second database.
    std::string PoolAlias() const { return "POOL_" + dir_.path().substr(dir_.path().rfind('-') + 1); }
    std::string Cfg(const std::string& name) const { return dir_ / ("cfg/" + name); }
    // Rewrites DBINITRC with the standard entries and the given ones after them.
    void Entries(const std::string& more = "") const;
    // [ORACLE] lines of the build's INI file, read by the driver for its limits.
    void DriverIni(const std::string& lines) const;
    const std::string& build() const { return build_; }
    bool MultiThread() const { return build_.find("_m") != std::string::npos; }
    // The build's registry key of the ORACLE kind, and the file of HKEY_CURRENT_USER.
    std::string RegKey() const
    {
        return std::string("Software\\Korvane\\TAMBER/") + (MultiThread() ? "QUILLAM" : "QUILLAS") +
               "\\6.00\\ORACLE";
    }
    std::string UserRegistry() const { return dir_.path() + "/home/dbgate/registry.reg"; }

private:
    std::string build_;
    TempDir dir_;
    bool ready_ = false;
    ScopedEnv config_{"DBGATE_CONFIG_DIR", (dir_ / "cfg").c_str()};
    ScopedEnv rc_{"DBINITRC", (dir_ / "DBINITRC").c_str()};
    ScopedEnv home_{"XDG_CONFIG_HOME", (dir_ / "home").c_str()};
    ScopedEnv data_{"XDG_DATA_HOME", (dir_ / "data").c_str()};
    ScopedEnv lang_{"LC_ALL", "C"};  // English messages
};

// The database library's handles of a test.
class Session {
public:
    Session() { EXPECT_EQ(SQLAllocEnv(&henv), SQL_SUCCESS); }
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // A new connection handle, connected to the entry; SQL_SUCCESS or the connect's result.
    SQLRETURN Connect(const char* entry, SQLHDBC* phdbc, const char* user = nullptr, const char* pw = nullptr);
    SQLHSTMT Stmt(SQLHDBC hdbc);
    SQLRETURN Disconnect(SQLHDBC hdbc);

    SQLHENV henv = nullptr;

private:
    std::vector<SQLHDBC> dbcs_;
};

// Auto-commit on or off through the connection option, or straight in the record while
// the driver's option entry is not there.
void AutoCommit(SQLHDBC hdbc, bool fOn);
// Parameter-set size and the parameters-processed count, the same way.
void ParamSet(SQLHSTMT hstmt, int32_t cSet, SQLUINTEGER* pProcessed);

// Runs one statement; fails the test with the statement's row when it does not succeed.
void Exec(SQLHSTMT hstmt, const std::string& sql);

}  // namespace eng
