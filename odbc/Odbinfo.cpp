// Taking over a logical-database entry (ODBCSetConnInfo and its key parser), the check
// of a connection's user and password, and the line written when the library loads.
#include <cstdio>
#include <cstring>

#include "odbcint.h"
#include "pf.h"

namespace {

constexpr char kLoadText[] = "load... ODBC Interface Dll.";

struct ValueCode {
    const char* vcPrefix;
    int32_t value;
};

// "cursor_type" and "concurrency": the first prefix the value begins with.
constexpr ValueCode kCursorTypes[] = {{"SQL_CURSOR_STATIC", 3},
                                      {"SQL_CURSOR_DYNAMIC", 2},
                                      {"SQL_CURSOR_FORWARD_ONLY", 0},
                                      {"SQL_CURSOR_KEYSET_DRIVEN", 1}};
constexpr ValueCode kConcurrencies[] = {{"SQL_CONCUR_READ_ONLY", 1},
                                        {"SQL_CONCUR_VALUES", 4},
                                        {"SQL_CONCUR_ROWVER", 3},
                                        {"SQL_CONCUR_LOCK", 2}};
constexpr int32_t kUnknownValue = -1;

bool Begins(const char* value, const char* prefix)
{
    return value != nullptr && std::strncmp(value, prefix, std::strlen(prefix)) == 0;
}

template <size_t N>
int32_t CodeOf(const char* value, const ValueCode (&table)[N])
{
    for (const ValueCode& c : table)
        if (Begins(value, c.vcPrefix)) return c.value;
    return kUnknownValue;
}

void RowWithLine(CLIDbc* pDbc, int32_t row, int32_t iLine)
{
    char arg[24];
    std::snprintf(arg, sizeof arg, "%ld", static_cast<long>(iLine));
    CLISetErrorMsg(pDbc, row, arg);
}

// An entry value into a fixed field; a value that does not fit whole is refused.
void TakeField(CLIDbc* pDbc, char* field, size_t cbField, const CLIDBParam* p)
{
    if (p->vcEntValue == nullptr) return;
    if (field[0] != '\0') {
        RowWithLine(pDbc, cli::ERR_ENTRY_TWICE, p->iLine);
        return;
    }
    const size_t cb = std::strlen(p->vcEntValue);
    if (cb >= cbField) {
        RowWithLine(pDbc, cli::ERR_ENTRY_INVALID, p->iLine);
        return;
    }
    std::memcpy(field, p->vcEntValue, cb + 1);
}

bool KnownKey(const char* key)
{
    static const char* const kKeys[] = {"username", "password",    "dbname",      "transaction", "oltpname",
                                        "cursor_type", "concurrency", "usesetparam", "pwinput"};
    for (const char* k : kKeys)
        if (std::strcmp(key, k) == 0) return true;
    return pf::EqualNoCase(key, "DBCSProtect");
}

// Length of a caller's text: cb, or its own length for SQL_NTS.
size_t ArgLength(const char* text, SQLSMALLINT cb)
{
    return cb == SQL_NTS ? std::strlen(text) : static_cast<size_t>(cb);
}

__attribute__((constructor)) void ProcessAttach()
{
    // Not guarded by the switches: these are the writers' first calls, which settle them.
    CLIWriteTrace("| %s:%06d | %s", kModInfo, __LINE__, kLoadText);
    CLIWriteSQLLog("| %s", kLoadText);
}

}  // namespace

