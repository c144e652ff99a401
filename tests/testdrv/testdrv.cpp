// libtestdrv.so: a driver library for the tests. It answers SetupDBmsFunction for a
// chosen subset of the function ids, records what it is asked, and serves the slots
// well enough to run the database library end to end without a DBMS.
//
// Controlled through the environment, read at every call (so a test may change it
// between calls, and a reloaded copy sees the same settings):
//   TESTDRV_LOG      file that receives one line per event, appended:
//                      "load", "unload"           the library's constructor, destructor
//                      "setup <id>"               each SetupDBmsFunction call
//                      "<Slot> ..."               each slot call (details below)
//   TESTDRV_SERVE    comma-separated ids to serve; unset: all 54
//   TESTDRV_UNSERVE  comma-separated ids not to serve, applied after TESTDRV_SERVE
//   TESTDRV_FAIL     comma-separated slot names (e.g. "Connect,SetConnInfo") that answer
//                    -1 and leave SQLSTATE "HY000", message "testdrv: <Slot> refused"
//
// Slot behaviour:
//   SetConnInfo  empties usrname/passwd/account, sets pwinput 1; then from the entry
//                "username" -> usrname, "password" -> passwd, "account" -> account,
//                "pwinput" "DECODE" -> pwinput 0; then a non-null user or password of
//                the caller replaces the entry's (-3: terminated). Logs
//                "SetConnInfo names=A,B params=n1=v1@3,n2@4 lines=1-5" (a password
//                value is logged as "***").
//   Connect      calls the decode callback on passwd; logs "Connect user=<usrname>
//                decode=nothing|other" (nothing: the callback gave back its input),
//                sets state 1, answers 0.
//   Disconnect   answers 0 (the library sets state 2).
//   AllocStmt    allocates a zeroed CLIStmt (parent, state 1, kind 1, curstate 2).
//   FreeStmt     SQL_DROP frees the statement; SQL_CLOSE sets curstate 2.
//   Prepare      state 2; Execute and ExecDirect: state 3; Fetch answers 100.
//   Error        hands out the handle's pending row as the library's own SQLError does.
//   ChkConnInfo  0 when user and password equal usrname and passwd, else 100.
//   BindParam    logs "BindParam ipar=1 ctype=1 sqltype=12 coldef=10 scale=0 value=<address>
//                pcb=<address>" (addresses as decimal numbers, 0 for null).
//   BindCol      logs "BindCol icol=1 ctype=1 buf=<address> cb=21 pcb=<address>" and keeps
//                the binding for Fetch.
//   DescribeCol  logs "DescribeCol icol=1"; answers the configured column (see below).
//   NumResultCols  logs its name; with TESTDRV_COLS set, gives the configured count.
//   SetStmtAttr  logs "SetStmtAttr attr=<n> value=<pointer value as a number> cb=<n>".
//   GetInfo      logs "GetInfo type=<n>"; with TESTDRV_CURSOR set, information types 23
//                and 24 (cursor commit and rollback behaviour) answer its number (16-bit).
//   Any other    logs its name and answers 0.
//
// Configured result columns (TESTDRV_COLS), described and fetched by every executed
// statement: columns separated by ';', each "<SQL type>,<size>,<scale>,<v1>|<v2>|...";
// name "COL<n>"; a value "~" is null, "<c>*<n>" is n copies of the character c. Fetch
// serves one row per value of column 1 into the bound columns: the text (cut to the
// buffer, terminated unless the column is binary, type 22) and its full length.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

#include "dbgate/clirec.h"

