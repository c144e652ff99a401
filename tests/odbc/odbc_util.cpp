/*
 * Loads the client libraries and the fake driver manager on first use, and builds the tests'
 * helpers on their function tables. A Session owns an environment's connections and makes its
 * calls through Lib(), while Scene writes the configuration files those calls depend on.
 * FakeTest::SetUp ties them together: it resets the manager, defines its data sources, then writes
 * entries that point at them. Failures to load are reported as test failures and leave null
 * pointers behind for SetUp to stop on.
 */
#include "odbc_util.h"

#include <filesystem>

#include "support/libdir.h"

namespace odbct {

namespace {

Cli LoadCli(const char* name)
{
    Cli c;
    // RTLD_LOCAL keeps each library's symbols to itself, so tables that offer the same function
    // names do not mix.
    c.lib = dlopen(tsup::LibPath(name).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (c.lib == nullptr) {
        ADD_FAILURE() << dlerror();
        return c;
    }
// Looks each function up by its member's name and casts it to that member's type, so the list in
// ODBCT_FUNCS is the one place to add a function.
#define ODBCT_SYM(name) c.name = reinterpret_cast<decltype(c.name)>(dlsym(c.lib, #name));
    ODBCT_FUNCS(ODBCT_SYM)
    return c;
}

}  // namespace

const Cli& Lib()
{
    // Loaded once per process and never closed, so a failed load is reported by the first caller
    // only.
    static const Cli cli = LoadCli("dbgate_s");
    return cli;
}

const Cli& LibM()
{
    static const Cli cli = LoadCli("dbgate_m");
    return cli;
}

const FakeDm& Fake()
{
    static const FakeDm dm = [] {
        FakeDm f;
        const char* path = std::getenv("DBGATE_ODBC_DM");
        // Opening a library that is already loaded from this path gives the same instance, so
        // these control calls act on the state its other users in the process see.
        void* lib = path != nullptr ? dlopen(path, RTLD_NOW | RTLD_LOCAL) : nullptr;
        if (lib == nullptr) {
            ADD_FAILURE() << "no fake driver manager";
            return f;
        }
        f.reset = reinterpret_cast<FakeDmReset>(dlsym(lib, "fakedm_reset"));
        f.source = reinterpret_cast<FakeDmSource>(dlsym(lib, "fakedm_source"));
        f.fail = reinterpret_cast<FakeDmFail>(dlsym(lib, "fakedm_fail"));
        f.log = reinterpret_cast<FakeDmLog>(dlsym(lib, "fakedm_log"));
        f.live = reinterpret_cast<FakeDmLive>(dlsym(lib, "fakedm_live"));
        f.result = reinterpret_cast<FakeDmResult>(dlsym(lib, "fakedm_result"));
        f.hold = reinterpret_cast<FakeDmHold>(dlsym(lib, "fakedm_hold"));
        f.held = reinterpret_cast<FakeDmHeld>(dlsym(lib, "fakedm_held"));
        f.release = reinterpret_cast<FakeDmRelease>(dlsym(lib, "fakedm_release"));
        return f;
    }();
    return dm;
}

std::string FakeDm::Log() const
{
    // The first call only measures. A log of 20 bytes needs a buffer of 21, and the resize below
    // drops the terminator again. Lines added between the two calls are cut off.
    std::string s(static_cast<size_t>(log(nullptr, 0)) + 1, '\0');
    log(s.data(), static_cast<int>(s.size()));
    s.resize(s.size() - 1);
    return s;
}

std::vector<std::string> FakeDm::Lines(const std::string& prefix) const
{
    std::vector<std::string> out;
    // The search is pinned to position 0, so it is a test for a prefix: "SQLFetch stmt1" also
    // picks up the lines of stmt10.
    std::istringstream in(Log());
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(prefix, 0) == 0) out.push_back(line);
    return out;
}

// Both files exist but are empty until a test writes its own.
Scene::Scene() { OdbcIni("", ""); }

void Scene::OdbcIni(const std::string& odbcinst, const std::string& odbc) const
{
    WriteFile(cfg_.Path("odbcinst.ini"), odbcinst, 0644);
    WriteFile(cfg_.Path("odbc.ini"), odbc, 0600);
}

void Scene::RegistryDbmsName(const std::string& value) const
{
    const std::string path = cfg_.UserRegistry();
    // An empty value means no registry file at all; removing one that is not there is no error.
    if (value.empty()) {
        std::filesystem::remove(path);
        return;
    }
    WriteFile(path, "[HKEY_CURRENT_USER\\Software\\Korvane\\TAMBER/QUILL\\6.00\\ODBC]\n\"DBMSNAME\"=\"" + value + "\"\n",
              0600);
}

Session::~Session()
{
    // A connection has to be disconnected before it can be freed, and the environment goes last,
    // after all its connections.
    for (SQLHDBC h : dbcs_) {
        if (Dbc(h)->state != CLI_DBC_UNCONNECTED) Lib().SQLDisconnect(h);
        Lib().SQLFreeConnect(h);
    }
    if (henv != nullptr) Lib().SQLFreeEnv(henv);
}

SQLHDBC Session::NewDbc()
{
    SQLHDBC h = nullptr;
    EXPECT_EQ(Lib().SQLAllocConnect(henv, &h), SQL_SUCCESS);
    if (h != nullptr) dbcs_.push_back(h);
    return h;
}

// With prc the caller judges the outcome; without it, anything but success fails the test. The
// handle is returned even after a failed connect, so its diagnostics can be read.
SQLHDBC Session::Connect(const char* entry, SQLRETURN* prc, const char* user, const char* pw)
{
    SQLHDBC h = NewDbc();
    if (h == nullptr) return nullptr;
    SQLRETURN rc = Lib().SQLConnect(h, Sql(entry), SQL_NTS, Sql(user), user != nullptr ? SQL_NTS : 0, Sql(pw),
                                    pw != nullptr ? SQL_NTS : 0);
    if (prc != nullptr)
        *prc = rc;
    else
        EXPECT_EQ(rc, SQL_SUCCESS) << entry << ": " << Show(Diag(h));
    return h;
}

SQLHSTMT Session::Stmt(SQLHDBC hdbc)
{
    SQLHSTMT h = nullptr;
    EXPECT_EQ(Lib().SQLAllocStmt(hdbc, &h), SQL_SUCCESS) << Show(Diag(hdbc));
    return h;
}

DiagRow Diag(SQLHDBC hdbc, SQLHSTMT hstmt)
{
    SQLCHAR state[6] = {};
    SQLINTEGER native = -99;
    SQLCHAR msg[600] = {};
    SQLSMALLINT cb = 0;
    // Only one handle is passed, the statement if there is one. The -99 shows when the native code
    // was never written.
    SQLRETURN rc = Lib().SQLError(nullptr, hstmt != nullptr ? nullptr : hdbc, hstmt, state, &native, msg, sizeof msg, &cb);
    return {rc, reinterpret_cast<char*>(state), native, reinterpret_cast<char*>(msg)};
}

std::string InfoText(SQLHDBC h, SQLUSMALLINT type, SQLSMALLINT cbMax, SQLRETURN* prc, SQLSMALLINT* pcb)
{
    char buf[300];
    // The filler exposes a missing terminator: the text returned then runs on into '#' characters,
    // and strnlen stops at the end of the buffer.
    std::memset(buf, '#', sizeof buf);
    *prc = Lib().SQLGetInfo(h, type, buf, cbMax, pcb);
    return std::string(buf, strnlen(buf, sizeof buf));
}

std::string OdbcEntry(const std::string& name, const std::string& dsn, const std::string& user, const std::string& pw,
                      const std::string& more)
{
    std::string e = name + "\ndbtype ODBC\ndbname " + dsn + "\n";
    if (!user.empty()) e += "username " + user + "\n";
    if (!pw.empty()) e += "password " + pw + "\n";
    // The "&" closes the entry on a line of its own, so each line in more must bring its own
    // newline.
    return e + more + "&\n";
}

void FakeTest::SetUp()
{
    // A fatal failure in SetUp keeps the test body from running, so no null pointer gets called.
    ASSERT_NE(Lib().lib, nullptr);
    ASSERT_NE(dm.reset, nullptr);
    // Has to come before the sources, which it would otherwise wipe out.
    dm.reset();
    dm.source("FAKE", "FakeBase", "fakedrv.so", 0, 1, 1, kPassword);
    dm.source("AS1", "FakeBase", "fakedrv.so", 1, 1, 1, kPassword);
    dm.source("AS2", "FakeBase", "fakedrv.so", 2, 1, 1, kPassword);
    dm.source("PRES", "FakeBase", "fakedrv.so", 0, 2, 2, kPassword);
    dm.source("MSS", "Microsoft SQL Server", "fakedrv.so", 0, 1, 1, kPassword);
    dm.source("ORA", "Oracle 19", "fakedrv.so", 0, 1, 1, kPassword);
    // Encoded by the library itself; the DECODE entry connects only if decoding gives back the
    // password its source expects.
    const std::string encoded = Lib().SQLPasswdEncode(const_cast<char*>(kPassword));
    scene.Entries(OdbcEntry("FAKE1", "FAKE", "scott", kPassword) +
                  OdbcEntry("OFF1", "AS1", "scott", kPassword, "transaction off\n") +
                  OdbcEntry("OFF2", "AS2", "scott", kPassword, "transaction off\n") +
                  OdbcEntry("ON1", "AS1", "scott", kPassword, "transaction on\n") +
                  OdbcEntry("PRES1", "PRES", "scott", kPassword) +
                  OdbcEntry("XA", "FAKE", "scott", kPassword, "oltpname XA\n") +
                  OdbcEntry("DTC", "FAKE", "scott", kPassword, "oltpname DTC\n") +
                  OdbcEntry("XAOFF", "FAKE", "scott", kPassword, "oltpname XA\ntransaction off\n") +
                  OdbcEntry("CURS", "FAKE", "scott", kPassword,
                            "cursor_type SQL_CURSOR_KEYSET_DRIVEN\nconcurrency SQL_CONCUR_LOCK\n") +
                  OdbcEntry("BADCURS", "FAKE", "scott", kPassword, "cursor_type SQL_CURSR_KEYSET\nconcurrency LOCK\n") +
                  OdbcEntry("BADPW", "FAKE", "scott", "Wr0ng") +
                  OdbcEntry("DECODE", "FAKE", "scott", encoded, "pwinput DECODE\n") +
                  OdbcEntry("UNDECODABLE", "FAKE", "scott", "abc", "pwinput DECODE\n") +
                  OdbcEntry("MSS1", "MSS", "scott", kPassword) + OdbcEntry("ORA1", "ORA", "scott", kPassword) +
                  OdbcEntry("NOSETPARAM", "FAKE", "scott", kPassword, "usesetparam no\n") +
                  OdbcEntry("DBCS", "FAKE", "scott", kPassword, "DBCSProtect ON\n") +
                  OdbcEntry("NINE", "FAKE", "ninechars", kPassword));
}

}  // namespace odbct
