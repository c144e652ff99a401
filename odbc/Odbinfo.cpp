// Taking over a logical-database entry (ODBCSetConnInfo and its key parser), the check
// of a connection's user and password, and the line written when the library loads.
#include <cstring>
#include <iterator>

#include "clientry.h"
#include "odbcint.h"
#include "pf.h"

namespace {

constexpr char kLoadText[] = "load... ODBC Interface Dll.";

using cli::EntryKey;
using cli::EntryWord;

// "cursor_type" and "concurrency": the first prefix the value begins with, else -1.
constexpr EntryWord kCursorTypes[] = {{"SQL_CURSOR_STATIC", 3},
                                      {"SQL_CURSOR_DYNAMIC", 2},
                                      {"SQL_CURSOR_FORWARD_ONLY", 0},
                                      {"SQL_CURSOR_KEYSET_DRIVEN", 1}};
constexpr EntryWord kConcurrencies[] = {{"SQL_CONCUR_READ_ONLY", 1},
                                        {"SQL_CONCUR_VALUES", 4},
                                        {"SQL_CONCUR_ROWVER", 3},
                                        {"SQL_CONCUR_LOCK", 2}};
// Matching is by prefix, so a longer word counts too: "only" begins with "on" and reads as 1.
// Neither word here begins with the other, so their order is free.
constexpr EntryWord kTransaction[] = {{"on", 1}, {"off", 0}};
constexpr EntryWord kOltpName[] = {{"DTC", ENLIST_DTC}, {"XA", ENLIST_XA}};
constexpr EntryWord kNo[] = {{"no", 0}};
constexpr int32_t kUnknownValue = -1;

// N is deduced from the array, so a word added to a table is counted without further change. The
// choice refers to the array instead of holding its words, so the array must live as long as the
// choice, as these namespace constants do.
template <size_t N>
constexpr cli::EntryChoice Prefixes(const EntryWord (&words)[N], int32_t iOther)
{
    return {words, N, cli::ENTRY_MATCH_PREFIX, iOther};
}
constexpr cli::EntryChoice kCursorTypeChoice = Prefixes(kCursorTypes, kUnknownValue);
constexpr cli::EntryChoice kConcurrencyChoice = Prefixes(kConcurrencies, kUnknownValue);
constexpr cli::EntryChoice kTransactionChoice = Prefixes(kTransaction, cli::kEntryOtherInvalid);
constexpr cli::EntryChoice kOltpNameChoice = Prefixes(kOltpName, cli::kEntryOtherInvalid);
constexpr cli::EntryChoice kUseSetParamChoice = Prefixes(kNo, cli::kEntryOtherIgnored);

// A user or password that does not fit whole is refused, never cut; the connect then
// ends (ODBCConnect) rather than reach the source with the field empty.
constexpr uint32_t kCredential = cli::ENTRY_ONCE_FIELD;

// Each row ties a key to its reader and, except for pwinput, to the field that receives the value.
// Fields lie in two structures, CLIDbc and ODBCDbcInfo, which is why ReadEntry is handed both.
const EntryKey kKeys[] = {
    {"username", cli::ReadFixedText, CLI_DBC_FIELD(usrname), kCredential},
    {"password", cli::ReadFixedText, CLI_DBC_FIELD(passwd), kCredential | cli::ENTRY_KEY_SECRET},
    {"dbname", cli::ReadOwnedText, CLI_DBC_FIELD(vcServer), cli::ENTRY_TEXT_MOVE | cli::ENTRY_ONCE_FIELD},
    {"transaction", cli::ReadChoice, CLI_DRIVER_FIELD(ODBCDbcInfo, fTransaction), 0, &kTransactionChoice},
    {"oltpname", cli::ReadChoice, CLI_DRIVER_FIELD(ODBCDbcInfo, fEnlist), 0, &kOltpNameChoice},
    {"cursor_type", cli::ReadChoice, CLI_DRIVER_FIELD(ODBCDbcInfo, cursor_type), 0, &kCursorTypeChoice},
    {"concurrency", cli::ReadChoice, CLI_DRIVER_FIELD(ODBCDbcInfo, concurrency), 0, &kConcurrencyChoice},
    {"DBCSProtect", cli::ReadDbcsProtect, CLI_DRIVER_FIELD(ODBCDbcInfo, fDBCSProtect), cli::ENTRY_KEY_ANYCASE},
    {"usesetparam", cli::ReadChoice, CLI_DRIVER_FIELD(ODBCDbcInfo, fUsesetparam), 0, &kUseSetParamChoice},
    {"pwinput", cli::ReadPwInput},
};
const cli::EntryTable kEntryTable{kKeys, std::size(kKeys), kModInfo, 0};

// Length of a caller's text: cb, or its own length for SQL_NTS.
size_t ArgLength(const char* text, SQLSMALLINT cb)
{
    // The text must not be null, and cb must be SQL_NTS or at least 0. Any other negative count
    // would turn into a huge size_t, so ODBCSetConnInfo refuses those before it calls here.
    return cb == SQL_NTS ? std::strlen(text) : static_cast<size_t>(cb);
}

// The constructor attribute runs this while the library is being loaded, before any entry point
// can be called. kLoadText is constexpr, so it is ready by then.
__attribute__((constructor)) void ProcessAttach()
{
    // Not guarded by the switches: these are the writers' first calls, which settle them.
    CLIWriteTrace("| %s:%06d | %s", kModInfo, __LINE__, kLoadText);
    CLIWriteSQLLog("| %s", kLoadText);
}

}  // namespace