namespace {

void Log(const std::string& line)
{
    const char* path = std::getenv("TESTDRV_LOG");
    if (path == nullptr || *path == '\0') return;
    int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
    std::string text = line + "\n";
    ssize_t n = write(fd, text.data(), text.size());
    (void)n;
    close(fd);
}

// Whether a comma-separated list in an environment variable holds the word.
bool ListHas(const char* var, const std::string& word)
{
    const char* v = std::getenv(var);
    if (v == nullptr) return false;
    std::string list = std::string(",") + v + ",";
    return list.find("," + word + ",") != std::string::npos;
}

bool Served(int32_t id)
{
    const char* serve = std::getenv("TESTDRV_SERVE");
    if (serve != nullptr && !ListHas("TESTDRV_SERVE", std::to_string(id))) return false;
    return !ListHas("TESTDRV_UNSERVE", std::to_string(id));
}

void SetRow(void* handle, const char* state, const std::string& text)
{
    auto* ca = static_cast<CLISqlCa*>(handle);
    if (ca == nullptr) return;
    std::snprintf(ca->sqlerr, sizeof ca->sqlerr, "%s", state);
    ca->naterr.err_i = 0;
    ca->fNatErrType = 0;
    std::snprintf(ca->sqlerrm, sizeof ca->sqlerrm, "%s", text.c_str());
}

// -1 with a row when the slot is named in TESTDRV_FAIL, else 0.
SQLRETURN Outcome(void* handle, const char* slot)
{
    if (!ListHas("TESTDRV_FAIL", slot)) return SQL_SUCCESS;
    SetRow(handle, "HY000", std::string("testdrv: ") + slot + " refused");
    return SQL_ERROR;
}

void CopyText(char* field, size_t cbField, const char* text, SQLSMALLINT cb)
{
    if (text == nullptr) {
        field[0] = '\0';
        return;
    }
    size_t n = cb == SQL_NTS ? std::strlen(text) : cb > 0 ? strnlen(text, static_cast<size_t>(cb)) : 0;
    if (n > cbField - 1) n = cbField - 1;
    std::memcpy(field, text, n);
    field[n] = '\0';
}

SQLRETURN SetConnInfo(CLIDbc* dbc, CLILDBName* names, CLIDBParam* params, char* user, SQLSMALLINT cbUser,
                      char* passwd, SQLSMALLINT cbPasswd, int32_t first, int32_t last)
{
    std::string line = "SetConnInfo names=";
    for (CLILDBName* n = names; n != nullptr; n = n->plNext) line += std::string(n->vcName) + (n->plNext ? "," : "");
    line += " params=";
    for (CLIDBParam* p = params; p != nullptr; p = p->plNext) {
        line += p->vcEntName;
        if (p->vcEntValue != nullptr)
            line += std::string("=") + (std::strcmp(p->vcEntName, "password") == 0 ? "***" : p->vcEntValue);
        line += "@" + std::to_string(p->iLine) + (p->plNext ? "," : "");
    }
    line += " lines=" + std::to_string(first) + "-" + std::to_string(last);
    Log(line);
    if (SQLRETURN rc = Outcome(dbc, "SetConnInfo"); rc != SQL_SUCCESS) return rc;

    dbc->usrname[0] = dbc->passwd[0] = dbc->account[0] = '\0';
    dbc->pwinput = 1;
    for (CLIDBParam* p = params; p != nullptr; p = p->plNext) {
        if (std::strcmp(p->vcEntName, "username") == 0)
            CopyText(dbc->usrname, sizeof dbc->usrname, p->vcEntValue, SQL_NTS);
        else if (std::strcmp(p->vcEntName, "password") == 0)
            CopyText(dbc->passwd, sizeof dbc->passwd, p->vcEntValue, SQL_NTS);
        else if (std::strcmp(p->vcEntName, "account") == 0)
            CopyText(dbc->account, sizeof dbc->account, p->vcEntValue, SQL_NTS);
        else if (std::strcmp(p->vcEntName, "pwinput") == 0 && p->vcEntValue != nullptr)
            dbc->pwinput = std::strcmp(p->vcEntValue, "DECODE") == 0 ? 0 : 1;
    }
    if (user != nullptr) CopyText(dbc->usrname, sizeof dbc->usrname, user, cbUser);
    if (passwd != nullptr) CopyText(dbc->passwd, sizeof dbc->passwd, passwd, cbPasswd);
    return SQL_SUCCESS;
}

SQLRETURN Connect(CLIDbc* dbc, CLIPasswdDecode decode)
{
    const char* form = "none";
    if (decode != nullptr) form = decode(dbc->passwd) == dbc->passwd ? "nothing" : "other";
    Log(std::string("Connect user=") + dbc->usrname + " decode=" + form);
    if (SQLRETURN rc = Outcome(dbc, "Connect"); rc != SQL_SUCCESS) return rc;
    dbc->state = CLI_DBC_CONNECTED;
    return SQL_SUCCESS;
}

SQLRETURN Disconnect(CLIDbc* dbc)
{
    Log("Disconnect");
    return Outcome(dbc, "Disconnect");
}

SQLRETURN ChkConnInfo(CLIDbc* dbc, char* user, char* passwd)
{
    Log("ChkConnInfo");
    if (dbc == nullptr) return -2;
    bool same = std::strcmp(dbc->usrname, user != nullptr ? user : "") == 0 &&
                std::strcmp(dbc->passwd, passwd != nullptr ? passwd : "") == 0;
    return same ? SQL_SUCCESS : SQL_NO_DATA_FOUND;
}

SQLRETURN Error(void*, CLIDbc* dbc, CLIStmt* stmt, SQLCHAR* state, SQLINTEGER* native, SQLCHAR* msg,
                SQLSMALLINT cbMsgMax, SQLSMALLINT* pcbMsg)
{
    Log("Error");
    CLISqlCa* ca = stmt != nullptr ? &stmt->sqlca : dbc != nullptr ? &dbc->sqlca : nullptr;
    if (ca == nullptr || state == nullptr || native == nullptr || msg == nullptr || cbMsgMax < 1) return SQL_ERROR;
    *native = 0;
    msg[0] = '\0';
    if (pcbMsg != nullptr) *pcbMsg = 0;
    if (ca->sqlerr[0] == '\0') {
        std::memcpy(state, "00000", 6);
        return SQL_NO_DATA_FOUND;
    }
    std::memcpy(state, ca->sqlerr, 5);
    state[5] = '\0';
    ca->sqlerr[0] = '\0';
    *native = ca->naterr.err_i;
    std::snprintf(reinterpret_cast<char*>(msg), static_cast<size_t>(cbMsgMax), "%s", ca->sqlerrm);
    if (pcbMsg != nullptr) *pcbMsg = static_cast<SQLSMALLINT>(strnlen(ca->sqlerrm, sizeof ca->sqlerrm));
    return SQL_SUCCESS;
}

// ---- configured result columns ------------------------------------------------------------

constexpr SQLSMALLINT kBinaryType = 22;
constexpr char kNullValue[] = "~";

struct ConfCol {
    SQLSMALLINT type = 0;
    SQLUINTEGER size = 0;
    SQLSMALLINT scale = 0;
    std::vector<std::string> values;
    std::vector<bool> nulls;
};

struct BoundCol {
    SQLPOINTER buf = nullptr;
    SQLINTEGER cb = 0;
    SQLINTEGER* pcb = nullptr;
};

struct StmtResult {
    std::map<SQLSMALLINT, BoundCol> bound;
    size_t row = 0;
};

std::mutex g_resultLock;
std::map<CLIStmt*, StmtResult>& Results()
{
    static std::map<CLIStmt*, StmtResult> results;
    return results;
}

std::vector<std::string> Split(const std::string& text, char sep)
{
    std::vector<std::string> parts;
    size_t from = 0;
    for (;;) {
        const size_t at = text.find(sep, from);
        parts.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) return parts;
        from = at + 1;
    }
}

