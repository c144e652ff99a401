// Where each connect text's data lives, the accounts of a database, and the calls
// that make a database and its accounts.
#include "orart_int.h"
#include "pf.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace orart {

namespace {

const char kConfFile[] = "orart.conf";
const char kDefaultDb[] = "orart.db";
// The count is written into each stored hash and VerifyHash reads it back from there, so raising
// it touches new accounts only. VerifyHash also uses it for the work it does when the stored text
// is empty or does not parse.
const int kIterations = 100000;   // PBKDF2-HMAC-SHA256 rounds for new accounts
const size_t kSaltLen = 16;
// Derive writes this many bytes and VerifyHash refuses a stored hash of another length, so a new
// value here would shut out the password accounts already stored. LoginMark relies on it as well,
// as the size of an HMAC-SHA256.
const size_t kHashLen = 32;

// Strips '\r' along with blanks and tabs, so a configuration file with CRLF line ends reads the
// same. Text of nothing but these characters gives an empty string.
std::string Trim(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos)
        return std::string();
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// The settings one read of the configuration yields. The numbers keep these defaults unless the
// file gives a value in range. vConnect stays in file order, which matters because ResolveConnect
// takes the first match when a text is listed twice.
struct Conf {
    std::string vcDefault;
    int iBusyMs = 10000;
    int iIdleKeep = kIdleKeepDefault;
    std::vector<std::pair<std::string, std::string>> vConnect;   // upper-case text -> file
};

// A relative name counts from the configuration folder, so the database found does not depend on
// the directory the program was started in. Empty and absolute names pass through unchanged.
std::string ResolveFile(const std::string& f)
{
    if (f.empty() || f[0] == '/')
        return f;
    return pf::JoinPath(pf::ConfigDir(), f);
}

// orart.conf in the configuration folder; a missing file is an empty configuration.
Conf ReadConf()
{
    Conf c;
    std::ifstream in(pf::JoinPath(pf::ConfigDir(), kConfFile));
    std::string line, section;
    while (in && std::getline(in, line)) {
        line = Trim(line);
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line[0] == '[') {
            size_t e = line.find(']');
            // In "[Connect]" the ']' is at index 8, so substr(1, 7) gives "Connect", kept as
            // CONNECT. Without a ']' the rest of the line is the name. Lines ahead of the first
            // section header match neither branch below and are dropped.
            section = UpperAscii(Trim(line.substr(1, e == std::string::npos ? std::string::npos : e - 1)));
            continue;
        }
        if (section == "CONNECT") {
            // Connect texts may hold '=': the file name follows the last one.
            size_t eq = line.rfind('=');
            if (eq == std::string::npos)
                continue;
            // "(HOST=a)(SID=b)=sales.db" gives the key "(HOST=A)(SID=B)" and the value "sales.db".
            // Only the key is upper-cased, as file names are case-sensitive here. It follows that
            // a file name in this section cannot hold '='.
            std::string key = UpperAscii(Trim(line.substr(0, eq)));
            std::string val = Trim(line.substr(eq + 1));
            if (!key.empty() && !val.empty())
                c.vConnect.push_back({key, ResolveFile(val)});
        } else if (section == "DEFAULT") {
            size_t eq = line.find('=');
            if (eq == std::string::npos)
                continue;
            std::string key = UpperAscii(Trim(line.substr(0, eq)));
            std::string val = Trim(line.substr(eq + 1));
            if (key == "DATABASE" && !val.empty())
                c.vcDefault = ResolveFile(val);
            else if (key == "BUSY_TIMEOUT_MS") {
                int v = atoi(val.c_str());
                // A number outside the range is ignored and the value held so far stays, so 700000
                // leaves the default of 10000 in place.
                if (v >= 0 && v <= 600000)
                    c.iBusyMs = v;
            } else if (key == "IDLE_HANDLES") {
                int v = atoi(val.c_str());
                if (v >= 0 && v <= kIdleKeepMax)
                    c.iIdleKeep = v;
            }
        }
    }
    // Without a per-user folder (no HOME, or a set-user-id process) there is no
    // default database: never a file relative to the current directory.
    if (c.vcDefault.empty()) {
        const std::string dir = pf::UserDataDir();
        if (!dir.empty()) c.vcDefault = pf::JoinPath(dir, kDefaultDb);
    }
    return c;
}