// Sets every default first and lets the entry's lines overwrite them, so a key missing from the
// entry keeps its default. It returns nothing: the outcome is left in iRefusedLine and in the
// handle's error message.
void ODBCSetDefConnInfo(CLIDbc* pDbc, ODBCDbcInfo* pInfo, CLIDBParam* plPrm)
{
    pDbc->usrname[0] = '\0';
    // The whole field is wiped, not just its first byte, so no tail of an earlier password remains
    // behind the terminator.
    pf::SecureZero(pDbc->passwd, sizeof pDbc->passwd);
    pDbc->account[0] = '\0';
    pDbc->pwinput = 1;
    pInfo->fTransaction = 1;
    pInfo->fUsesetparam = 1;
    pInfo->fDBCSProtect = 0;
    pInfo->vcDataSource = nullptr;
    pInfo->fEnlist = ENLIST_NONE;
    // In the word tables above, 0 is SQL_CURSOR_FORWARD_ONLY and the 1 below is
    // SQL_CONCUR_READ_ONLY.
    pInfo->cursor_type = 0;
    pInfo->concurrency = 1;

    pInfo->iRefusedLine = cli::ReadEntry(kEntryTable, pDbc, pInfo, plPrm);
    // Tested only after the whole entry is read, so the order of the two keys does not matter:
    // oltpname "XA" with transaction "off" sets the message either way round.
    if (pInfo->fEnlist != ENLIST_NONE && pInfo->fTransaction != 1)
        CLISetErrorMsg(pDbc, cli::ERR_DQUOTE_UNMATCHED, "transaction / oltpname");

    // passwd is absent from these lines and must stay so, because the values are traced as text.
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

// Works in three steps: check the arguments, build a new ODBCDbcInfo from the entry, then lay the
// caller's user and password over the entry's. An error return therefore leaves the stored user,
// password and dbcinfo as they were.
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
        // Equality is refused as well, because the terminator needs the last byte of the field.
        if (cbU >= sizeof pDbc->usrname) {
            CLISetErrorMsg(pDbc, cli::ERR_BUFFER_LENGTH, nullptr);
            return SQL_ERROR;
        }
    }
    const char* pAuth = vcAuth;
    size_t cbA = 0;
    if (vcAuth != nullptr) {
        cbA = ArgLength(vcAuth, cbAuth);
        // One pair of enclosing single quotes is dropped by moving the pointer, so the caller's
        // text is not changed: 'abc' has length 5 and becomes abc with length 3. The length test
        // of 2 keeps a lone quote from counting as both ends. The size check follows, so the
        // quotes do not use up room.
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
    // The old record is released only once its successor is filled. On a first call dbcinfo may be
    // null, which std::free accepts.
    CLIFreeMemory(pDbc->dbcinfo);
    pDbc->dbcinfo = pInfo;

    // This must come after ODBCSetDefConnInfo, which resets both fields. A null pointer keeps the
    // entry's value, while an empty text replaces it with an empty one.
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

// Compares without changing the handle. A null argument counts as empty and so matches only an
// empty stored field. Quotes are not dropped here: after ODBCSetConnInfo has stored 'abc' as abc,
// only the bare abc matches.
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
