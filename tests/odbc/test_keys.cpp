// Taking over an entry: the keys of the entry and the caller's user and password, as
// ODBCSetConnInfo stores them in the connection record and the driver's record, called
// straight in the driver on a record of the test's own.
#include "odbc_util.h"
#include "support/libdir.h"

using namespace odbct;

namespace {

// Both stay null when the library cannot be loaded, and one alone when its symbol is missing.
struct Drv {
    CLIFnSetConnInfo setConnInfo = nullptr;
    CLIFnChkConnInfo chkConnInfo = nullptr;
};

// Loads the driver on first use and keeps it loaded, since the static holds pointers into it.
// RTLD_LOCAL keeps its names from resolving symbols of other libraries.
const Drv& Driver()
{
    static const Drv d = [] {
        Drv r;
        void* lib = dlopen(tsup::LibPath("odbcdrv").c_str(), RTLD_NOW | RTLD_LOCAL);
        if (lib == nullptr) return r;
        r.setConnInfo = reinterpret_cast<CLIFnSetConnInfo>(dlsym(lib, "ODBCSetConnInfo"));
        r.chkConnInfo = reinterpret_cast<CLIFnChkConnInfo>(dlsym(lib, "ODBCChkConnInfo"));
        return r;
    }();
    return d;
}

struct Key {
    const char* name;
    const char* value;  // null: a line without a value
};

// A connection record and an entry's parameter list, released at the end.
class Record {
public:
    // An empty list, for tests that hang in their own parameters or need none.
    Record() : Record(std::initializer_list<Key>{}) {}
    Record(const Record&) = delete;
    Record& operator=(const Record&) = delete;
    explicit Record(std::initializer_list<Key> keys)
    {
        // The zeroed record makes every text field empty and every pointer null, so the destructor
        // can free vcServer and dbcinfo even if no call has set them.
        std::memset(&dbc, 0, sizeof dbc);
        dbc.state = CLI_DBC_UNCONNECTED;
        int32_t line = 2;
        CLIDBParam** tail = &params;
        for (const Key& k : keys) {
            // Copied with strdup because the driver may take a value over and the destructor
            // releases what is left with free.
            auto* p = new CLIDBParam{strdup(k.name), k.value != nullptr ? strdup(k.value) : nullptr, line++, nullptr};
            *tail = p;
            tail = &p->plNext;
        }
    }
    // A value the driver has moved away is null in the list, so it is freed once, through the
    // record that now holds it. The nodes come from new and go with delete; the texts go with
    // free.
    ~Record()
    {
        while (params != nullptr) {
            CLIDBParam* n = params->plNext;
            std::free(params->vcEntName);
            std::free(params->vcEntValue);
            delete params;
            params = n;
        }
        std::free(dbc.vcServer);
        std::free(dbc.dbcinfo);
    }
    // A null user or password means the caller gave none, and the entry's own keys then apply.
    SQLRETURN Set(const char* user = nullptr, SQLSMALLINT cbUser = SQL_NTS, const char* pw = nullptr,
                  SQLSMALLINT cbPw = SQL_NTS)
    {
        return Driver().setConnInfo(&dbc, nullptr, params, const_cast<char*>(user), cbUser, const_cast<char*>(pw), cbPw,
                                    1, 20);
    }
    // Null until a call has succeeded.
    ODBCDbcInfo* info() const { return static_cast<ODBCDbcInfo*>(dbc.dbcinfo); }
    std::string state() const { return dbc.sqlca.sqlerr; }
    std::string message() const { return dbc.sqlca.sqlerrm; }