bool HasConfCols() { return std::getenv("TESTDRV_COLS") != nullptr; }

std::vector<ConfCol> ConfCols()
{
    std::vector<ConfCol> cols;
    const char* v = std::getenv("TESTDRV_COLS");
    if (v == nullptr || *v == '\0') return cols;
    for (const std::string& spec : Split(v, ';')) {
        std::vector<std::string> f = Split(spec, ',');
        if (f.size() < 3) continue;
        ConfCol c;
        c.type = static_cast<SQLSMALLINT>(std::atoi(f[0].c_str()));
        c.size = static_cast<SQLUINTEGER>(std::strtoul(f[1].c_str(), nullptr, 10));
        c.scale = static_cast<SQLSMALLINT>(std::atoi(f[2].c_str()));
        if (f.size() > 3) {
            // The values may hold commas of their own.
            std::string rest = spec.substr(f[0].size() + f[1].size() + f[2].size() + 3);
            for (const std::string& val : Split(rest, '|')) {
                const size_t star = val.find('*');
                if (val == kNullValue) {
                    c.values.emplace_back();
                    c.nulls.push_back(true);
                    continue;
                }
                if (val.size() > 2 && star == 1)
                    c.values.emplace_back(std::strtoul(val.c_str() + 2, nullptr, 10), val[0]);
                else
                    c.values.push_back(val);
                c.nulls.push_back(false);
            }
        }
        cols.push_back(std::move(c));
    }
    return cols;
}