// Writes two lower-case digits per byte, high half first: 0xA7 becomes "a7". Unhex accepts no
// upper-case digits, so the two have to change together.
std::string Hex(const unsigned char* p, size_t n)
{
    static const char k[] = "0123456789abcdef";
    std::string r;
    for (size_t i = 0; i < n; ++i) {
        r += k[p[i] >> 4];
        r += k[p[i] & 15];
    }
    return r;
}

// Fails on an odd length or on a character outside 0-9 and a-f. After a failure *out may hold the
// bytes decoded so far and must not be used. An empty string succeeds with no bytes.
bool Unhex(const std::string& s, std::vector<unsigned char>* out)
{
    if (s.size() % 2)
        return false;
    out->clear();
    for (size_t i = 0; i < s.size(); i += 2) {
        unsigned v = 0;
        for (int k = 0; k < 2; ++k) {
            char c = s[i + k];
            v <<= 4;
            if (c >= '0' && c <= '9')
                v |= static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f')
                v |= static_cast<unsigned>(c - 'a' + 10);
            else
                return false;
        }
        out->push_back(static_cast<unsigned char>(v));
    }
    return true;
}

// Passwords compare case-insensitively, as Oracle 9 did: the hash is taken of the
// upper-cased text.
bool Derive(const std::string& password, const unsigned char* salt, size_t cbSalt, int iter, unsigned char* out)
{
    std::string up = UpperAscii(password);
    bool fOk = PKCS5_PBKDF2_HMAC(up.data(), static_cast<int>(up.size()), salt, static_cast<int>(cbSalt), iter,
                                 EVP_sha256(), static_cast<int>(kHashLen), out) == 1;
    // The upper-cased copy holds the password a second time, so it is wiped whether or not the
    // derivation worked.
    pf::SecureZero(up.data(), up.size());
    return fOk;
}

// Builds the PWHASH text that VerifyHash takes apart again. A fresh random salt per call gives two
// accounts with the same password different texts. *out is left alone on failure.
bool MakeHash(const std::string& password, std::string* out)
{
    unsigned char salt[kSaltLen], hash[kHashLen];
    if (RAND_bytes(salt, sizeof salt) != 1 || !Derive(password, salt, sizeof salt, kIterations, hash))
        return false;
    *out = "pbkdf2-sha256$" + std::to_string(kIterations) + "$" + Hex(salt, sizeof salt) + "$" +
           Hex(hash, sizeof hash);
    return true;
}

// Derives again with the salt and round count found in the stored text, so hashes made with
// another count still verify. The upper bound on rounds keeps a damaged row from occupying the
// process for a very long time. Text that does not split into four valid parts is a failed login,
// not an error of its own.
bool VerifyHash(const std::string& password, const std::string& stored)
{
    // pbkdf2-sha256$<rounds>$<salt>$<hash>
    std::vector<std::string> parts;
    std::stringstream ss(stored);
    std::string p;
    while (std::getline(ss, p, '$'))
        parts.push_back(p);
    std::vector<unsigned char> salt, want;
    int iter = parts.size() == 4 ? atoi(parts[1].c_str()) : 0;
    if (parts.size() != 4 || parts[0] != "pbkdf2-sha256" || iter < 1 || iter > 10000000 ||
        !Unhex(parts[2], &salt) || !Unhex(parts[3], &want) || want.size() != kHashLen) {
        unsigned char dummy[kHashLen];
        unsigned char zsalt[kSaltLen] = {};
        Derive(password, zsalt, sizeof zsalt, kIterations, dummy);   // same cost as a real check
        return false;
    }
    unsigned char got[kHashLen];
    if (!Derive(password, salt.data(), salt.size(), iter, got))
        return false;
    // CRYPTO_memcmp takes the same time wherever the first difference lies, which memcmp does not
    // promise.
    return CRYPTO_memcmp(got, want.data(), kHashLen) == 0;
}