void ODBCSetDefConnInfo(CLIDbc* pDbc, ODBCDbcInfo* pInfo, CLIDBParam* plPrm)
{
    pDbc->usrname[0] = '\0';
    pf::SecureZero(pDbc->passwd, sizeof pDbc->passwd);
    pDbc->account[0] = '\0';
    pDbc->pwinput = 1;
    pInfo->fTransaction = 1;
    pInfo->fUsesetparam = 1;
    pInfo->fDBCSProtect = 0;
    pInfo->vcDataSource = nullptr;
    pInfo->fEnlist = ENLIST_NONE;
    pInfo->cursor_type = 0;
    pInfo->concurrency = 1;

    for (CLIDBParam* p = plPrm; p != nullptr; p = p->plNext) {
        const char* key = p->vcEntName != nullptr ? p->vcEntName : "";
        const char* value = p->vcEntValue;
        CLI_TRACE_S(kModInfo, "plPrm->vcEntName", key);
        // Values only of the keys this driver knows, and never a password's.
        if (KnownKey(key) && !pf::EqualNoCase(key, "password")) CLI_TRACE_S(kModInfo, "plPrm->vcEntValue", value);

        if (std::strcmp(key, "username") == 0) {
            TakeField(pDbc, pDbc->usrname, sizeof pDbc->usrname, p);
        } else if (std::strcmp(key, "password") == 0) {
            TakeField(pDbc, pDbc->passwd, sizeof pDbc->passwd, p);
        } else if (std::strcmp(key, "dbname") == 0) {
            if (pDbc->vcServer != nullptr) {
                RowWithLine(pDbc, cli::ERR_ENTRY_TWICE, p->iLine);
            } else {
                pDbc->vcServer = p->vcEntValue;  // moves to the connection, which frees it
                p->vcEntValue = nullptr;
            }
        } else if (std::strcmp(key, "transaction") == 0) {
            if (Begins(value, "on"))
                pInfo->fTransaction = 1;
            else if (Begins(value, "off"))
                pInfo->fTransaction = 0;
            else
                RowWithLine(pDbc, cli::ERR_ENTRY_INVALID, p->iLine);
        } else if (std::strcmp(key, "oltpname") == 0) {
            if (Begins(value, "DTC"))
                pInfo->fEnlist = ENLIST_DTC;
            else if (Begins(value, "XA"))
                pInfo->fEnlist = ENLIST_XA;
            else
                RowWithLine(pDbc, cli::ERR_ENTRY_INVALID, p->iLine);
        } else if (std::strcmp(key, "cursor_type") == 0) {
            pInfo->cursor_type = CodeOf(value, kCursorTypes);
        } else if (std::strcmp(key, "concurrency") == 0) {
            pInfo->concurrency = CodeOf(value, kConcurrencies);
        } else if (pf::EqualNoCase(key, "DBCSProtect")) {
            if (value != nullptr && pf::EqualNoCase(value, "ON")) {
                pInfo->fDBCSProtect = 1;
                if (fSqlLogOn) CLIWriteSQLLog("| %s", "DBCSProtect => on");
            }
        } else if (std::strcmp(key, "usesetparam") == 0) {
            if (Begins(value, "no")) pInfo->fUsesetparam = 0;
        } else if (std::strcmp(key, "pwinput") == 0) {
            if (p->vcEntValue != nullptr) pf::CharUpper(p->vcEntValue, pf::LocaleCodeSet());
            if (value != nullptr && std::strcmp(value, "DECODE") == 0)
                pDbc->pwinput = 0;
            else if (value != nullptr && std::strcmp(value, "NOTHING") == 0)
                pDbc->pwinput = 1;
            else
                RowWithLine(pDbc, cli::ERR_ENTRY_INVALID, p->iLine);
        } else {
            RowWithLine(pDbc, cli::ERR_ENTRY_INVALID, p->iLine);
        }
    }
    if (pInfo->fEnlist != ENLIST_NONE && pInfo->fTransaction != 1)
        CLISetErrorMsg(pDbc, cli::ERR_DQUOTE_UNMATCHED, "transaction / oltpname");

    CLI_TRACE_S(kModInfo, "pDbc->usrname", pDbc->usrname);
    CLI_TRACE_S(kModInfo, "pDbc->account", pDbc->account);
    CLI_TRACE_L(kModInfo, "pDbc->pwinput", pDbc->pwinput);
    CLI_TRACE_S(kModInfo, "pDbc->vcServer", pDbc->vcServer);
    CLI_TRACE_L(kModInfo, "pDbcInfo->fTransaction", pInfo->fTransaction);
    CLI_TRACE_L(kModInfo, "pDbcInfo->fUsesetparam", pInfo->fUsesetparam);
    CLI_TRACE_S(kModInfo, "pDbcInfo->vcDataSource", pInfo->vcDataSource);
    CLI_TRACE_L(kModInfo, "pDbcInfo->fEnlist", pInfo->fEnlist);
    CLI_TRACE_L(kModInfo, "pDbcInfo->cursor_type", pInfo->cursor_type);
    CLI_TRACE_L(kModInfo, "pDbcInfo->concurrency", pInfo->concurrency);
}