// An executed statement with configured columns is a query with an open cursor.
void ResetRows(CLIStmt* stmt)
{
    if (!HasConfCols()) return;
    stmt->kind = CLI_KIND_SELECT;
    stmt->curstate = CLI_CUR_OPEN;
    std::lock_guard<std::mutex> g(g_resultLock);
    Results()[stmt].row = 0;
}

SQLRETURN Transact(CLIDbc* dbc, SQLSMALLINT fType)
{
    Log("Transact " + std::to_string(fType));
    return Outcome(dbc, "Transact");
}

SQLRETURN AllocStmt(CLIDbc* dbc, SQLHSTMT* phstmt)
{
    Log("AllocStmt");
    if (SQLRETURN rc = Outcome(dbc, "AllocStmt"); rc != SQL_SUCCESS) return rc;
    auto* stmt = static_cast<CLIStmt*>(std::calloc(1, sizeof(CLIStmt)));
    if (stmt == nullptr) return SQL_ERROR;
    stmt->parent = dbc;
    stmt->state = CLI_STMT_ALLOCATED;
    stmt->kind = CLI_KIND_ORDINARY;
    stmt->curstate = CLI_CUR_CLOSED;
    *phstmt = stmt;
    return SQL_SUCCESS;
}

SQLRETURN FreeStmt(CLIStmt* stmt, SQLSMALLINT fOption)
{
    Log("FreeStmt " + std::to_string(fOption));
    if (SQLRETURN rc = Outcome(stmt, "FreeStmt"); rc != SQL_SUCCESS) return rc;
    if (fOption == SQL_DROP) {
        std::lock_guard<std::mutex> g(g_resultLock);
        Results().erase(stmt);
    }
    if (fOption == SQL_DROP) std::free(stmt);
    else if (fOption == SQL_CLOSE) stmt->curstate = CLI_CUR_CLOSED;
    return SQL_SUCCESS;
}

SQLRETURN Prepare(CLIStmt* stmt, SQLCHAR*, SQLINTEGER)
{
    Log("Prepare");
    if (SQLRETURN rc = Outcome(stmt, "Prepare"); rc != SQL_SUCCESS) return rc;
    stmt->state = CLI_STMT_PREPARED;
    return SQL_SUCCESS;
}

SQLRETURN Execute(CLIStmt* stmt)
{
    Log("Execute");
    if (SQLRETURN rc = Outcome(stmt, "Execute"); rc != SQL_SUCCESS) return rc;
    ResetRows(stmt);
    stmt->state = CLI_STMT_EXECUTED;
    return SQL_SUCCESS;
}

SQLRETURN ExecDirect(CLIStmt* stmt, SQLCHAR*, SQLINTEGER)
{
    Log("ExecDirect");
    if (SQLRETURN rc = Outcome(stmt, "ExecDirect"); rc != SQL_SUCCESS) return rc;
    ResetRows(stmt);
    stmt->state = CLI_STMT_EXECUTED;
    return SQL_SUCCESS;
}