// Successful logins of this process, so that a repeated connect skips the slow hash.
// Each is an HMAC-SHA256 under a random key of this process over the database, the
// account, its stored hash and the password given: it never holds the password, and a
// changed account (new stored hash) no longer matches. Wiped when the process ends.
const size_t kLoginSlots = 32;
// The marks form a ring of kLoginSlots entries, with iNext as the slot to be written next.
// LoginMark, LoginSeen and RememberLogin take no lock themselves: the caller must hold mx around
// them, because they share the key, the slots and iNext.
struct LoginCache {
    std::mutex mx;
    bool fKey = false;
    unsigned char abKey[32] = {};
    unsigned char aabSeen[kLoginSlots][kHashLen] = {};
    bool afUsed[kLoginSlots] = {};
    size_t iNext = 0;
    ~LoginCache()
    {
        pf::SecureZero(abKey, sizeof abKey);
        pf::SecureZero(aabSeen, sizeof aabSeen);
    }
};
LoginCache g_logins;

// The login's mark under the process key; false when no key could be drawn.
bool LoginMark(sqlite3* db, const std::string& account, const std::string& stored, const std::string& password,
               unsigned char out[kHashLen])
{
    // The key is drawn at the first login and then kept, since a new key would make the marks
    // already stored unmatchable. If no random bytes can be had, fKey stays false and the next
    // login tries again.
    if (!g_logins.fKey) {
        if (RAND_bytes(g_logins.abKey, sizeof g_logins.abKey) != 1)
            return false;
        g_logins.fKey = true;
    }
    const char* file = sqlite3_db_filename(db, "main");
    // The zero bytes keep the parts apart: without them account "AB" with stored text "C" would
    // give the same message as "A" with "BC". The password goes in as typed, so "Tiger" and
    // "TIGER" get separate marks and each passes the slow check once, though VerifyHash treats
    // them alike.
    std::string msg = std::string(file ? file : "") + '\0' + account + '\0' + stored + '\0';
    msg += password;
    unsigned int n = 0;
    bool fOk = HMAC(EVP_sha256(), g_logins.abKey, sizeof g_logins.abKey,
                    reinterpret_cast<const unsigned char*>(msg.data()), msg.size(), out, &n) != nullptr &&
               n == kHashLen;
    pf::SecureZero(msg.data(), msg.size());
    return fOk;
}

bool LoginSeen(const unsigned char mark[kHashLen])
{
    bool fSeen = false;
    // Goes through all slots without stopping at a match, so the time taken does not depend on
    // which slot matched.
    for (size_t i = 0; i < kLoginSlots; ++i)
        fSeen |= g_logins.afUsed[i] && CRYPTO_memcmp(g_logins.aabSeen[i], mark, kHashLen) == 0;
    return fSeen;
}

// Looks again before storing, because CheckLogin lets go of the lock during the slow hash and two
// threads may have verified the same login meanwhile. Once slot 31 is written iNext returns to 0
// and the oldest mark is overwritten.
void RememberLogin(const unsigned char mark[kHashLen])
{
    if (LoginSeen(mark))
        return;
    memcpy(g_logins.aabSeen[g_logins.iNext], mark, kHashLen);
    g_logins.afUsed[g_logins.iNext] = true;
    g_logins.iNext = (g_logins.iNext + 1) % kLoginSlots;
}

// Uses the effective user id and upper-cases the name, as unquoted account names are stored that
// way. An empty result means the id has no entry or the lookup failed; CheckLogin refuses an OS
// login under an empty name.
std::string OsUser()
{
    struct passwd pw, *res = nullptr;
    char buf[4096];
    if (getpwuid_r(geteuid(), &pw, buf, sizeof buf, &res) != 0 || !res)
        return std::string();
    return UpperAscii(pw.pw_name);
}