extern "C" {

SQLRETURN ODBCSetConnInfo(CLIDbc* pDbc, CLILDBName* dblist, CLIDBParam* plPrm, char* vcUser, SQLSMALLINT cbUser,
                          char* vcAuth, SQLSMALLINT cbAuth, int32_t iFirst, int32_t iLast)
{
    CLI_ENTRY(kModInfo, "ODBCSetConnInfo");
    CLI_TRACE_S(kModInfo, "vcUser", vcUser);
    CLI_TRACE_L(kModInfo, "cbUser", cbUser);
    CLI_TRACE_L(kModInfo, "cbAuth", cbAuth);
    if (pDbc == nullptr) return SQL_ERROR;
    if (plPrm == nullptr) {
        CLISetErrorMsg(pDbc, cli::ERR_NULL_POINTER, nullptr);
        return SQL_ERROR;
    }
    if ((cbUser < 0 && cbUser != SQL_NTS) || (cbAuth < 0 && cbAuth != SQL_NTS)) {
        CLISetErrorMsg(pDbc, cli::ERR_BUFFER_LENGTH, nullptr);
        return SQL_ERROR;
    }
    // The caller's user and password are checked before anything changes: a text that
    // does not fit whole is refused, never cut.
    size_t cbU = 0;
    if (vcUser != nullptr) {
        cbU = ArgLength(vcUser, cbUser);
        if (cbU >= sizeof pDbc->usrname) {
            CLISetErrorMsg(pDbc, cli::ERR_BUFFER_LENGTH, nullptr);
            return SQL_ERROR;
        }
    }
    const char* pAuth = vcAuth;
    size_t cbA = 0;
    if (vcAuth != nullptr) {
        cbA = ArgLength(vcAuth, cbAuth);
        if (cbA >= 2 && vcAuth[0] == '\'' && vcAuth[cbA - 1] == '\'') {
            pAuth = vcAuth + 1;
            cbA -= 2;
        }
        if (cbA >= sizeof pDbc->passwd) {
            CLISetErrorMsg(pDbc, cli::ERR_BUFFER_LENGTH, nullptr);
            return SQL_ERROR;
        }
    }

    auto* pInfo = static_cast<ODBCDbcInfo*>(CLIGetMemory(sizeof(ODBCDbcInfo)));
    if (pInfo == nullptr) {
        CLISetErrorMsg(pDbc, cli::ERR_NO_MEMORY, nullptr);
        return SQL_ERROR;
    }
    std::memset(pInfo, 0, sizeof *pInfo);
    ODBCSetDefConnInfo(pDbc, pInfo, plPrm);
    CLIFreeMemory(pDbc->dbcinfo);
    pDbc->dbcinfo = pInfo;

    if (vcUser != nullptr) {
        std::memcpy(pDbc->usrname, vcUser, cbU);
        pDbc->usrname[cbU] = '\0';
    }
    if (vcAuth != nullptr) {
        pf::SecureZero(pDbc->passwd, sizeof pDbc->passwd);
        std::memcpy(pDbc->passwd, pAuth, cbA);
        pDbc->passwd[cbA] = '\0';
    }
    return SQL_SUCCESS;
}

SQLRETURN ODBCChkConnInfo(CLIDbc* pDbc, char* vcUser, char* vcAuth)
{
    CLI_ENTRY(kModInfo, "ODBCChkConnInfo");
    if (pDbc == nullptr) return SQL_INVALID_HANDLE;
    constexpr SQLRETURN kDiffer = 100;
    // Whole texts: a longer text never matches the stored one by its first characters.
    const char* user = vcUser != nullptr ? vcUser : "";
    const char* auth = vcAuth != nullptr ? vcAuth : "";
    return std::strcmp(user, pDbc->usrname) == 0 && std::strcmp(auth, pDbc->passwd) == 0 ? SQL_SUCCESS : kDiffer;
}

}  // extern "C"