SQLRETURN BindParam(CLIStmt* stmt, SQLSMALLINT ipar, SQLSMALLINT fCType, SQLSMALLINT fSqlType, SQLUINTEGER cbColDef,
                    SQLSMALLINT ibScale, SQLPOINTER rgbValue, SQLINTEGER* pcbValue)
{
    Log("BindParam ipar=" + std::to_string(ipar) + " ctype=" + std::to_string(fCType) +
        " sqltype=" + std::to_string(fSqlType) + " coldef=" + std::to_string(cbColDef) +
        " scale=" + std::to_string(ibScale) + " value=" + std::to_string(reinterpret_cast<uintptr_t>(rgbValue)) +
        " pcb=" + std::to_string(reinterpret_cast<uintptr_t>(pcbValue)));
    return Outcome(stmt, "BindParam");
}

SQLRETURN BindCol(CLIStmt* stmt, SQLSMALLINT icol, SQLSMALLINT fCType, SQLPOINTER rgbValue, SQLINTEGER cbValueMax,
                  SQLINTEGER* pcbValue)
{
    Log("BindCol icol=" + std::to_string(icol) + " ctype=" + std::to_string(fCType) +
        " buf=" + std::to_string(reinterpret_cast<uintptr_t>(rgbValue)) + " cb=" + std::to_string(cbValueMax) +
        " pcb=" + std::to_string(reinterpret_cast<uintptr_t>(pcbValue)));
    if (SQLRETURN rc = Outcome(stmt, "BindCol"); rc != SQL_SUCCESS) return rc;
    std::lock_guard<std::mutex> g(g_resultLock);
    Results()[stmt].bound[icol] = {rgbValue, cbValueMax, pcbValue};
    return SQL_SUCCESS;
}

SQLRETURN DescribeCol(CLIStmt* stmt, SQLSMALLINT icol, SQLCHAR* szColName, SQLSMALLINT cbColNameMax,
                      SQLSMALLINT* pcbColName, SQLSMALLINT* pfSqlType, SQLUINTEGER* pcbColDef,
                      SQLSMALLINT* pibScale, SQLSMALLINT* pfNullable)
{
    Log("DescribeCol icol=" + std::to_string(icol));
    if (SQLRETURN rc = Outcome(stmt, "DescribeCol"); rc != SQL_SUCCESS) return rc;
    const std::vector<ConfCol> cols = ConfCols();
    if (icol < 1 || static_cast<size_t>(icol) > cols.size()) {
        SetRow(stmt, "07009", "testdrv: no column " + std::to_string(icol));
        return SQL_ERROR;
    }
    const ConfCol& c = cols[static_cast<size_t>(icol) - 1];
    const std::string name = "COL" + std::to_string(icol);
    if (szColName != nullptr && cbColNameMax > 0)
        std::snprintf(reinterpret_cast<char*>(szColName), static_cast<size_t>(cbColNameMax), "%s", name.c_str());
    if (pcbColName != nullptr) *pcbColName = static_cast<SQLSMALLINT>(name.size());
    if (pfSqlType != nullptr) *pfSqlType = c.type;
    if (pcbColDef != nullptr) *pcbColDef = c.size;
    if (pibScale != nullptr) *pibScale = c.scale;
    if (pfNullable != nullptr) *pfNullable = 1;
    return SQL_SUCCESS;
}

SQLRETURN NumResultCols(CLIStmt* stmt, SQLSMALLINT* pccol)
{
    Log("NumResultCols");
    if (SQLRETURN rc = Outcome(stmt, "NumResultCols"); rc != SQL_SUCCESS) return rc;
    if (HasConfCols() && pccol != nullptr) *pccol = static_cast<SQLSMALLINT>(ConfCols().size());
    return SQL_SUCCESS;
}

SQLRETURN SetStmtAttr(CLIStmt* stmt, SQLINTEGER fAttr, SQLPOINTER pvValue, SQLINTEGER cbValue)
{
    Log("SetStmtAttr attr=" + std::to_string(fAttr) + " value=" +
        std::to_string(reinterpret_cast<uintptr_t>(pvValue)) + " cb=" + std::to_string(cbValue));
    return Outcome(stmt, "SetStmtAttr");
}

