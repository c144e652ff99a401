// Information exports: what a connection or a DBINITRC entry holds, handed out as
// text blocks the caller owns, and the search for an open connection of a logical name.
//
// Text blocks come from pf::GlobalAlloc: zero-filled, and wiped by pf::GlobalFree, the
// release the caller is told to use. Every copy of the platform layer lays its blocks
// out the same way over the one process heap, so the caller's GlobalFree releases (and
// wipes) a block of this library. The blocks may hold the stored password.
#include <cstring>

#include "cli_internal.h"
#include "dbentry.h"

static const char kMod[] = "dbmsinfo";

using namespace cli;

namespace {

// The DBMS kind number: 0 without a slot, 1 ORACLE, 2 INFORMIX, 3 KOVA, ...
int32_t KindOf(const CLIDbc* dbc) { return dbc->dbmsid + 1; }

// A block holding cb bytes of the text and a terminator, or null when no memory.
char* TextBlock(const char* text, size_t cb)
{
    auto* p = static_cast<char*>(pf::GlobalAlloc(cb + 1));
    if (p != nullptr) std::memcpy(p, text, cb);
    return p;
}

char* FieldBlock(const char* field, size_t cbField) { return TextBlock(field, strnlen(field, cbField)); }

// Whether one of the connection's logical names is the name, as a whole text with case.
// Called directly: the exported name could bind to another library's copy.
bool ServesName(const CLIDbc* dbc, const char* szName)
{
    for (const CLILDBName* p = dbc->dblist; p != nullptr; p = p->plNext)
        if (p->vcName != nullptr && std::strcmp(p->vcName, szName) == 0) return true;
    return false;
}

// Wipes a scratch record that held an entry's password, then frees its lists.
struct ScratchDbc {
    CLIDbc rec{};
    ~ScratchDbc()
    {
        FreeLDBNames(rec.dblist);
        pf::SecureZero(&rec, sizeof rec);
    }
};

}  // namespace

extern "C" {

int32_t getdbinfo(SQLHDBC hdbc, int32_t* pKind, char** pUser, char** pPasswd, char** pServer)
{
    CLI_ENTRY(kMod, "getdbinfo");
    CLI_TRACE_H(kMod, "hdbc", hdbc);
    auto* dbc = static_cast<CLIDbc*>(hdbc);
    // Its names and login change only under the global lock, and it is freed under it.
    pf::Lock global(GlobalLock());
    if (!IsLiveDbc(dbc)) return -1;
    if (pKind != nullptr) *pKind = KindOf(dbc);
    if (pUser != nullptr) {
        *pUser = FieldBlock(dbc->usrname, sizeof dbc->usrname);
        if (*pUser == nullptr) return -1;
    }
    // The password as stored: the coded text when the entry says "pwinput DECODE".
    if (pPasswd != nullptr) {
        *pPasswd = FieldBlock(dbc->passwd, sizeof dbc->passwd);
        if (*pPasswd == nullptr) return -1;
    }
    if (pServer != nullptr) {
        const char* server = dbc->vcServer != nullptr ? dbc->vcServer : "";
        *pServer = TextBlock(server, std::strlen(server));
        if (*pServer == nullptr) return -1;
    }
    return 0;
}

int32_t check_connection(SQLHDBC hdbc, char* szName, int16_t* pKind)
{
    CLI_ENTRY(kMod, "check_connection");
    CLI_TRACE_H(kMod, "hdbc", hdbc);
    CLI_TRACE_S(kMod, "szName", szName);
    auto* dbc = static_cast<CLIDbc*>(hdbc);
    pf::Lock global(GlobalLock());
    if (!IsLiveDbc(dbc) || szName == nullptr) return -1;
    if (!ServesName(dbc, szName)) return 1;
    if (pKind != nullptr) *pKind = static_cast<int16_t>(KindOf(dbc));
    return 0;
}

int32_t getdefname(char* szName, char** pUser, char** pPasswd)
{
    CLI_ENTRY(kMod, "getdefname");
    CLI_TRACE_S(kMod, "szName", szName);
    if (szName == nullptr) return -2;
    if (pUser == nullptr && pPasswd == nullptr) return -1;
    // Null before the read, so a failed read never leaves the caller's old values to free.
    if (pUser != nullptr) *pUser = nullptr;
    if (pPasswd != nullptr) *pPasswd = nullptr;

    // Read as SQLConnect reads it, into a record of its own: without a parent no driver
    // is bound and "dbtype" lines are passed over.
    ScratchDbc scratch;
    if (DBrcSetLogicalDbent(&scratch.rec, szName, SQL_NTS, nullptr, 0, nullptr, 0) == ENT_FAILED) return -1;
    const CLIDbc& rec = scratch.rec;
    const size_t cbUser = strnlen(rec.usrname, sizeof rec.usrname);
    if (cbUser > 0 && pUser != nullptr) {
        const size_t cbAccount = strnlen(rec.account, sizeof rec.account);
        if (cbAccount == 0) {
            *pUser = TextBlock(rec.usrname, cbUser);
        } else if ((*pUser = static_cast<char*>(pf::GlobalAlloc(cbUser + 1 + cbAccount + 1))) != nullptr) {
            std::memcpy(*pUser, rec.usrname, cbUser);
            (*pUser)[cbUser] = ':';
            std::memcpy(*pUser + cbUser + 1, rec.account, cbAccount);
        }
    }
    // Exactly as the entry writes it (coded when its "pwinput" is "DECODE").
    const size_t cbPasswd = strnlen(rec.passwd, sizeof rec.passwd);
    if (cbPasswd > 0 && pPasswd != nullptr) *pPasswd = TextBlock(rec.passwd, cbPasswd);
    return 0;
}

int32_t ChkConnInfo(SQLHENV henv, SQLHDBC* phdbc, char* szName, char* szUser, char* szPasswd)
{
    CLI_ENTRY(kMod, "ChkConnInfo");
    CLI_TRACE_H(kMod, "henv", henv);
    CLI_TRACE_S(kMod, "szName", szName);
    CLI_TRACE_S(kMod, "szUser", szUser);
    auto* env = static_cast<SQLPENV>(henv);
    // The list and the connections' names change only under the global lock (connection
    // allocation and release, connect, disconnect): held for the whole walk, not only
    // around the driver calls.
    pf::Lock lock(GlobalLock());
    if (!IsLiveEnv(env)) return -2;
    if (phdbc == nullptr) return -1;
    *phdbc = nullptr;
    for (int16_t i = 0; i < env->cChld; ++i) {
        CLIDbc* dbc = env->pChldLst != nullptr ? env->pChldLst[i] : nullptr;
        if (dbc == nullptr) continue;
        if (szName == nullptr) return -1;
        if (!ServesName(dbc, szName)) continue;
        CLIFnChkConnInfo fn = dbc->pCliFunc != nullptr ? dbc->pCliFunc->ChkConnInfo : nullptr;
        if (fn == nullptr) return -1;
        const SQLRETURN rc = fn(dbc, szUser, szPasswd);
        CLI_TRACE_L(kMod, "ChkConnInfo", rc);
        if (rc == SQL_SUCCESS) {
            *phdbc = dbc;
            return 0;
        }
        if (rc == SQL_ERROR || rc == SQL_INVALID_HANDLE) return -1;
    }
    return 100;
}

}  // extern "C"