void SetMsg(char* msg, size_t cb, const std::string& text)
{
    if (!msg || cb == 0)
        return;
    // Cuts the text to leave room for the final zero: with cb of 8, a text of 10 characters is
    // copied as 7 and msg[7] ends it.
    size_t n = text.size() < cb - 1 ? text.size() : cb - 1;
    memcpy(msg, text.data(), n);
    msg[n] = 0;
}

// Creates missing parents first by calling itself on the part before the last '/'. For /a/b/c with
// only /a present, it stops at /a, makes /a/b and then /a/b/c, each with mode 0700. EEXIST counts
// as success because another process may create the folder between the stat and the mkdir.
bool MakeDirs(const std::string& dir)
{
    if (dir.empty())
        return true;
    struct stat st;
    if (stat(dir.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    size_t slash = dir.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !MakeDirs(dir.substr(0, slash)))
        return false;
    return mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
}

// Each table is made only if absent, so running this on an existing database keeps its rows.
// ORART$SOURCE is keyed by NAME alone, so units of different types share one set of names, which
// CompileUnit has to check for.
const char kSchema[] =
    "CREATE TABLE IF NOT EXISTS ORART$USERS(USERNAME TEXT PRIMARY KEY, USER_ID INTEGER NOT NULL, PWHASH TEXT, "
    "OS_LOGIN INTEGER NOT NULL DEFAULT 0, CREATED TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS ORART$OBJECTS(OBJECT_NAME TEXT PRIMARY KEY, OWNER TEXT NOT NULL, "
    "OBJECT_TYPE TEXT NOT NULL, CREATED TEXT);"
    "CREATE TABLE IF NOT EXISTS ORART$PRIVS(GRANTEE TEXT NOT NULL, OWNER TEXT NOT NULL, TABLE_NAME TEXT NOT "
    "NULL, GRANTOR TEXT NOT NULL, SELECT_PRIV TEXT, INSERT_PRIV TEXT, DELETE_PRIV TEXT, UPDATE_PRIV TEXT, "
    "REFERENCES_PRIV TEXT, ALTER_PRIV TEXT, INDEX_PRIV TEXT, CREATED TEXT, "
    "PRIMARY KEY(GRANTEE, OWNER, TABLE_NAME, GRANTOR));"
    "CREATE TABLE IF NOT EXISTS ORART$SOURCE(NAME TEXT PRIMARY KEY, TYPE TEXT NOT NULL, OWNER TEXT NOT NULL, "
    "TEXT TEXT NOT NULL, STATUS TEXT NOT NULL, CREATED TEXT);"
    "CREATE TABLE IF NOT EXISTS ORART$SETTINGS(NAME TEXT PRIMARY KEY, VALUE TEXT);";

// Inserts one account and returns 0 or a negative error code with its text in *msg. A null or
// empty password is accepted only with ORART_ACCOUNT_OS_LOGIN and is stored as a NULL hash; such
// an account cannot log in by password. The new USER_ID is the highest plus one, starting at 1, so
// the caller must hold the write transaction.
int AddAccount(sqlite3* db, const std::string& user, const char* password, int flags, std::string* msg)
{
    std::string hash;
    if (password && *password) {
        if (!MakeHash(password, &hash)) {
            *msg = "ORA-00600: password hash failed";
            return -600;
        }
    } else if (!(flags & ORART_ACCOUNT_OS_LOGIN)) {
        *msg = "ORA-00988: missing or invalid password(s)";
        return -988;
    }
    sqlite3_stmt* p = nullptr;
    const char* sql =
        "INSERT INTO ORART$USERS(USERNAME, USER_ID, PWHASH, OS_LOGIN, CREATED) VALUES "
        "(?1, (SELECT coalesce(max(USER_ID), 0) + 1 FROM ORART$USERS), ?2, ?3, datetime('now','localtime'))";
    int rc = sqlite3_prepare_v2(db, sql, -1, &p, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_bind_text(p, 1, user.c_str(), -1, SQLITE_TRANSIENT);
        if (hash.empty())
            sqlite3_bind_null(p, 2);
        else
            sqlite3_bind_text(p, 2, hash.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(p, 3, (flags & ORART_ACCOUNT_OS_LOGIN) ? 1 : 0);
        rc = sqlite3_step(p);
    }
    sqlite3_finalize(p);
    // The mask reduces an extended result code to its basic one: 1555, a primary key violation, &
    // 0xFF is 19, SQLITE_CONSTRAINT. Here it means that the account name is taken.
    if (rc == SQLITE_CONSTRAINT || (rc & 0xFF) == SQLITE_CONSTRAINT) {
        *msg = MakeError(-1920).vcMsg;
        return -1920;
    }
    if (rc != SQLITE_DONE) {
        *msg = MakeError(-600, sqlite3_errmsg(db)).vcMsg;
        return -600;
    }
    // The account with the lowest USER_ID becomes the schema owner. OR IGNORE leaves the setting
    // alone once it exists, so accounts added later do not change it.
    sqlite3_exec(db, "INSERT OR IGNORE INTO ORART$SETTINGS VALUES('SCHEMA_OWNER', (SELECT USERNAME FROM "
                     "ORART$USERS ORDER BY USER_ID LIMIT 1))",
                 nullptr, nullptr, nullptr);
    return 0;
}

// Opens (fCreate: creates when missing) a file of the database and makes it owner-only.
// Refused when it is not a regular file of the calling user; a missing companion is fine.
int MakePrivate(const std::string& path, bool fCreate, std::string* msg)
{
    // O_NOFOLLOW refuses a symbolic link as the last part of the path, and O_NONBLOCK keeps the
    // open from hanging on a FIFO before the type check below can reject it.
    int flags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (fCreate ? O_CREAT : 0);
    int fd = open(path.c_str(), flags, 0600);
    if (fd < 0) {
        if (!fCreate && errno == ENOENT)
            return 0;
        *msg = "ORA-00600: cannot create " + path;
        return -600;
    }
    struct stat st {};
    int rc = 0;
    // The checks and the mode change go through the open descriptor rather than the path, so they
    // all concern the same file even if the name is changed to point elsewhere meanwhile.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *msg = "ORA-00600: " + path + " is not a regular file";
        rc = -600;
    } else if (st.st_uid != geteuid()) {
        *msg = "ORA-00600: " + path + " has another owner";
        rc = -600;
    } else if ((st.st_mode & 07777) != 0600 && fchmod(fd, 0600) != 0) {
        *msg = "ORA-00600: cannot make " + path + " owner-only";
        rc = -600;
    }
    close(fd);
    return rc;
}

// Opens the database for the account calls, falling back to the configured default path. On
// success the caller owns *pdb; on failure it is null and *msg holds the text. With fCreate an
// empty path fails in MakePrivate, as there is no file of that name to create.
int OpenAdmin(const char* dbPath, bool fCreate, sqlite3** pdb, std::string* path, std::string* msg)
{
    if (dbPath && *dbPath) {
        *path = dbPath;
    } else {
        Conf c = ReadConf();
        *path = c.vcDefault;
    }
    if (fCreate) {
        size_t slash = path->find_last_of('/');
        if (slash != std::string::npos && slash > 0 && !MakeDirs(path->substr(0, slash))) {
            *msg = "ORA-00600: cannot make the folder of " + *path;
            return -600;
        }
        // The file and its companions hold password hashes: owner-only, also when the
        // file was already there with a wider mode.
        for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
            // Only the database file itself is created here. The companions are SQLite's to make,
            // so one that does not exist is passed over.
            bool fMain = *suffix == '\0';
            int rc = MakePrivate(*path + suffix, fMain, msg);
            if (rc != 0)
                return rc;
        }
    } else if (!pf::FileExists(*path)) {
        *msg = MakeError(-1034).vcMsg;
        return -1034;
    }
    if (sqlite3_open_v2(path->c_str(), pdb, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
        !HardenConnection(*pdb)) {
        *msg = MakeError(-1034).vcMsg;
        // sqlite3_open_v2 can hand back a handle even when it fails, so it is closed here too;
        // closing a null handle does nothing.
        sqlite3_close_v2(*pdb);
        *pdb = nullptr;
        return -1034;
    }
    sqlite3_busy_timeout(*pdb, 10000);
    char* err = nullptr;
    if (sqlite3_exec(*pdb, "PRAGMA journal_mode=WAL", nullptr, nullptr, &err) != SQLITE_OK ||
        (fCreate && sqlite3_exec(*pdb, kSchema, nullptr, nullptr, &err) != SQLITE_OK)) {
        *msg = MakeError(-600, err ? err : "schema").vcMsg;
        sqlite3_free(err);
        sqlite3_close_v2(*pdb);
        *pdb = nullptr;
        return -600;
    }
    return 0;
}

// The common path of both account calls: check the name, open, insert inside one transaction,
// close, and copy the message out. A successful call leaves an empty message. OpenAdmin leaves
// nothing open when it fails, so only the success branch closes.
int Admin(const char* dbPath, const char* user, const char* password, int flags, bool fCreate, char* msg,
          size_t cbMsg)
{
    std::string text;
    std::string u = NormalizeUser(user);
    if (u.empty() || u.size() > 30) {
        SetMsg(msg, cbMsg, "ORA-01935: missing user or role name");
        return -1935;
    }
    sqlite3* db = nullptr;
    std::string path;
    int rc = OpenAdmin(dbPath, fCreate, &db, &path, &text);
    if (rc == 0) {
        // IMMEDIATE takes the write lock before AddAccount reads the highest USER_ID, so no other
        // process can insert between that read and the insert.
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        rc = AddAccount(db, u, password, flags, &text);
        sqlite3_exec(db, rc == 0 ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close_v2(db);
    }
    SetMsg(msg, cbMsg, rc == 0 ? "" : text);
    return rc;
}

}  // namespace

// A name in double quotes keeps its case and loses the quotes, so "Scott" in quotes stays Scott,
// while a bare scott becomes SCOTT. Null gives an empty name.
std::string NormalizeUser(const char* psz)
{
    std::string s = Trim(psz ? psz : "");
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"')
        return s.substr(1, s.size() - 2);
    return UpperAscii(s);
}

// Returns 1 with the path or 0 with *pd set. The configuration is read anew on each call, so an
// edit takes effect at the next connect. Empty text selects the default database, whose path may
// itself be empty when there is no user folder.
int ResolveConnect(const char* pszText, std::string* pPath, int* pBusyMs, Diag* pd, int* pIdleKeep)
{
    Conf c = ReadConf();
    *pBusyMs = c.iBusyMs;
    if (pIdleKeep)
        *pIdleKeep = c.iIdleKeep;
    std::string key = UpperAscii(Trim(pszText ? pszText : ""));
    if (key.empty()) {
        *pPath = c.vcDefault;
        return 1;
    }
    for (const auto& kv : c.vConnect)
        if (kv.first == key) {
            *pPath = kv.second;
            return 1;
        }
    *pd = MakeError(-12154);
    return 0;
}

// Looks the account up, then accepts it by its OS_LOGIN flag, by a remembered mark or by the slow
// hash, in that order of cost. *pUser is written only on success, but *pOwner as soon as the
// account is found. With ppKeep the statement stays with the caller, who passes it back next time
// to save preparing it.
bool CheckLogin(sqlite3* db, const std::string& user, const std::string& password, bool fOs,
                std::string* pUser, Diag* pd, sqlite3_stmt** ppKeep, std::string* pOwner)
{
    std::string name = fOs ? OsUser() : NormalizeUser(user.c_str());
    sqlite3_stmt* p = ppKeep ? *ppKeep : nullptr;
    // The schema owner comes in the same read (it only matters when the account is found);
    // a database without the settings table reads it as none.
    if (!p && sqlite3_prepare_v2(db,
                                 "SELECT USERNAME, PWHASH, OS_LOGIN, (SELECT VALUE FROM ORART$SETTINGS WHERE NAME = "
                                 "'SCHEMA_OWNER') FROM ORART$USERS WHERE USERNAME = ?1",
                                 -1, &p, nullptr) != SQLITE_OK) {
        sqlite3_finalize(p);
        p = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT USERNAME, PWHASH, OS_LOGIN FROM ORART$USERS WHERE USERNAME = ?1", -1, &p,
                               nullptr) != SQLITE_OK) {
            sqlite3_finalize(p);
            *pd = MakeError(-1034, "not a database of this run time");
            return false;
        }
    }
    // Either of the two queries may be in p, also when it came from ppKeep, so the column count
    // tells whether the owner was read.
    bool fOwnerCol = sqlite3_column_count(p) > 3;
    sqlite3_bind_text(p, 1, name.c_str(), -1, SQLITE_TRANSIENT);
    bool fFound = sqlite3_step(p) == SQLITE_ROW;
    std::string stored, account;
    bool fOsOk = false;
    if (fFound) {
        account = reinterpret_cast<const char*>(sqlite3_column_text(p, 0));
        const unsigned char* h = sqlite3_column_text(p, 1);
        stored = h ? reinterpret_cast<const char*>(h) : "";
        fOsOk = sqlite3_column_int(p, 2) != 0;
        const unsigned char* o = fOwnerCol ? sqlite3_column_text(p, 3) : nullptr;
        if (pOwner)
            *pOwner = o ? reinterpret_cast<const char*>(o) : "";
    }
    if (ppKeep) {
        // kept for the next connect on this handle: no read stays open, no name stays bound
        sqlite3_reset(p);
        sqlite3_clear_bindings(p);
        *ppKeep = p;
    } else {
        sqlite3_finalize(p);
    }
    bool fOk;
    if (fOs)
        fOk = fFound && fOsOk && !name.empty();
    else if (fFound) {
        unsigned char mark[kHashLen];
        bool fMark;
        {
            // The lock covers the quick mark work only. VerifyHash below runs without it, so one
            // slow login does not hold up the others.
            std::lock_guard<std::mutex> lk(g_logins.mx);
            fMark = LoginMark(db, account, stored, password, mark);
            fOk = fMark && LoginSeen(mark);
        }
        if (!fOk && VerifyHash(password, stored)) {
            fOk = true;
            if (fMark) {
                std::lock_guard<std::mutex> lk(g_logins.mx);
                RememberLogin(mark);
            }
        }
        pf::SecureZero(mark, sizeof mark);
    } else {
        VerifyHash(password, std::string());   // an unknown user costs a full check too
        fOk = false;
    }
    if (!fOk) {
        *pd = MakeError(-1017);
        return false;
    }
    *pUser = account;
    return true;
}

}  // namespace orart

using namespace orart;

extern "C" {

// Returns 0 or a negative error code. The buffer needs one byte more than the path, so a path of
// 10 characters takes 11; a smaller one gets -1460 and no shortened path.
int orart_database_path(const char* connectText, char* buf, size_t cbBuf)
{
    std::string path;
    int ms;
    Diag d;
    if (!ResolveConnect(connectText, &path, &ms, &d))
        return d.iCode;
    if (!buf || cbBuf <= path.size())
        return -1460;
    memcpy(buf, path.c_str(), path.size() + 1);
    return 0;
}

// On a database that already exists this keeps its tables and adds the account, so a name already
// present gives -1920.
int orart_create_database(const char* dbPath, const char* user, const char* password, int flags, char* msg,
                          size_t cbMsg)
{
    return Admin(dbPath, user, password, flags, true, msg, cbMsg);
}

// Unlike orart_create_database this makes no file, folder or table: a missing database gives
// -1034.
int orart_add_account(const char* dbPath, const char* user, const char* password, int flags, char* msg,
                      size_t cbMsg)
{
    return Admin(dbPath, user, password, flags, false, msg, cbMsg);
}

}  // extern "C"