constexpr SQLUSMALLINT kInfoCursorCommit = 23;
constexpr SQLUSMALLINT kInfoCursorRollback = 24;

SQLRETURN GetInfo(CLIDbc* dbc, SQLUSMALLINT fInfoType, SQLPOINTER pvInfo, SQLSMALLINT, SQLSMALLINT* pcbInfo)
{
    Log("GetInfo type=" + std::to_string(fInfoType));
    if (SQLRETURN rc = Outcome(dbc, "GetInfo"); rc != SQL_SUCCESS) return rc;
    const char* cursor = std::getenv("TESTDRV_CURSOR");
    if (cursor != nullptr && pvInfo != nullptr && (fInfoType == kInfoCursorCommit || fInfoType == kInfoCursorRollback)) {
        const auto v = static_cast<int16_t>(std::atoi(cursor));
        std::memcpy(pvInfo, &v, sizeof v);
        if (pcbInfo != nullptr) *pcbInfo = sizeof v;
    }
    return SQL_SUCCESS;
}

SQLRETURN Fetch(CLIStmt* stmt)
{
    Log("Fetch");
    if (SQLRETURN rc = Outcome(stmt, "Fetch"); rc != SQL_SUCCESS) return rc;
    const std::vector<ConfCol> cols = ConfCols();
    if (cols.empty()) return SQL_NO_DATA_FOUND;
    std::lock_guard<std::mutex> g(g_resultLock);
    StmtResult& res = Results()[stmt];
    if (res.row >= cols[0].values.size()) return SQL_NO_DATA_FOUND;
    for (const auto& [icol, b] : res.bound) {
        if (icol < 1 || static_cast<size_t>(icol) > cols.size()) continue;
        const ConfCol& c = cols[static_cast<size_t>(icol) - 1];
        const bool fNull = res.row >= c.values.size() || c.nulls[res.row];
        if (fNull) {
            if (b.pcb != nullptr) *b.pcb = SQL_NULL_DATA;
            continue;
        }
        const std::string& v = c.values[res.row];
        const bool fBinary = c.type == kBinaryType;
        if (b.buf != nullptr && b.cb > 0) {
            const size_t room = static_cast<size_t>(b.cb) - (fBinary ? 0 : 1);
            const size_t n = std::min(v.size(), room);
            std::memcpy(b.buf, v.data(), n);
            if (!fBinary) static_cast<char*>(b.buf)[n] = '\0';
        }
        if (b.pcb != nullptr) *b.pcb = static_cast<SQLINTEGER>(v.size());
    }
    ++res.row;
    return SQL_SUCCESS;
}

// The configured-result slots have exactly the slots' types.
static_assert(std::is_same_v<decltype(&BindParam), decltype(CLIFunc::BindParam)>);
static_assert(std::is_same_v<decltype(&BindCol), decltype(CLIFunc::BindCol)>);
static_assert(std::is_same_v<decltype(&DescribeCol), decltype(CLIFunc::DescribeCol)>);
static_assert(std::is_same_v<decltype(&NumResultCols), decltype(CLIFunc::NumResultCols)>);
static_assert(std::is_same_v<decltype(&SetStmtAttr), decltype(CLIFunc::SetStmtAttr)>);
static_assert(std::is_same_v<decltype(&GetInfo), decltype(CLIFunc::GetInfo)>);

// Slot names in slot order, for the log and TESTDRV_FAIL.
#define SLOT_NAME_F(slot, id, params) #slot,
#define SLOT_NAME_R(slot, id) #slot,
const char* const kSlotNames[CLI_FUNC_SLOTS] = {CLI_FUNC_LIST(SLOT_NAME_F, SLOT_NAME_R)};

constexpr int32_t kIds[CLI_FUNC_SLOTS] = CLI_FUNC_IDS;