    CLIDbc dbc;
    CLIDBParam* params = nullptr;
};

class OdbcKeys : public ::testing::Test {
protected:
    // The message texts are compared word for word, so the locale is fixed while each test runs.
    ScopedEnv lang_{"LC_ALL", "C"};
};

TEST_F(OdbcKeys, DefaultsWithoutKeys)
{
    // A driver that could not be loaded shows up here as a failed check, not as a call through a
    // null pointer.
    ASSERT_NE(Driver().setConnInfo, nullptr);
    Record r({{"dbtype", "ODBC"}});
    // Given values that differ from the expected ones, so the checks at the end prove that the
    // call wrote both fields.
    r.dbc.pwinput = 0;
    std::strcpy(r.dbc.account, "acct");
    ASSERT_EQ(r.Set(), SQL_SUCCESS);
    ASSERT_NE(r.info(), nullptr);
    EXPECT_EQ(r.info()->fTransaction, 1);
    EXPECT_EQ(r.info()->fUsesetparam, 1);
    EXPECT_EQ(r.info()->fEnlist, ENLIST_NONE);
    EXPECT_EQ(r.info()->cursor_type, 0);
    EXPECT_EQ(r.info()->concurrency, 1);
    EXPECT_EQ(r.info()->fDBCSProtect, 0);
    EXPECT_EQ(r.info()->pEntry, nullptr);
    EXPECT_EQ(r.dbc.pwinput, 1);
    EXPECT_STREQ(r.dbc.account, "");
}

// Each key's values; a diagnostic is the row left (line numbers count from 2 here).
TEST_F(OdbcKeys, KeyValues)
{
    // One character more than the longest accepted: 63 for a user and 31 for a password.
    const std::string user64(64, 'u');
    const std::string pw32(32, 'p');
    const struct {
        std::vector<Key> keys;
        int16_t fTransaction, fEnlist, fUsesetparam, fDBCSProtect;
        int32_t cursor_type, concurrency;
        uint8_t pwinput;
        const char* user;
        const char* pw;
        const char* message;  // "" for none
    } cases[] = {
        {{{"transaction", "off"}}, 0, 0, 1, 0, 0, 1, 1, "", "", ""},
        {{{"transaction", "onward"}}, 1, 0, 1, 0, 0, 1, 1, "", "", ""},
        {{{"transaction", "off"}, {"transaction", "ON"}}, 0, 0, 1, 0, 0, 1, 1, "", "", "3:The content of the entry is invalid."},
        {{{"oltpname", "DTC"}}, 1, 1, 1, 0, 0, 1, 1, "", "", ""},
        {{{"oltpname", "XA"}, {"transaction", "off"}}, 0, 2, 1, 0, 0, 1, 1, "", "", "transaction / oltpname:\" unmatched."},
        {{{"oltpname", "TUX"}}, 1, 0, 1, 0, 0, 1, 1, "", "", "2:The content of the entry is invalid."},
        {{{"cursor_type", "SQL_CURSOR_KEYSET_DRIVEN"}, {"concurrency", "SQL_CONCUR_LOCK"}}, 1, 0, 1, 0, 1, 2, 1, "", "", ""},
        {{{"cursor_type", "SQL_CURSOR_STATIC"}, {"concurrency", "SQL_CONCUR_ROWVER"}}, 1, 0, 1, 0, 3, 3, 1, "", "", ""},
        {{{"cursor_type", "SQL_CURSR_KEYSET"}, {"concurrency", "READ_ONLY"}}, 1, 0, 1, 0, -1, -1, 1, "", "", ""},
        {{{"usesetparam", "no"}, {"dbcsprotect", "On"}}, 1, 0, 0, 1, 0, 1, 1, "", "", ""},
        {{{"usesetparam", "yes"}, {"dbcsprotect", "off"}}, 1, 0, 1, 0, 0, 1, 1, "", "", ""},
        {{{"pwinput", "decode"}}, 1, 0, 1, 0, 0, 1, 0, "", "", ""},
        {{{"pwinput", "DECODE"}, {"pwinput", "plain"}}, 1, 0, 1, 0, 0, 1, 0, "", "", "3:The content of the entry is invalid."},
        {{{"username", "scott"}, {"password", "tiger"}}, 1, 0, 1, 0, 0, 1, 1, "scott", "tiger", ""},
        {{{"username", "scott"}, {"username", "adams"}}, 1, 0, 1, 0, 0, 1, 1, "scott", "", "3:The entry is defined twice."},
        {{{"username", nullptr}, {"username", "adams"}}, 1, 0, 1, 0, 0, 1, 1, "adams", "", ""},
        // Too long to keep whole: refused, never cut.
        {{{"username", user64.c_str()}}, 1, 0, 1, 0, 0, 1, 1, "", "", "2:The content of the entry is invalid."},
        {{{"password", pw32.c_str()}}, 1, 0, 1, 0, 0, 1, 1, "", "", "2:The content of the entry is invalid."},
        {{{"passwd", "Sekr1t"}}, 1, 0, 1, 0, 0, 1, 1, "", "", "2:The content of the entry is invalid."},
    };
    for (const auto& c : cases) {
        Record r;
        // Built by hand because the constructor takes an initializer list and the keys here are a
        // vector. The nodes hang on r.params, so the record still releases them.
        CLIDBParam** tail = &r.params;
        int32_t line = 2;
        for (const Key& k : c.keys) {
            *tail = new CLIDBParam{strdup(k.name), k.value != nullptr ? strdup(k.value) : nullptr, line++, nullptr};
            tail = &(*tail)->plNext;
        }
        const std::string what = std::string(c.keys[0].name) + "=" + (c.keys[0].value ? c.keys[0].value : "<null>");
        // Success is expected even for the rows with a message.
        ASSERT_EQ(r.Set(), SQL_SUCCESS) << what;
        EXPECT_EQ(r.info()->fTransaction, c.fTransaction) << what;
        EXPECT_EQ(r.info()->fEnlist, c.fEnlist) << what;
        EXPECT_EQ(r.info()->fUsesetparam, c.fUsesetparam) << what;
        EXPECT_EQ(r.info()->fDBCSProtect, c.fDBCSProtect) << what;
        EXPECT_EQ(r.info()->cursor_type, c.cursor_type) << what;
        EXPECT_EQ(r.info()->concurrency, c.concurrency) << what;
        EXPECT_EQ(r.dbc.pwinput, c.pwinput) << what;
        EXPECT_STREQ(r.dbc.usrname, c.user) << what;
        EXPECT_STREQ(r.dbc.passwd, c.pw) << what;
        EXPECT_EQ(r.message(), c.message) << what;
        // The state goes with the message: 08001 where there is one, empty where there is none.
        EXPECT_EQ(r.state(), c.message[0] != '\0' ? "08001" : "") << what;
    }
}

TEST_F(OdbcKeys, DbnameMovesToTheConnection)
{
    Record r({{"dbname", "LITE"}, {"dbname", "OTHER"}});
    ASSERT_EQ(r.Set(), SQL_SUCCESS);
    ASSERT_NE(r.dbc.vcServer, nullptr);
    EXPECT_STREQ(r.dbc.vcServer, "LITE");
    // The text has changed owner: it is now vcServer, and the null here keeps it from being
    // released twice.
    EXPECT_EQ(r.params->vcEntValue, nullptr);
    EXPECT_EQ(r.message(), "3:The entry is defined twice.");

    // A server text the library already holds stays.
    Record s({{"dbname", "LITE"}});
    // Allocated with strdup because the record's destructor frees it.
    s.dbc.vcServer = strdup("GIVEN");
    ASSERT_EQ(s.Set(), SQL_SUCCESS);
    EXPECT_STREQ(s.dbc.vcServer, "GIVEN");
    EXPECT_EQ(s.message(), "2:The entry is defined twice.");
}

// The caller's user and password replace the entry's; what does not fit whole is
// refused with HY090 and changes nothing.
TEST_F(OdbcKeys, CallerUserAndPassword)
{
    const std::string u63(63, 'a'), u64(64, 'a'), p31(31, 'b'), p32(32, 'b');
    // 33 characters with its quotes, yet accepted: the limit of 31 applies to what remains once
    // they are removed.
    const std::string q31 = "'" + p31 + "'";
    // A length of zero or more counts characters, so "adamsXYZ" with 5 gives adams. SQL_NTS, which
    // is -3, is the one negative length accepted; -5 and -1 are refused. Quotes are removed only
    // as a pair, so a lone quote stays as the password.
    const struct {
        const char* user;
        SQLSMALLINT cbUser;
        const char* pw;
        SQLSMALLINT cbPw;
        SQLRETURN rc;
        const char* wantUser;
        const char* wantPw;
        const char* state;
    } cases[] = {
        {"adams", SQL_NTS, "'secret'", 8, SQL_SUCCESS, "adams", "secret", ""},
        {"adamsXYZ", 5, "'quoted'", SQL_NTS, SQL_SUCCESS, "adams", "quoted", ""},
        {"", 0, "'", SQL_NTS, SQL_SUCCESS, "", "'", ""},
        {u63.c_str(), SQL_NTS, p31.c_str(), SQL_NTS, SQL_SUCCESS, u63.c_str(), p31.c_str(), ""},
        {"adams", SQL_NTS, q31.c_str(), SQL_NTS, SQL_SUCCESS, "adams", p31.c_str(), ""},
        {u64.c_str(), SQL_NTS, "x", SQL_NTS, SQL_ERROR, "scott", "tiger", "HY090"},
        {"adams", SQL_NTS, p32.c_str(), SQL_NTS, SQL_ERROR, "scott", "tiger", "HY090"},
        {"adams", -5, "x", SQL_NTS, SQL_ERROR, "scott", "tiger", "HY090"},
        {"adams", SQL_NTS, "x", -1, SQL_ERROR, "scott", "tiger", "HY090"},
        {nullptr, 0, nullptr, 0, SQL_SUCCESS, "scott", "tiger", ""},
    };
    for (const auto& c : cases) {
        // The entry has a user and a password of its own, so the last row, with null for both,
        // ends with scott and tiger.
        Record r({{"username", "scott"}, {"password", "tiger"}, {"transaction", "off"}});
        // What a refusal must leave as it was.
        std::strcpy(r.dbc.usrname, "scott");
        std::strcpy(r.dbc.passwd, "tiger");
        const std::string what = std::string(c.user ? c.user : "<null>") + "/" + std::to_string(c.cbUser);
        EXPECT_EQ(r.Set(c.user, c.cbUser, c.pw, c.cbPw), c.rc) << what;
        EXPECT_STREQ(r.dbc.usrname, c.wantUser) << what;
        EXPECT_STREQ(r.dbc.passwd, c.wantPw) << what;
        EXPECT_EQ(r.state(), c.state) << what;
        // A refused call leaves no driver record behind, and a successful one always does.
        EXPECT_EQ(r.info() == nullptr, c.rc == SQL_ERROR) << what;
    }
    Record r;
    // Without a parameter list the call is refused, and the reason is stored in the connection
    // record.
    EXPECT_EQ(Driver().setConnInfo(&r.dbc, nullptr, nullptr, nullptr, 0, nullptr, 0, 1, 1), SQL_ERROR);
    EXPECT_EQ(r.state(), "HY009");
    // With no connection record there is nowhere to leave a state, so only the return code can be
    // checked.
    EXPECT_EQ(Driver().setConnInfo(nullptr, nullptr, r.params, nullptr, 0, nullptr, 0, 1, 1), SQL_ERROR);
}

TEST_F(OdbcKeys, CheckComparesWholeTexts)
{
    CLIDbc dbc{};
    const std::string user40(40, 'w');
    std::strcpy(dbc.usrname, user40.c_str());
    std::strcpy(dbc.passwd, "tiger");
    const std::string user70 = std::string(63, 'x') + "1234567";
    // A mismatch returns 100. The rows differ from the stored texts as little as possible: one
    // more character at the end of the user or password, or one letter in the other case.
    const struct {
        std::string user, pw;
        SQLRETURN rc;
    } cases[] = {
        {user40, "tiger", SQL_SUCCESS},
        {user40 + "w", "tiger", 100},
        {user40, "tiger7", 100},
        {user40, "Tiger", 100},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Driver().chkConnInfo(&dbc, const_cast<char*>(c.user.c_str()), const_cast<char*>(c.pw.c_str())), c.rc)
            << c.user << "/" << c.pw;
    // A stored user of 63 characters is not matched by a longer one that begins with it.
    std::strcpy(dbc.usrname, user70.substr(0, 63).c_str());
    // The 70 characters begin with the 63 stored ones, so a comparison that stopped at the stored
    // length would wrongly match.
    EXPECT_EQ(Driver().chkConnInfo(&dbc, const_cast<char*>(user70.c_str()), const_cast<char*>("tiger")), 100);
    // A missing record has its own return code and is not reported as a mismatch.
    EXPECT_EQ(Driver().chkConnInfo(nullptr, nullptr, nullptr), SQL_INVALID_HANDLE);
}

}  // namespace