// A slot without its own behaviour: logs its name and answers from TESTDRV_FAIL. The
// first argument of every such slot is its handle, whose area receives the row.
template <int Slot, class Fn>
struct Generic;
template <int Slot, class H, class... A>
struct Generic<Slot, SQLRETURN (*)(H, A...)> {
    static SQLRETURN Call(H handle, A...)
    {
        Log(kSlotNames[Slot]);
        return Outcome(handle, kSlotNames[Slot]);
    }
};
template <int Slot>
struct Generic<Slot, void*> {
    static SQLRETURN Call()
    {
        Log(kSlotNames[Slot]);
        return SQL_SUCCESS;
    }
};

template <int Slot, class Fn>
void* GenericEntry(Fn CLIFunc::*)
{
    return reinterpret_cast<void*>(&Generic<Slot, Fn>::Call);
}

template <class Fn>
void* Own(Fn fn)
{
    return reinterpret_cast<void*>(fn);
}

void* const kEntries[CLI_FUNC_SLOTS] = {
    Own(&Connect), Own(&Disconnect), Own(&AllocStmt), Own(&FreeStmt), Own(&Prepare),
    Own(&BindParam), Own(&Execute), Own(&ExecDirect),
    GenericEntry<8>(&CLIFunc::ColAttribute), Own(&DescribeCol),
    Own(&BindCol), Own(&Fetch), GenericEntry<12>(&CLIFunc::FetchScroll),
    GenericEntry<13>(&CLIFunc::GetData), GenericEntry<14>(&CLIFunc::CloseCursor),
    Own(&NumResultCols), GenericEntry<16>(&CLIFunc::RowCount), Own(&Transact),
    GenericEntry<18>(&CLIFunc::Cancel), GenericEntry<19>(&CLIFunc::GetCursorName),
    GenericEntry<20>(&CLIFunc::SetCursorName), Own(&Error), GenericEntry<22>(&CLIFunc::GetEnvAttr),
    GenericEntry<23>(&CLIFunc::SetEnvAttr), GenericEntry<24>(&CLIFunc::GetConnectAttr),
    GenericEntry<25>(&CLIFunc::GetConnectOption), GenericEntry<26>(&CLIFunc::SetConnectAttr),
    GenericEntry<27>(&CLIFunc::SetConnectOption), GenericEntry<28>(&CLIFunc::GetStmtAttr),
    GenericEntry<29>(&CLIFunc::GetStmtOption), Own(&SetStmtAttr),
    GenericEntry<31>(&CLIFunc::SetStmtOption), GenericEntry<32>(&CLIFunc::GetDescField),
    GenericEntry<33>(&CLIFunc::GetDescRec), GenericEntry<34>(&CLIFunc::SetDescField),
    GenericEntry<35>(&CLIFunc::SetDescRec), GenericEntry<36>(&CLIFunc::GetDiagField),
    GenericEntry<37>(&CLIFunc::GetDiagRec), GenericEntry<38>(&CLIFunc::CopyDesc),
    GenericEntry<39>(&CLIFunc::DataSources), GenericEntry<40>(&CLIFunc::EndTran),
    GenericEntry<41>(&CLIFunc::GetFunctions), Own(&GetInfo),
    GenericEntry<43>(&CLIFunc::GetTypeInfo), GenericEntry<44>(&CLIFunc::Languages),
    GenericEntry<45>(&CLIFunc::ParamData), GenericEntry<46>(&CLIFunc::PutData),
    GenericEntry<47>(&CLIFunc::ServerInfo), GenericEntry<48>(&CLIFunc::SpecialColumns),
    GenericEntry<49>(&CLIFunc::Statistics), GenericEntry<50>(&CLIFunc::Columns),
    GenericEntry<51>(&CLIFunc::Tables), Own(&SetConnInfo), Own(&ChkConnInfo)};

__attribute__((constructor)) void Loaded() { Log("load"); }
__attribute__((destructor)) void Unloaded() { Log("unload"); }

}  // namespace

extern "C" __attribute__((visibility("default"))) void* SetupDBmsFunction(int32_t fFuncId)
{
    Log("setup " + std::to_string(fFuncId));
    if (!Served(fFuncId)) return nullptr;
    for (int i = 0; i < CLI_FUNC_SLOTS; ++i)
        if (kIds[i] == fFuncId) return kEntries[i];
    return nullptr;
}
