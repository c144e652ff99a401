// Connections, statement allocation and release, transactions, connection options,
// information and diagnostics of the ODBC driver, over the system driver manager.
#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

#include "clientry.h"
#include "odbcint.h"
#include "pf.h"

// Joins the library's connection and statement records to the driver manager's handles through an
// environment table, a connection table and one statement table per connection. A connect builds
// its entry in a local record and enters it in the shared table at the end, while statement calls
// work on the entry of their connection without the tables lock. Where a source limits its active
// statements and no transaction is asked for, further statements are spread over extra
// connections. A failure either leaves a row in the handle's own record or stays pending at the
// manager, and ODBCError looks for it in that order. A connect must come first, since it loads the
// manager's function table that the other calls go through.
std::atomic<int16_t> fErrOrigin{ERRORIGIN_NONE};
// This table and phTdbc are made and freed as a pair under gTablesLock, so a test of phTdbc alone
// tells whether both exist.
EnvTable* phTenv = nullptr;
DbcTable* phTdbc = nullptr;
// Null until a connect has loaded the manager. The release store in ODBCConnect pairs with the
// acquire load in Dm(), so a thread that sees the pointer also sees the table it points to filled.
static std::atomic<const odbcdm::Table*> gDm{nullptr};
// libdbgate_s and libdbgate_m load this one file, and each serialises only its own
// connects and disconnects: the shared tables change under this lock. A connect can
// wait for its source without bound, so no call of the driver manager runs under it:
// table work under the lock, the manager's calls outside it, the result entered under
// it again.
static std::mutex gTablesLock;

namespace {

const odbcdm::Table* Dm() { return gDm.load(std::memory_order_acquire); }

constexpr char kBanner[] = "************************";
constexpr char kBuildStamp[] = __DATE__ " " __TIME__;
// The file that serves the driver, as unixODBC drivers name themselves.
constexpr char kDriverFile[] = "libodbcdrv.so";
constexpr char kDateFormatSql[] = "alter session set nls_date_format='yyyy-mm-dd hh24:mi:ss'";
constexpr char kRegKey[] = "Software\\Korvane\\TAMBER/QUILL\\6.00\\ODBC";
constexpr char kRegValue[] = "DBMSNAME";
// The terminator is counted in, so the longest name that passes is 253 characters.
constexpr size_t kInfoText = 254;     // room of a DBMS or driver name answer
constexpr int16_t kErrorMsgRoom = 512;

// Any other code counts as failure here, SQL_NO_DATA_FOUND and ODBC_STILL_EXECUTING included.
inline bool Ok(odbcdm::Ret r) { return r == SQL_SUCCESS || r == SQL_SUCCESS_WITH_INFO; }
// The manager takes its input texts through non-const pointers. The cast also reaches string
// literals, so it may be used just for arguments that the called function does not write to.
inline odbcdm::Char* Text(const char* s) { return reinterpret_cast<odbcdm::Char*>(const_cast<char*>(s)); }

// The row itself is what ODBCError acts on, by testing the first character of the state. The
// origin is a trace of where the last failure came from and steers nothing in ODBCError.
void SetOwnRow(void* handle, int32_t row, const char* arg, ODBCErrOrigin origin)
{
    CLISetErrorMsg(handle, row, arg);
    fErrOrigin = origin;
}

// A decoded password, wiped when it goes.
struct Secret {
    // The decoded text may be longer than the stored one, hence the 128 extra bytes. The
    // terminator has to fit in as well.
    char vcText[sizeof CLIDbc::passwd + 128];
    Secret() { vcText[0] = '\0'; }
    // A plain memset on a buffer about to go out of scope may be dropped by the optimiser, which
    // would leave the password on the stack.
    ~Secret() { pf::SecureZero(vcText, sizeof vcText); }
    // Without copies there is a single buffer to wipe, the one whose destructor runs.
    Secret(const Secret&) = delete;
    Secret& operator=(const Secret&) = delete;
};

// The stored password through the decoder into pw; the decoder's own area is wiped.
// A row on pDbc and false when it cannot be decoded or does not fit.
bool DecodePassword(CLIDbc* pDbc, CLIPasswdDecode pfnDecode, Secret* pw)
{
    // Without a decoder the stored text is taken as the password itself.
    char* p = pfnDecode != nullptr ? pfnDecode(pDbc->passwd) : pDbc->passwd;
    if (p == nullptr) {
        SetOwnRow(pDbc, cli::ERR_ENTRY_INVALID, "password", ERRORIGIN_DBC);
        return false;
    }
    // The search for the terminator stops at the size of the destination. A length equal to that
    // size means that no terminator was found in time, so the text does not fit.
    const size_t cb = strnlen(p, sizeof pw->vcText);
    const bool fFits = cb < sizeof pw->vcText;
    if (fFits) std::memcpy(pw->vcText, p, cb + 1);
    // The stored password must survive: ODBCAllocStmt and ODBCOpenOwnConnection decode it again
    // for later connections. When there is no decoder p is that stored text, and wiping it would
    // break them.
    if (p != pDbc->passwd) pf::SecureZero(p, cb);
    if (!fFits) SetOwnRow(pDbc, cli::ERR_BUFFER_LENGTH, nullptr, ERRORIGIN_DBC);
    return fFits;
}

// The connect, the extra connections and a statement's own connection log on through here, so they
// share one server and one user.
odbcdm::Ret ConnectHandle(void* hOdbc, CLIDbc* pDbc, const Secret& pw)
{
    return Dm()->SQLConnect(hOdbc, Text(pDbc->vcServer), SQL_NTS, Text(pDbc->usrname), SQL_NTS, Text(pw.vcText),
                            SQL_NTS);
}

template <class Table>
Table* NewTable()
{
    auto* t = new (std::nothrow) Table();
    if (t == nullptr) return nullptr;
    // The entry is not used here. Taking one shows that the table can deliver entries, so a table
    // without memory for them is deleted instead of returned.
    if (TakeEntry(t) == nullptr) {
        delete t;
        return nullptr;
    }
    return t;
}

// Frees the slot array but not the statement table, which ODBCDisconnect deals with before it
// comes here. A connection without slots has a null phmo, which delete[] accepts.
void ClearDbcEntry(TdbcEntry* e)
{
    // The index is the entry's own place in its table and does not belong to the connection, so it
    // outlives the wipe.
    const int32_t i = e->iEntry;
    delete[] e->phmo;
    std::memset(static_cast<void*>(e), 0, sizeof *e);
    e->iEntry = i;
}

// A null HO is how the loops over a statement table recognise an unused entry. What the entry owns
// must be released before, because the wipe drops the pointers to it.
void ClearStmtEntry(ODBCStmt* s)
{
    const int32_t i = s->iEntry;
    std::memset(static_cast<void*>(s), 0, sizeof *s);
    s->iEntry = i;
}

// A pointer obtained from the connection's information block before this call is dead afterwards.
void FreeDbcInfo(CLIDbc* pDbc)
{
    CLIFreeMemory(pDbc->dbcinfo);
    pDbc->dbcinfo = nullptr;
}

// The helpers below run under the tables lock.

// Both tables, made when there are none; false when no memory.
bool EnsureTables()
{
    // One pointer is enough to test, because a half-made pair is undone below.
    if (phTdbc != nullptr) return true;
    phTenv = NewTable<EnvTable>();
    if (phTenv == nullptr) return false;
    phTdbc = NewTable<DbcTable>();
    if (phTdbc != nullptr) return true;
    // Leaving the environment table behind would break the pairing, and the next call would
    // overwrite its pointer and lose it.
    FreeTable(phTenv);
    phTenv = nullptr;
    return false;
}

// A connect still holding an environment keeps the tables.
void FreeTablesIfEmpty()
{
    // The null test has to come first: ODBCChkTdbcEmpty answers 1 for a missing table too, and
    // TableEmpty would then be asked about a null environment table.
    if (phTdbc == nullptr || ODBCChkTdbcEmpty() != 1 || !TableEmpty(phTenv)) return;
    FreeTable(phTdbc);
    FreeTable(phTenv);
    phTdbc = nullptr;
    phTenv = nullptr;
}

// The ODBC environment of a library environment, with a reference for the caller; null
// when it has none.
TenvEntry* FindEnv(SQLPENV parent)
{
    for (int32_t i = 0; phTenv != nullptr && i < phTenv->Capacity(); ++i) {
        TenvEntry* p = phTenv->At(i);
        // An entry with a null HO is unused and is passed over. The reference is counted under the
        // same lock as the search, so a parallel disconnect cannot free the environment in
        // between.
        if (p->HO != nullptr && p->HC == parent) {
            ++p->cRef;
            return p;
        }
    }
    return nullptr;
}

// A reference given back. The last one frees the entry and hands back the ODBC
// environment, which the caller frees once the lock is left; else null.
void* DropEnv(TenvEntry* p)
{
    // With two connections on one environment cRef is 2: the first disconnect brings it to 1 and
    // gets null, the second brings it to 0 and gets the handle. As HO and HC are cleared under the
    // lock, FindEnv can no longer hand out the environment by the time it is freed outside.
    if (--p->cRef > 0) return nullptr;
    void* h = p->HO;
    p->HO = nullptr;
    p->HC = nullptr;
    return h;
}

// The statement record with what it owns; the table entry is released by the caller.
void FreeStmtRecord(CLIStmt* pHead)
{
    CLIStmtRec* p = StmtRec(pHead);
    CLIDbc* pDbc = p->parent;
    // The list slot is emptied only if it lies within the list and still holds this very
    // statement, so a slot that has been given to another one stays untouched.
    if (pDbc != nullptr && pDbc->pStmtLst != nullptr && p->iStmt >= 0 && p->iStmt < pDbc->cStmt &&
        pDbc->pStmtLst[p->iStmt] == pHead)
        pDbc->pStmtLst[p->iStmt] = nullptr;
    CLIFreeMemory(p->vcSqlStmt);
    CLIFreeMemory(p->appParam.pDescItem);
    CLIFreeMemory(p->appRow.pDescItem);
    CLIFreeMemory(p->impParam.pDescItem);
    CLIFreeMemory(p->impRow.pDescItem);
    std::memset(static_cast<void*>(p), 0, sizeof *p);
    CLIFreeMemory(p);
}

// Takes down what ODBCOpenOwnConnection opened. Failures are traced and otherwise ignored, and the
// cleared handle makes a second call do nothing, so closing, dropping and disconnecting may each
// call it.
void ReleaseOwnConnection(ODBCStmt* s)
{
    if (s->ihc == nullptr) return;
    odbcdm::Ret r = Dm()->SQLDisconnect(s->ihc);
    CLI_TRACE(kModDrv, "check. SQLDisconnect( phTstmt[stmtCn].ihc )");
    CLI_TRACE_L(kModDrv, "rtval", r);
    r = Dm()->SQLFreeConnect(s->ihc);
    CLI_TRACE(kModDrv, "check. SQLFreeConnect( phTstmt[stmtCn].ihc )");
    CLI_TRACE_L(kModDrv, "rtval", r);
    s->ihc = nullptr;
}

// Result mapping of the connection-level calls.
SQLRETURN MapDbcResult(odbcdm::Ret r)
{
    switch (r) {
    case SQL_SUCCESS:
        return SQL_SUCCESS;
    case SQL_SUCCESS_WITH_INFO:
        fErrOrigin = ERRORIGIN_PENDING;
        return SQL_SUCCESS_WITH_INFO;
    case SQL_ERROR:
    // A call still running is reported as an error, as the callers here have no way to wait for
    // it. The manager keeps the diagnostic until ODBCError asks for it.
    case ODBC_STILL_EXECUTING:
        fErrOrigin = ERRORIGIN_PENDING;
        return SQL_ERROR;
    // This takes in SQL_INVALID_HANDLE, for which the manager holds no diagnostic, so nothing is
    // marked as pending.
    default:
        return SQL_ERROR;
    }
}

// The kind of a final DBMS name.
int32_t KindOf(const char* vcName)
{
    // The comparison is exact and case-sensitive, on the names that RecogniseDbms builds. A
    // registry value has to be spelled the same way to get a kind of its own.
    static const struct {
        const char* vcName;
        ODBCDbmsKind kind;
    } kKinds[] = {
        {"ODBC/SQL Server", DBMS_SQLSERVER}, {"ODBC/ORACLE", DBMS_ORACLE},   {"ODBC/KOVA2V1", DBMS_KOVA2V1},
        {"ODBC/KOVA2V2", DBMS_KOVA2V2},      {"ODBC/Sybase", DBMS_SYBASE}, {"ODBC/TAMBER-ISAM", DBMS_TAMBER_ISAM},
    };
    for (const auto& k : kKinds)
        if (std::strcmp(vcName, k.vcName) == 0) return k.kind;
    return DBMS_OTHER;
}

void InfoText(void* hOdbc, ODBCCode fType, char* out)
{
    // The buffer must have kInfoText bytes. A failed question leaves an empty text, so the caller
    // needs no result code.
    out[0] = '\0';
    odbcdm::SmallInt cb = 0;
    if (!Ok(Dm()->SQLGetInfo(hOdbc, static_cast<odbcdm::USmallInt>(fType), out, kInfoText, &cb))) out[0] = '\0';
    out[kInfoText - 1] = '\0';
}

// The DBMS name behind a connection: the registry's word, else the source's answer.
void RecogniseDbms(TdbcEntry* e)
{
    std::string name;
    // A name found in the registry wins, and the source is then not asked at all. It is used as it
    // stands, without the ODBC/ prefix being added.
    if (pf::RegQueryString(pf::Hive::CurrentUser, kRegKey, kRegValue, &name) && !name.empty()) {
        if (name.size() > kInfoText - 1) name.resize(kInfoText - 1);
    } else {
        char vcAnswer[kInfoText];
        InfoText(e->HO, ODBC_DBMS_NAME, vcAnswer);
        if (std::strcmp(vcAnswer, "Microsoft SQL Server") == 0) {
            name = "ODBC/SQL Server";
        } else if (std::strncmp(vcAnswer, "Oracle", 6) == 0) {
            // Only the first six characters are compared, so an answer of Oracle followed by a
            // version still counts.
            name = "ODBC/ORACLE";
        } else if (std::strcmp(vcAnswer, "TAMBER-ISAM") == 0) {
            name = "ODBC/TAMBER-ISAM";
        } else if (std::strcmp(vcAnswer, "SQL Server") == 0) {
            // This answer alone does not settle the kind, so the name of the source's driver
            // decides: one beginning with SYSYB makes it Sybase, any other SQL Server.
            char vcDriver[kInfoText];
            InfoText(e->HO, ODBC_DRIVER_NAME, vcDriver);
            name = std::strncmp(vcDriver, "SYSYB", 5) == 0 ? "ODBC/Sybase" : "ODBC/SQL Server";
        } else {
            // An unknown source keeps its own name behind the prefix: an answer of ABC becomes
            // ODBC/ABC and gets the kind DBMS_OTHER.
            name = std::string("ODBC/") + vcAnswer;
        }
    }
    // The kind is taken from the text after it has been cut to the field, so dbms and dbmskind
    // agree with each other.
    const size_t n = std::min(name.size(), sizeof e->dbms - 1);
    std::memcpy(e->dbms, name.data(), n);
    e->dbms[n] = '\0';
    e->dbmskind = KindOf(e->dbms);
}

// The connection's diagnostic copied into its record, row 69 when there is none.
SQLRETURN CopyOrNoMemory(CLIDbc* pDbc, void* hOdbc)
{
    if (!ODBCCopyError(pDbc, hOdbc, nullptr)) CLISetErrorMsg(pDbc, cli::ERR_NO_MEMORY, nullptr);
    fErrOrigin = ERRORIGIN_DBC;
    return SQL_ERROR;
}

// Hands back the manager's code unchanged and writes no row, so the caller decides whether to go
// on and fetches the diagnostic.
SQLRETURN SetOption(void* hOdbc, ODBCCode fOption, odbcdm::ULen value)
{
    odbcdm::Ret r = Dm()->SQLSetConnectOption(hOdbc, static_cast<odbcdm::USmallInt>(fOption), value);
    CLI_TRACE(kModDrv, "check. SQLSetConnectOption( phTdbc[dbcCn].HO )");
    CLI_TRACE_L(kModDrv, "fOption", fOption);
    CLI_TRACE_L(kModDrv, "rtval", r);
    return r;
}

// An own row handed out once and emptied, as the library's own path does: ODBC 2
// callers read rows until 100. A message longer than the buffer is cut to it with a
// terminator and answers 1 with row 94 pending (unless that row is the one just cut,
// so the loop ends). Null pointers are skipped.
SQLRETURN OwnRow(CLISqlCa* ca, SQLCHAR* szSqlState, SQLINTEGER* pfNativeError, SQLCHAR* szErrorMsg,
                 SQLSMALLINT cbErrorMsgMax, SQLSMALLINT* pcbErrorMsg)
{
    // The state is saved first, because the record is emptied below and the state is needed again
    // for the comparison at the end.
    char vcState[6];
    std::memcpy(vcState, ca->sqlerr, 5);
    vcState[5] = '\0';
    if (szSqlState != nullptr) std::memcpy(szSqlState, vcState, 6);
    if (pfNativeError != nullptr) *pfNativeError = ca->naterr.err_i;
    const size_t cb = strnlen(ca->sqlerrm, sizeof ca->sqlerrm - 1);
    // The full length is reported even when the text is cut. A message of 40 characters in a
    // buffer of 11 gives 10 characters, a terminator, the length 40 and the result 1.
    if (pcbErrorMsg != nullptr) *pcbErrorMsg = static_cast<SQLSMALLINT>(cb);
    // An empty state marks the row as handed out, so the next ODBCError on this handle turns to
    // the manager.
    ca->sqlerr[0] = '\0';
    bool fCut = false;
    if (szErrorMsg != nullptr && cbErrorMsgMax > 0) {
        const size_t n = std::min(cb, static_cast<size_t>(cbErrorMsgMax - 1));
        std::memmove(szErrorMsg, ca->sqlerrm, n);
        szErrorMsg[n] = '\0';
        fCut = n < cb;
    } else {
        // Without a buffer, a message that is not empty counts as cut.
        fCut = cb > 0;
    }
    if (!fCut) return SQL_SUCCESS;
    // The row about cutting replaces the one just read, which is already copied out. If the row
    // being read was that one, nothing new is set, so a caller with a tiny buffer still reaches
    // the end.
    if (std::strcmp(vcState, cli::ErrMsgTable[cli::ERR_BUFFER_LENGTH].vcState) != 0)
        CLISetErrorMsg(ca, cli::ERR_BUFFER_LENGTH, nullptr);
    return SQL_SUCCESS_WITH_INFO;
}

// What a failing connect made goes again, the manager's calls outside the tables lock;
// the connection stays unconnected.
struct ConnectUndo {
    // The members are filled in step with the connect, so Fail undoes just what has been reached.
    // There is no destructor: after a successful connect the record simply goes, and handle, slots
    // and reference belong to the table entry.
    CLIDbc* pDbc;
    TenvEntry* pEnv = nullptr;  // the environment reference this connect holds
    // Stays null unless the manager really allocated a connection.
    void* hOdbc = nullptr;
    // Tells a handle that is merely allocated from one that is connected and needs SQLDisconnect
    // first.
    bool fConnected = false;
    // The same array that the unfinished entry points to, so it must be freed either here or
    // through the entry, not both.
    MoEntry* phmo = nullptr;

    // Returns the code it was given, so a caller can leave with it in one statement. The row must
    // already be on the connection, as none is set here.
    SQLRETURN Fail(SQLRETURN rc)
    {
        // The connection handle goes before the environment reference: ODBC does not free an
        // environment that still has connections.
        if (hOdbc != nullptr) {
            if (fConnected) Dm()->SQLDisconnect(hOdbc);
            Dm()->SQLFreeConnect(hOdbc);
        }
        delete[] phmo;
        void* hEnv = nullptr;
        {
            std::lock_guard<std::mutex> tables(gTablesLock);
            if (pEnv != nullptr) hEnv = DropEnv(pEnv);
            FreeTablesIfEmpty();
        }
        if (hEnv != nullptr) Dm()->SQLFreeEnv(hEnv);
        FreeDbcInfo(pDbc);
        CLI_TRACE_L(kModDrv, "rtval", rc);
        return rc;
    }
};

// The ODBC environment of the connection's library environment, allocated for its
// first connection, its reference in undo->pEnv; false with row 69 when there is none.
bool TakeEnv(CLIDbc* pDbc, ConnectUndo* undo)
{
    bool fTables;
    {
        // The first look covers the usual case of a further connection, which needs no call of the
        // manager.
        std::lock_guard<std::mutex> tables(gTablesLock);
        fTables = EnsureTables();
        if (fTables) undo->pEnv = FindEnv(pDbc->parent);
    }
    if (undo->pEnv != nullptr) return true;
    void* hEnv = nullptr;
    if (fTables) {
        odbcdm::Ret r = Dm()->SQLAllocEnv(&hEnv);
        CLI_TRACE(kModDrv, "check. SQLAllocEnv( &hOenv )");
        CLI_TRACE_L(kModDrv, "rtval", r);
        if (!Ok(r)) hEnv = nullptr;
    }
    if (hEnv != nullptr) {
        std::lock_guard<std::mutex> tables(gTablesLock);
        // Another connect of the same library environment may have entered one meanwhile.
        undo->pEnv = FindEnv(pDbc->parent);
        // The tables are ensured a second time because the lock was left in between, and another
        // thread's last disconnect may have freed them.
        if (undo->pEnv == nullptr && EnsureTables() && (undo->pEnv = TakeEntry(phTenv)) != nullptr) {
            undo->pEnv->HO = hEnv;
            undo->pEnv->HC = pDbc->parent;
            undo->pEnv->cRef = 1;
            // A null here says that the table now owns the environment. If two connects each
            // allocate one, the first enters its own with cRef 1, the second finds it and raises
            // cRef to 2, and the second's spare environment is freed below.
            hEnv = nullptr;
        }
    }
    if (hEnv != nullptr) Dm()->SQLFreeEnv(hEnv);
    if (undo->pEnv != nullptr) return true;
    SetOwnRow(pDbc, cli::ERR_NO_MEMORY, nullptr, ERRORIGIN_DBC);
    return false;
}

// The connection itself, outside the tables lock: allocated, connected, its DBMS
// recognised and its options set, into e, which no other thread sees yet.
SQLRETURN OpenConnection(CLIDbc* pDbc, const ODBCDbcInfo* pInfo, TdbcEntry* e, ConnectUndo* undo)
{
    odbcdm::Ret r = Dm()->SQLAllocConnect(e->pEnv->HO, &undo->hOdbc);
    CLI_TRACE(kModDrv, "check. SQLAllocConnect( phTenv[envCn].HO, &hOdbc )");
    CLI_TRACE_L(kModDrv, "rtval", r);
    if (!Ok(r) || undo->hOdbc == nullptr) {
        // Whatever a failed call left in the handle must not reach Fail, which would free it.
        undo->hOdbc = nullptr;
        SetOwnRow(pDbc, cli::ERR_NO_MEMORY, nullptr, ERRORIGIN_DBC);
        return SQL_ERROR;
    }
    e->HO = undo->hOdbc;
    {
        // The block keeps the decoded password alive for the connect call and no longer, since the
        // rest of the work can take a while.
        Secret pw;
        if (!DecodePassword(pDbc, e->pfnDecode, &pw)) return SQL_ERROR;
        r = ConnectHandle(e->HO, pDbc, pw);
    }
    CLI_TRACE(kModDrv, "check. SQLConnect( phTdbc[dbcCn].HO )");
    CLI_TRACE_L(kModDrv, "rtval", r);
    if (r == SQL_ERROR || r == SQL_INVALID_HANDLE) {
        // The diagnostic is fetched at once, because it hangs on the connection handle that Fail
        // is about to free.
        ODBCCopyError(pDbc, e->HO, nullptr);
        fErrOrigin = ERRORIGIN_DBC;
        return r;
    }
    // From here on every failing return also needs SQLDisconnect, which Fail does on this flag.
    undo->fConnected = true;
    e->dbmskind = DBMS_OTHER;

    RecogniseDbms(e);
    CLI_TRACE_S(kModDrv, "phTdbc[dbcCn].dbms", e->dbms);
    CLI_TRACE_L(kModDrv, "phTdbc[dbcCn].dbmskind", e->dbmskind);

    // Dates then arrive as text in one fixed form, such as 2001-02-03 04:05:06. The result of the
    // statement is not looked at, so a source that refuses it is still connected.
    if (e->dbmskind == DBMS_ORACLE) {
        void* hs = nullptr;
        if (Ok(Dm()->SQLAllocStmt(e->HO, &hs))) {
            Dm()->SQLExecDirect(hs, Text(kDateFormatSql), SQL_NTS);
            Dm()->SQLFreeStmt(hs, SQL_DROP);
        }
    }

    // The number of statements that one connection can have active. By the ODBC rules 0 means no
    // limit or an unknown one, and then no slots are kept.
    r = Dm()->SQLGetInfo(e->HO, ODBC_ACTIVE_STATEMENTS, &e->AS, sizeof e->AS, nullptr);
    CLI_TRACE(kModDrv, "check. SQLGetInfo( SQL_ACTIVE_STATEMENTS )");
    CLI_TRACE_L(kModDrv, "rtval", r);
    if (r == SQL_ERROR || r == SQL_INVALID_HANDLE) return CopyOrNoMemory(pDbc, e->HO);
    CLI_TRACE_L(kModDrv, "phTdbc[dbcCn].AS", e->AS);

    if (pInfo->fTransaction == 1) {
        if (pInfo->fEnlist == ENLIST_DTC) {
            // A DTC enlistment takes a transaction object, which there is none of here.
            SetOwnRow(pDbc, cli::ERR_NOT_IMPLEMENTED, nullptr, ERRORIGIN_DBC);
            return SQL_ERROR;
        }
        // An enlisted connection is not switched to manual commit here. For the others, autocommit
        // off is what makes the commit in ODBCDisconnect and ODBCTransact meaningful.
        r = pInfo->fEnlist == ENLIST_XA ? SetOption(e->HO, ODBC_OPT_ENLIST_IN_XA, 1)
                                        : SetOption(e->HO, ODBC_OPT_AUTOCOMMIT, ODBC_AUTOCOMMIT_OFF);
        // Each option is tried only while the ones before it went through, so r still holds the
        // first failure at the test below. A cursor type of 0 and a concurrency of 1 are the ODBC
        // defaults and are not sent.
        if (r != SQL_ERROR && r != SQL_INVALID_HANDLE && pInfo->cursor_type != 0)
            r = SetOption(e->HO, ODBC_OPT_CURSOR_TYPE, static_cast<odbcdm::ULen>(static_cast<long>(pInfo->cursor_type)));
        if (r != SQL_ERROR && r != SQL_INVALID_HANDLE && pInfo->concurrency != 1)
            r = SetOption(e->HO, ODBC_OPT_CONCURRENCY, static_cast<odbcdm::ULen>(static_cast<long>(pInfo->concurrency)));
        if (r == SQL_ERROR || r == SQL_INVALID_HANDLE) return CopyOrNoMemory(pDbc, e->HO);
    } else if (e->AS > 0) {
        // Block 0 has one slot per statement the connection can have active, all on the
        // connection's own handle. With AS at 2 there are two slots and cmho is 1, since it counts
        // blocks and not slots.
        e->phmo = undo->phmo = new (std::nothrow) MoEntry[e->AS]();
        if (e->phmo == nullptr) {
            SetOwnRow(pDbc, cli::ERR_NO_MEMORY, nullptr, ERRORIGIN_DBC);
            return SQL_ERROR;
        }
        for (uint16_t i = 0; i < e->AS; ++i) e->phmo[i].HOC = e->HO;
        e->cmho = 1;
    }
    return SQL_SUCCESS;
}

// The finished connection entered in the tables (the connect's environment reference
// keeps them); null when no memory.
TdbcEntry* EnterConnection(const TdbcEntry& made)
{
    std::lock_guard<std::mutex> tables(gTablesLock);
    TdbcEntry* e = TakeEntry(phTdbc);
    if (e == nullptr) return nullptr;
    // The local record carries index 0, so the index of the entry taken is put back after the
    // copy.
    const int32_t i = e->iEntry;
    *e = made;
    e->iEntry = i;
    return e;
}

}  // namespace

// Gives the manager's table to the driver's other sources. The answer is null until a connect has
// succeeded in loading it.
const odbcdm::Table* ODBCDm() { return Dm(); }

// Gives one statement a second connection to the same source, kept in s->ihc until the statement
// is closed or dropped or its connection ends. An older handle in s->ihc would be overwritten, so
// it has to be released first.
odbcdm::Ret ODBCOpenOwnConnection(ODBCStmt* s)
{
    TdbcEntry* e = s->pDbcEntry;
    void* hc = nullptr;
    odbcdm::Ret r = Dm()->SQLAllocConnect(e->pEnv->HO, &hc);
    CLI_TRACE(kModDrv, "check. SQLAllocConnect( )");
    CLI_TRACE_L(kModDrv, "rtval", r);
    CLI_TRACE_P(kModDrv, "phTenv[envCn].HO", e->pEnv->HO);
    // A success without a handle must not pass as success, so it is turned into an error.
    if (!Ok(r) || hc == nullptr) return r == SQL_SUCCESS ? SQL_ERROR : r;
    CLI_TRACE_S(kModDrv, "phCdbc->vcServer", s->HPA->vcServer);
    CLI_TRACE_S(kModDrv, "phCdbc->usrname", s->HPA->usrname);
    {
        Secret pw;
        if (!DecodePassword(s->HPA, e->pfnDecode, &pw)) {
            // The row went to the connection; the catalogue call reports the failure.
            CLIClearError(s->HPA);
            // No call was made to the manager in this case, so the result is set by hand and the
            // handle is freed below like after a refused connect.
            r = SQL_ERROR;
        } else {
            r = ConnectHandle(hc, s->HPA, pw);
        }
    }
    CLI_TRACE(kModDrv, "check. SQLConnect( )");
    CLI_TRACE_L(kModDrv, "rtval", r);
    if (!Ok(r)) {
        Dm()->SQLFreeConnect(hc);
        return SQL_ERROR;
    }
    s->ihc = hc;
    CLI_TRACE_P(kModDrv, "phTstmt[stmtCn].ihc", s->ihc);
    return r;
}

// Moves one diagnostic from the manager into the library's own record, so that it survives the
// handle it came from. The answer is false, with the record left as it was, when there is none;
// the callers then choose a row of their own.
bool ODBCCopyError(void* handle, void* hOdbcDbc, void* hOdbcStmt)
{
    // The handle may be a connection or a statement: the cast relies on the error record lying at
    // the very start of both.
    auto* ca = static_cast<CLISqlCa*>(handle);
    odbcdm::Char state[6] = {};
    odbcdm::Integer native = 0;
    odbcdm::Char msg[kErrorMsgRoom] = {};
    odbcdm::SmallInt cb = 0;
    // SQLError takes the most specific handle it is given, and the row it returns is removed from
    // that handle. A second call would therefore yield the next one.
    odbcdm::Ret r = Dm()->SQLError(nullptr, hOdbcDbc, hOdbcStmt, state, &native, msg, kErrorMsgRoom, &cb);
    CLI_TRACE(kModDrv, "check. SQLError");
    CLI_TRACE_L(kModDrv, "rtval", r);
    if (!Ok(r) || state[0] == '\0') return false;
    std::memcpy(ca->sqlerr, state, sizeof state);
    ca->sqlerr[5] = '\0';
    ca->naterr.err_i = native;
    ca->fNatErrType = 0;
    // The message is cut to the field of the record, with the terminator kept.
    const size_t n = strnlen(reinterpret_cast<char*>(msg), sizeof ca->sqlerrm - 1);
    std::memcpy(ca->sqlerrm, msg, n);
    ca->sqlerrm[n] = '\0';
    return true;
}

// Takes no lock of its own, so the caller has to hold the tables lock. A missing table counts as
// empty.
int ODBCChkTdbcEmpty()
{
    return phTdbc == nullptr || TableEmpty(phTdbc) ? 1 : 0;
}

// The second argument is not used; callers pass the entry's block count.
int ODBCChkTstmtEmpty(const StmtTable* phTstmt, uint16_t)
{
    return phTstmt == nullptr || TableEmpty(phTstmt) ? 1 : 0;
}

extern "C" {

// Loads the manager on first use, takes an environment reference, opens the connection outside the
// lock and enters it last. A failure after the first checks goes through ConnectUndo, which also
// frees the information block, so it is not there for a second attempt.
SQLRETURN ODBCConnect(CLIDbc* pDbc, CLIPasswdDecode SQLPasswdDecode)
{
    if (pDbc == nullptr) return SQL_INVALID_HANDLE;
    CLIClearError(pDbc);
    CLI_TRACE(kModDrv, kBanner);
    CLI_TRACE(kModDrv, kBuildStamp);
    CLI_TRACE(kModDrv, kBanner);
    CLI_ENTRY(kModDrv, "ODBCConnect");
    CLI_TRACE_P(kModDrv, "hdbc", pDbc);
    CLI_TRACE_P(kModDrv, "SQLPasswdDecode", SQLPasswdDecode);
    CLI_TRACE_S(kModDrv, "pDbc->vcServer", pDbc->vcServer);
    CLI_TRACE_S(kModDrv, "pDbc->usrname", pDbc->usrname);
    CLI_TRACE_P(kModDrv, "pDbc->dbcinfo", pDbc->dbcinfo);
    ODBCDbcInfo* pInfo = DbcInfo(pDbc);
    // The information block has to be set up before the connect; it tells which kind of
    // transaction is wanted.
    if (pInfo == nullptr) {
        SetOwnRow(pDbc, cli::ERR_CALL_ORDER, nullptr, ERRORIGIN_DBC);
        return SQL_ERROR;
    }
    CLI_TRACE_L(kModDrv, "pDbcInfo->fTransaction", pInfo->fTransaction);
    // A user or password of the entry that was refused ends the connect: with the field
    // empty the source would take the process's own account, or no password.
    if (pInfo->iRefusedLine != 0) {
        cli::RaiseEntryRow(pDbc, cli::ERR_ENTRY_INVALID, pInfo->iRefusedLine);
        fErrOrigin = ERRORIGIN_DBC;
        // Nothing of the manager has been touched yet, so there is just the block to release.
        FreeDbcInfo(pDbc);
        return SQL_ERROR;
    }
    ConnectUndo undo{pDbc};

    if (Dm() == nullptr) {
        std::string missing;
        // The text that the loader leaves in missing goes into the row, where the caller can read
        // what could not be opened.
        const odbcdm::Table* dm = odbcdm::Load(&missing);
        if (dm == nullptr) {
            SetOwnRow(pDbc, cli::ERR_CANNOT_OPEN, missing.c_str(), ERRORIGIN_DBC);
            return undo.Fail(SQL_ERROR);
        }
        // The driver stays loaded with the manager, which is never unloaded: loaded again
        // at the same address, a new copy would fill the table in place while threads
        // that connected through the old one may still read it.
        Dl_info self{};
        // RTLD_NOLOAD opens nothing new: it finds the module already in memory, and RTLD_NODELETE
        // is then added to it. The path comes from the address of this function, so it holds for
        // whichever library was built from this source.
        if (dladdr(reinterpret_cast<void*>(&ODBCConnect), &self) != 0 && self.dli_fname != nullptr)
            dlopen(self.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        // The table is published after the module has been pinned, so no other thread takes it up
        // before that.
        gDm.store(dm, std::memory_order_release);
    }

    if (!TakeEnv(pDbc, &undo)) return undo.Fail(SQL_ERROR);
    CLI_TRACE_L(kModDrv, "envCn", undo.pEnv->iEntry);

    // Kept on the stack while the slow steps run, so the shared table never shows a half-open
    // connection.
    TdbcEntry made{};
    made.HC = pDbc;
    made.pEnv = undo.pEnv;
    made.pfnDecode = SQLPasswdDecode;
    if (SQLRETURN rc = OpenConnection(pDbc, pInfo, &made, &undo); rc != SQL_SUCCESS) return undo.Fail(rc);
    TdbcEntry* e = EnterConnection(made);
    if (e == nullptr) {
        SetOwnRow(pDbc, cli::ERR_NO_MEMORY, nullptr, ERRORIGIN_DBC);
        return undo.Fail(SQL_ERROR);
    }
    CLI_TRACE_L(kModDrv, "dbcCn", e->iEntry);

    // The link is set after everything that can fail, so a connection that has its entry is fully
    // open.
    pInfo->pEntry = e;
    pDbc->state = CLI_DBC_CONNECTED;
    CLI_TRACE_P(kModDrv, "phTenv[envCn].HO", e->pEnv->HO);
    CLI_TRACE_P(kModDrv, "phTdbc[dbcCn].HO", e->HO);
    CLI_TRACE_L(kModDrv, "rtval", SQL_SUCCESS);
    return SQL_SUCCESS;
}

// Releases in the reverse order of making: statements, extra connections, own handle, table entry,
// environment. An error before the entry goes leaves the connection marked as connected, so the
// call can be made again; trouble in freeing a handle gives just a warning.
SQLRETURN ODBCDisconnect(CLIDbc* pDbc)
{
    if (pDbc == nullptr) return SQL_INVALID_HANDLE;
    CLIClearError(pDbc);
    CLI_ENTRY(kModDrv, "ODBCDisconnect");
    CLI_TRACE_P(kModDrv, "hdbc", pDbc);
    ODBCDbcInfo* pInfo = DbcInfo(pDbc);
    TdbcEntry* e = DbcEntry(pDbc);
    if (e == nullptr) {
        SetOwnRow(pDbc, cli::ERR_NOT_CONNECTED, nullptr, ERRORIGIN_DBC);
        return SQL_ERROR;
    }
    // The manager's calls below run outside the tables lock: only this connection's
    // own records change until its entry goes.
    TenvEntry* pEnv = e->pEnv;
    CLI_TRACE_L(kModDrv, "envCn", pEnv->iEntry);
    CLI_TRACE_L(kModDrv, "dbcCn", e->iEntry);
    SQLRETURN rc = SQL_SUCCESS;

    // Uncommitted work is committed; when that fails nothing is released.
    if (pInfo->fTransaction == 1 && pInfo->fEnlist == ENLIST_NONE) {
        // An XA enlistment is left out, as the outcome of such a transaction is not this
        // connection's to decide.
        odbcdm::Ret r = Dm()->SQLTransact(pEnv->HO, e->HO, SQL_COMMIT);
        CLI_TRACE(kModDrv, "check. SQLTransact( phTenv[envCn].HO, phTdbc[dbcCn].HO, SQL_COMMIT )");
        CLI_TRACE_L(kModDrv, "rtval", r);
        if (!Ok(r)) return CopyOrNoMemory(pDbc, e->HO);
    }

    // Every statement goes first: some sources refuse to disconnect while one lives.
    if (StmtTable* t = e->phTstmt; t != nullptr) {
        for (int32_t i = 0; i < t->Capacity(); ++i) {
            ODBCStmt* s = t->At(i);
            if (s->HO == nullptr || s->HPA != pDbc) continue;
            ReleaseOwnConnection(s);
            odbcdm::Ret r = Dm()->SQLFreeStmt(s->HO, SQL_DROP);
            CLI_TRACE(kModDrv, "check. SQLFreeStmt( phTstmt[stmtCn].HO, SQL_DROP )");
            CLI_TRACE_L(kModDrv, "rtval", r);
            // The slot is emptied too, so the array does not point to a statement that is gone.
            // With no slots the loop does not run.
            for (int32_t k = 0; e->phmo != nullptr && k < e->cmho * e->AS; ++k)
                if (e->phmo[k].HOS == s->HO) e->phmo[k].HOS = nullptr;
            ODBCFreeStmtParts(s);
            // The record is reached through the entry, so it must be freed before the entry is
            // wiped.
            FreeStmtRecord(s->HC);
            ClearStmtEntry(s);
        }
        if (ODBCChkTstmtEmpty(t, e->cstmt) == 1) {
            FreeTable(t);
            e->phTstmt = nullptr;
            e->cstmt = 0;
        }
    }
    // The list goes after the statements, because FreeStmtRecord still writes into it.
    CLIFreeMemory(pDbc->pStmtLst);
    pDbc->pStmtLst = nullptr;
    pDbc->cStmt = 0;

    // Extra connections first, the connection's own handle (block 0) last.
    for (int32_t b = static_cast<int32_t>(e->cmho) - 1; b >= 1; --b) {
        // Blocks lie one after another, AS slots each: with AS at 4, block 2 begins at slot 8. The
        // first slot stands for its block, as its slots share one connection.
        MoEntry* block = e->phmo + static_cast<ptrdiff_t>(b) * e->AS;
        // ODBCFreeStmt closes an extra connection when its last statement goes but leaves the
        // empty block in the array.
        if (block->HOC == nullptr) continue;
        odbcdm::Ret r = Dm()->SQLDisconnect(block->HOC);
        CLI_TRACE(kModDrv, "check. SQLDisconnect( phmo[stCn].HOC )");
        CLI_TRACE_L(kModDrv, "rtval", r);
        if (!Ok(r)) {
            if (!ODBCCopyError(pDbc, block->HOC, nullptr)) CLISetErrorMsg(pDbc, cli::ERR_NO_MEMORY, nullptr);
            fErrOrigin = ERRORIGIN_DBC;
            // The blocks closed so far have been emptied, so a repeated disconnect skips them and
            // goes on from this one.
            return SQL_ERROR;
        }
        r = Dm()->SQLFreeConnect(block->HOC);
        CLI_TRACE(kModDrv, "check. SQLFreeConnect( phmo[stCn].HOC )");
        CLI_TRACE_L(kModDrv, "rtval", r);
        // The session has already ended, so a handle that cannot be freed does not stop the rest.
        if (r != SQL_SUCCESS) {
            SetOwnRow(pDbc, cli::ERR_DISCONNECT_FAILED, nullptr, ERRORIGIN_DBC);
            rc = SQL_SUCCESS_WITH_INFO;
        }
        for (uint16_t k = 0; k < e->AS; ++k) block[k] = MoEntry{};
    }

    odbcdm::Ret r = Dm()->SQLDisconnect(e->HO);
    CLI_TRACE(kModDrv, "check. SQLDisconnect( phTdbc[dbcCn].HO )");
    CLI_TRACE_L(kModDrv, "rtval", r);
    if (r == SQL_INVALID_HANDLE) return SQL_INVALID_HANDLE;
    if (r != SQL_SUCCESS) {
        // A warning is kept on the connection; a failure leaves it connected.
        if (!ODBCCopyError(pDbc, e->HO, nullptr) && r != SQL_SUCCESS_WITH_INFO)
            CLISetErrorMsg(pDbc, cli::ERR_NO_MEMORY, nullptr);
        fErrOrigin = ERRORIGIN_DBC;
        if (r != SQL_SUCCESS_WITH_INFO) return SQL_ERROR;
        rc = SQL_SUCCESS_WITH_INFO;
    }
    r = Dm()->SQLFreeConnect(e->HO);
    CLI_TRACE(kModDrv, "check. SQLFreeConnect( phTdbc[dbcCn].HO )");
    CLI_TRACE_L(kModDrv, "rtval", r);
    if (r != SQL_SUCCESS) {
        SetOwnRow(pDbc, cli::ERR_DISCONNECT_FAILED, nullptr, ERRORIGIN_DBC);
        rc = SQL_SUCCESS_WITH_INFO;
    }
    void* hEnv = nullptr;
    {
        std::lock_guard<std::mutex> tables(gTablesLock);
        // Entry and reference go under one lock, so that FreeTablesIfEmpty sees the final state of
        // both tables. The wipe also clears e->pEnv, which is why pEnv was read at the start.
        ClearDbcEntry(e);
        hEnv = DropEnv(pEnv);
        FreeTablesIfEmpty();
    }
    // There is a handle here only if this was the last connection of its library environment.
    if (hEnv != nullptr) {
        r = Dm()->SQLFreeEnv(hEnv);
        CLI_TRACE(kModDrv, "check. SQLFreeEnv( phTenv[envCn].HO )");
        CLI_TRACE_L(kModDrv, "rtval", r);
        if (r != SQL_SUCCESS) {
            SetOwnRow(pDbc, cli::ERR_DISCONNECT_FAILED, nullptr, ERRORIGIN_DBC);
            rc = SQL_SUCCESS_WITH_INFO;
        }
    }

    pDbc->state = CLI_DBC_UNCONNECTED;
    FreeDbcInfo(pDbc);
    CLI_TRACE_L(kModDrv, "rtval", rc);
    return rc;
}

// Makes the library's record first and then the manager's statement, on a connection with room for
// it, and links the two through a table entry. Until the entry is filled, each failure goes
// through fail, which takes back what this call made.
SQLRETURN ODBCAllocStmt(CLIDbc* pDbc, SQLHSTMT* phstmt)
{
    if (pDbc == nullptr) return SQL_INVALID_HANDLE;
    CLIClearError(pDbc);
    CLI_ENTRY(kModDrv, "ODBCAllocStmt");
    CLI_TRACE_P(kModDrv, "hdbc", pDbc);
    CLI_TRACE_P(kModDrv, "phstmt", phstmt);
    if (phstmt == nullptr) {
        SetOwnRow(pDbc, cli::ERR_NULL_POINTER, nullptr, ERRORIGIN_DBC);
        return SQL_ERROR;
    }
    TdbcEntry* e = DbcEntry(pDbc);
    if (e == nullptr) {
        SetOwnRow(pDbc, cli::ERR_NOT_CONNECTED, nullptr, ERRORIGIN_DBC);
        return SQL_ERROR;
    }
    if (CLINewStmt(pDbc, phstmt) != 0) {
        fErrOrigin = ERRORIGIN_DBC;
        return SQL_ERROR;
    }
    CLIStmt* pStmt = static_cast<CLIStmt*>(*phstmt);
    CLIClearError(pStmt);
    pStmt->parent = pDbc;

    bool fTableCreated = false;
    MoEntry* pSlot = nullptr;
    MoEntry* pNewBlock = nullptr;  // an extra connection this call opened
    // Captures by reference, so it acts on the values at the moment of the failure. The row must
    // be set before, except where the diagnostic is left with the manager.
    auto fail = [&](SQLRETURN rc) {
        // A connection opened by this call is closed again, but its block stays in the array with
        // empty slots, and cmho is not lowered; a later call can fill it.
        if (pNewBlock != nullptr) {
            Dm()->SQLDisconnect(pNewBlock->HOC);
            Dm()->SQLFreeConnect(pNewBlock->HOC);
            for (uint16_t k = 0; k < e->AS; ++k) pNewBlock[k] = MoEntry{};
        } else if (pSlot != nullptr) {
            pSlot->HOS = nullptr;
        }
        FreeStmtRecord(pStmt);
        *phstmt = nullptr;
        // A table that was there before holds other statements or belongs to them, so it stays.
        if (fTableCreated) {
            FreeTable(e->phTstmt);
            e->phTstmt = nullptr;
            e->cstmt = 0;
        }
        CLI_TRACE_L(kModDrv, "rtval", rc);
        return rc;
    };

    if (e->phTstmt == nullptr) {
        e->phTstmt = NewTable<StmtTable>();
        if (e->phTstmt == nullptr) {
            SetOwnRow(pDbc, cli::ERR_NO_MEMORY, nullptr, ERRORIGIN_DBC);
            return fail(SQL_ERROR);
        }
        e->cstmt = 0;
        fTableCreated = true;
    }

    void* hConn = e->HO;
    void* hOstmt = nullptr;
    odbcdm::Ret r;
    // A transaction runs on the connection's own handle, since SQLTransact is called for that one
    // alone. Its statements therefore take no slots and no extra connections, whatever the limit
    // is.
    if (e->AS > 0 && DbcInfo(pDbc)->fTransaction == 0 && e->phmo != nullptr) {
        CLI_TRACE_L(kModDrv, "phTdbc[dbcCn].cmho", e->cmho);
        CLI_TRACE_L(kModDrv, "phTdbc[dbcCn].AS", e->AS);
        const int32_t cSlots = e->cmho * e->AS;
        // The first free place is taken. A slot without a connection belongs to a closed block and
        // cannot take a statement.
        for (int32_t k = 0; k < cSlots && pSlot == nullptr; ++k)
            if (e->phmo[k].HOC != nullptr && e->phmo[k].HOS == nullptr) pSlot = &e->phmo[k];
        // With AS at 2 and both slots of block 0 taken, the third statement opens a connection:
        // the array grows from 2 to 4 slots, cmho becomes 2 and the statement gets slot 2.
        if (pSlot == nullptr) {
            void* hOdbc = nullptr;
            r = Dm()->SQLAllocConnect(e->pEnv->HO, &hOdbc);
            CLI_TRACE(kModDrv, "check. SQLAllocConnect( phTenv[envCn].HO, &hOdbc )");
            CLI_TRACE_L(kModDrv, "rtval", r);
            if (!Ok(r) || hOdbc == nullptr) {
                SetOwnRow(pDbc, cli::ERR_NO_MEMORY, nullptr, ERRORIGIN_DBC);
                return fail(SQL_ERROR);
            }
            {
                Secret pw;
                if (!DecodePassword(pDbc, e->pfnDecode, &pw)) {
                    Dm()->SQLFreeConnect(hOdbc);
                    return fail(SQL_ERROR);
                }
                r = ConnectHandle(hOdbc, pDbc, pw);
            }
            CLI_TRACE(kModDrv, "check. SQLConnect( )");
            CLI_TRACE_L(kModDrv, "rtval", r);
            if (r == SQL_ERROR || r == SQL_INVALID_HANDLE) {
                Dm()->SQLFreeConnect(hOdbc);
                SetOwnRow(pDbc, cli::ERR_NO_MEMORY, nullptr, ERRORIGIN_DBC);
                return fail(SQL_ERROR);
            }
            MoEntry* block = nullptr;
            // A block left empty by a closed connection is used again before the array grows.
            // Block 0 is left out, as it belongs to the connection's own handle.
            for (int32_t b = 1; b < e->cmho && block == nullptr; ++b)
                if (e->phmo[b * e->AS].HOC == nullptr) block = &e->phmo[b * e->AS];
            if (block == nullptr) {
                const size_t cOld = static_cast<size_t>(e->cmho) * e->AS;
                // The block count is 16 bits wide, so growth is refused at its limit instead of
                // wrapping round to 0.
                auto* grown = e->cmho < UINT16_MAX ? new (std::nothrow) MoEntry[cOld + e->AS]() : nullptr;
                if (grown == nullptr) {
                    Dm()->SQLDisconnect(hOdbc);
                    Dm()->SQLFreeConnect(hOdbc);
                    SetOwnRow(pDbc, cli::ERR_NO_MEMORY, nullptr, ERRORIGIN_DBC);
                    return fail(SQL_ERROR);
                }
                // The slots move to a new address, so no pointer into the array may be kept across
                // this call. ODBCFreeStmt finds its slot again by the statement handle for that
                // reason.
                std::copy(e->phmo, e->phmo + cOld, grown);
                delete[] e->phmo;
                e->phmo = grown;
                block = &e->phmo[cOld];
                ++e->cmho;
            }
            for (uint16_t k = 0; k < e->AS; ++k) block[k] = MoEntry{hOdbc, nullptr};
            pNewBlock = block;
            pSlot = block;
        }
        CLI_TRACE_L(kModDrv, "stCn", pSlot - e->phmo);
        // Kept in the entry as well: ODBCTransact compares it with e->HO to tell which statements
        // the transaction does not reach.
        hConn = pSlot->HOC;
        r = Dm()->SQLAllocStmt(hConn, &hOstmt);
        CLI_TRACE(kModDrv, "check. SQLAllocStmt( phmo[stCn].HOC )");
        CLI_TRACE_L(kModDrv, "rtval", r);
        if (!Ok(r) || hOstmt == nullptr) {
            // The diagnostic stays pending on that connection, unless this call opened it.
            fErrOrigin = ERRORIGIN_PENDING;
            // The connection opened here is closed by fail, and a diagnostic left on it would be
            // lost, so it is copied first.
            if (pNewBlock != nullptr) {
                if (!ODBCCopyError(pDbc, hConn, nullptr)) CLISetErrorMsg(pDbc, cli::ERR_NO_MEMORY, nullptr);
                fErrOrigin = ERRORIGIN_DBC;
            }
            // Nothing was put into the slot, so fail has nothing to empty.
            pSlot = nullptr;
            return fail(SQL_ERROR);
        }
        pSlot->HOS = hOstmt;
    } else {
        r = Dm()->SQLAllocStmt(e->HO, &hOstmt);
        CLI_TRACE(kModDrv, "check. SQLAllocStmt( phTdbc[dbcCn].HO )");
        CLI_TRACE_L(kModDrv, "rtval", r);
        // An invalid handle has no diagnostic to wait for, so none is marked as pending.
        if (r == SQL_INVALID_HANDLE) return fail(SQL_INVALID_HANDLE);
        if (!Ok(r) || hOstmt == nullptr) {
            fErrOrigin = ERRORIGIN_PENDING;
            return fail(SQL_ERROR);
        }
    }

    ODBCStmt* s = TakeEntry(e->phTstmt);
    // The manager's statement is dropped before fail runs, because fail may close the connection
    // it lives on.
    if (s == nullptr) {
        Dm()->SQLFreeStmt(hOstmt, SQL_DROP);
        SetOwnRow(pDbc, cli::ERR_NO_MEMORY, nullptr, ERRORIGIN_DBC);
        return fail(SQL_ERROR);
    }
    e->cstmt = e->phTstmt->LastBlock();
    s->HO = hOstmt;
    s->HC = pStmt;
    s->HPA = pDbc;
    s->HSC = nullptr;
    s->sOpt = 1;
    s->ihc = nullptr;
    s->hConn = hConn;
    s->pDbcEntry = e;
    StmtRec(pStmt)->pDrvStmt = s;
    CLI_TRACE_L(kModDrv, "stmtCn", s->iEntry);
    CLI_TRACE_P(kModDrv, "phTstmt[stmtCn].HO", s->HO);
    return SQL_SUCCESS;
}

// The manager acts first, and the driver's own records change after it has agreed. A refusal
// leaves the statement as it was, and the call can be repeated.
SQLRETURN ODBCFreeStmt(CLIStmt* hstmt, SQLSMALLINT fOption)
{
    if (hstmt == nullptr) return SQL_INVALID_HANDLE;
    CLIClearError(hstmt);
    CLI_ENTRY(kModDrv, "ODBCFreeStmt");
    CLI_TRACE_P(kModDrv, "hstmt", hstmt);
    CLI_TRACE_L(kModDrv, "fOption", fOption);
    ODBCStmt* s = StmtEntry(hstmt);
    if (s == nullptr || s->HO == nullptr) return SQL_INVALID_HANDLE;
    TdbcEntry* e = s->pDbcEntry;
    odbcdm::Ret r = Dm()->SQLFreeStmt(s->HO, static_cast<odbcdm::USmallInt>(fOption));
    CLI_TRACE(kModDrv, "check. SQLFreeStmt");
    CLI_TRACE_L(kModDrv, "rtval", r);
    if (!Ok(r)) {
        if (r == SQL_ERROR) fErrOrigin = ERRORIGIN_PENDING;
        return SQL_ERROR;
    }
    switch (fOption) {
    case SQL_UNBIND:
        // A catalogue's own columns are unbound too: they are bound again at its next fetch.
        ODBCFreeBinds(s, true, false);
        ODBCCatUnbound(s);
        return SQL_SUCCESS;
    case SQL_RESET_PARAMS:
        ODBCFreeBinds(s, false, true);
        return SQL_SUCCESS;
    case SQL_CLOSE:
        ReleaseOwnConnection(s);
        hstmt->vcCurName[0] = '\0';
        // A closed statement keeps its text and can be executed again without a new prepare. One
        // that was not executed keeps its state.
        if (hstmt->state == CLI_STMT_EXECUTED || hstmt->state == CLI_STMT_FETCHING) hstmt->state = CLI_STMT_PREPARED;
        return SQL_SUCCESS;
    // What remains is the drop: everything below releases the statement for good.
    default:
        break;
    }

    SQLRETURN rc = SQL_SUCCESS;
    ReleaseOwnConnection(s);
    if (e->AS > 0 && e->phmo != nullptr) {
        const int32_t cSlots = e->cmho * e->AS;
        int32_t stCn = -1;
        // The handle has been freed, but here it is just compared as a value to find its slot.
        for (int32_t k = 0; k < cSlots && stCn < 0; ++k)
            if (e->phmo[k].HOS == s->HO) stCn = k;
        if (stCn >= 0) {
            e->phmo[stCn].HOS = nullptr;
            CLI_TRACE_L(kModDrv, "stCn", stCn);
            // The division rounds down to the start of the block: slot 6 with AS at 4 lies in
            // block 1, which begins at slot 4.
            MoEntry* block = e->phmo + (stCn / e->AS) * e->AS;
            bool fBusy = false;
            for (uint16_t k = 0; k < e->AS; ++k) fBusy = fBusy || block[k].HOS != nullptr;
            // An extra connection is closed as soon as its last statement is gone. Slots below AS
            // belong to the connection's own handle, which stays open until the disconnect.
            if (e->cmho > 1 && stCn >= e->AS && !fBusy) {
                r = Dm()->SQLDisconnect(block->HOC);
                CLI_TRACE(kModDrv, "check. SQLDisconnect( phmo[stCn].HOC )");
                CLI_TRACE_L(kModDrv, "rtval", r);
                if (Ok(r)) {
                    r = Dm()->SQLFreeConnect(block->HOC);
                    CLI_TRACE(kModDrv, "check. SQLFreeConnect( phmo[stCn].HOC )");
                    CLI_TRACE_L(kModDrv, "rtval", r);
                    // A null HOC in its first slot marks the block as free for the next
                    // ODBCAllocStmt.
                    for (uint16_t k = 0; k < e->AS; ++k) block[k].HOC = nullptr;
                }
                if (r != SQL_SUCCESS) {
                    // The statement is gone all the same, so an error would invite the
                    // caller to free it again: a warning, its row on the connection.
                    if (!ODBCCopyError(s->HPA, block->HOC, nullptr)) CLISetErrorMsg(s->HPA, cli::ERR_DISCONNECT_FAILED, nullptr);
                    fErrOrigin = ERRORIGIN_DBC;
                    rc = SQL_SUCCESS_WITH_INFO;
                }
            }
        }
    }
    // From the inside out: what hangs on the entry, then the record, then the entry itself. The
    // caller's handle points to freed memory after this.
    ODBCFreeStmtParts(s);
    FreeStmtRecord(hstmt);
    ClearStmtEntry(s);
    // An empty table is given back at once; the next ODBCAllocStmt makes a new one.
    if (ODBCChkTstmtEmpty(e->phTstmt, e->cstmt) == 1) {
        FreeTable(e->phTstmt);
        e->phTstmt = nullptr;
        e->cstmt = 0;
    }
    CLI_TRACE_L(kModDrv, "rtval", rc);
    return rc;
}

// Ends the transaction on the connection's own handle, then brings the statements into line with
// what the source did to their cursors. Types 2 and 3 are commit and rollback with the wish to
// keep the cursors.
SQLRETURN ODBCTransact(CLIDbc* hdbc, SQLSMALLINT fType)
{
    if (hdbc == nullptr) return SQL_INVALID_HANDLE;
    CLIClearError(hdbc);
    CLI_ENTRY(kModDrv, "ODBCTransact");
    CLI_TRACE_P(kModDrv, "hdbc", hdbc);
    CLI_TRACE_L(kModDrv, "fType", fType);
    TdbcEntry* e = DbcEntry(hdbc);
    if (e == nullptr) {
        SetOwnRow(hdbc, cli::ERR_NOT_CONNECTED, nullptr, ERRORIGIN_DBC);
        return SQL_ERROR;
    }
    constexpr SQLSMALLINT kCommitKeep = 2;
    constexpr SQLSMALLINT kRollbackKeep = 3;
    const bool fCommit = fType == SQL_COMMIT || fType == kCommitKeep;
    const bool fKeep = fType == kCommitKeep || fType == kRollbackKeep;
    // Without a transaction each statement has already been committed on its own, perhaps on an
    // extra connection, so a rollback could not be carried out and is refused.
    if (e->AS > 0 && DbcInfo(hdbc)->fTransaction == 0 && !fCommit) {
        SetOwnRow(hdbc, cli::ERR_TRANSACTION_CODE, nullptr, ERRORIGIN_DBC);
        return SQL_ERROR;
    }
    odbcdm::Ret rc = Dm()->SQLTransact(e->pEnv->HO, e->HO, fCommit ? SQL_COMMIT : SQL_ROLLBACK);
    CLI_TRACE(kModDrv, "check. SQLTransact");
    CLI_TRACE_L(kModDrv, "rtval", rc);
    if (rc == SQL_ERROR) {
        fErrOrigin = ERRORIGIN_PENDING;
        return SQL_ERROR;
    }
    // Starts with the strictest assumption but one that needs no closing: a source that does not
    // answer is taken to have closed its cursors.
    uint16_t fValue = ODBC_CB_CLOSE;
    odbcdm::Ret rc2 = Dm()->SQLGetInfo(e->HO, fCommit ? ODBC_CURSOR_COMMIT_BEHAVIOR : ODBC_CURSOR_ROLLBACK_BEHAVIOR,
                                       &fValue, sizeof fValue, nullptr);
    if (rc2 == SQL_ERROR) fValue = ODBC_CB_CLOSE;
    CLI_TRACE(kModDrv, "check. SQLGetInfo");
    CLI_TRACE_L(kModDrv, "rtval2", rc2);
    CLI_TRACE_L(kModDrv, "fValue", fValue);
    // If the cursors are to be kept and the source preserves them, the statements stay untouched.
    // If type 2 meets a source that closes them, the work is committed, the caller gets 1 with a
    // row, and the states are reset below.
    if (fKeep) {
        if (fValue == ODBC_CB_PRESERVE) return SQL_SUCCESS;
        SetOwnRow(hdbc, cli::ERR_CURSOR_CLOSED, nullptr, ERRORIGIN_DBC);
        rc = SQL_SUCCESS_WITH_INFO;
    }
    // Every statement starts again from state 1, so no cursor may survive: those the
    // source preserves and those on extra connections, which the transaction skips.
    if (StmtTable* t = e->phTstmt; t != nullptr) {
        for (int32_t i = 0; i < t->Capacity(); ++i) {
            ODBCStmt* s = t->At(i);
            if (s->HO == nullptr || s->HPA != hdbc) continue;
            if ((fValue == ODBC_CB_PRESERVE && !fKeep) || s->hConn != e->HO) {
                odbcdm::Ret r = Dm()->SQLFreeStmt(s->HO, SQL_CLOSE);
                CLI_TRACE(kModDrv, "check. SQLFreeStmt( phTstmt[iarr].HO, SQL_CLOSE )");
                CLI_TRACE_L(kModDrv, "rtval", r);
            }
            s->HC->state = CLI_STMT_ALLOCATED;
        }
    }
    // SQL_ERROR has returned above, so what ends here as an error is another code, such as an
    // invalid handle.
    if (rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) return rc;
    return SQL_ERROR;
}

// The entry of a connected connection whose caller gave a value pointer; null with
// the connection's row (08003 before a connect, HY009 for a null pointer) otherwise.
static TdbcEntry* ConnectedEntry(CLIDbc* pDbc, const void* pv)
{
    TdbcEntry* e = DbcEntry(pDbc);
    // This test comes first, so an unconnected handle with a null pointer is reported as not
    // connected.
    if (e == nullptr) {
        SetOwnRow(pDbc, cli::ERR_NOT_CONNECTED, nullptr, ERRORIGIN_DBC);
        return nullptr;
    }
    if (pv == nullptr) {
        SetOwnRow(pDbc, cli::ERR_NULL_POINTER, nullptr, ERRORIGIN_DBC);
        return nullptr;
    }
    return e;
}

// The argument is a pointer to the value, unlike in ODBC's own function of this name, where it is
// the value itself.
SQLRETURN ODBCSetConnectOption(CLIDbc* pDbc, SQLSMALLINT fOption, SQLPOINTER vParam)
{
    if (pDbc == nullptr) return SQL_INVALID_HANDLE;
    CLIClearError(pDbc);
    CLI_ENTRY(kModDrv, "ODBCSetConnectOption");
    CLI_TRACE_P(kModDrv, "hdbc", pDbc);
    CLI_TRACE_L(kModDrv, "fOption", fOption);
    TdbcEntry* e = ConnectedEntry(pDbc, vParam);
    if (e == nullptr) return SQL_ERROR;
    const auto opt = static_cast<uint16_t>(fOption);
    odbcdm::ULen value;
    if (opt == ODBC_OPT_AUTOCOMMIT) {
        // 16-bit, as the callers pass it.
        const uint16_t v = *static_cast<const uint16_t*>(vParam);
        // The connection may spread its statements over several handles, which one commit could
        // not cover. It therefore stays in autocommit for as long as it lives.
        if (v == ODBC_AUTOCOMMIT_OFF && DbcInfo(pDbc)->fTransaction == 0) {
            SetOwnRow(pDbc, cli::ERR_TRANSACTION_CODE, nullptr, ERRORIGIN_DBC);
            return SQL_ERROR;
        }
        value = v;
    } else {
        // Reads 32 bits and widens them to the manager's word.
        value = *static_cast<const uint32_t*>(vParam);
    }
    odbcdm::Ret r = Dm()->SQLSetConnectOption(e->HO, opt, value);
    CLI_TRACE(kModDrv, "check. SQLSetConnectOption");
    CLI_TRACE_L(kModDrv, "rtval", r);
    CLI_TRACE_L(kModDrv, "dbcCn", e->iEntry);
    CLI_TRACE_P(kModDrv, "phTdbc[dbcCn].HO", e->HO);
    return MapDbcResult(r);
}

// Fetches into a local buffer first and then passes on as much as the caller's type holds: a text,
// 16 bits for autocommit, 32 bits for the rest. On failure the caller's memory is left alone.
SQLRETURN ODBCGetConnectOption(CLIDbc* pDbc, SQLSMALLINT fOption, SQLPOINTER pvParam)
{
    if (pDbc == nullptr) return SQL_INVALID_HANDLE;
    CLIClearError(pDbc);
    CLI_ENTRY(kModDrv, "ODBCGetConnectOption");
    CLI_TRACE_P(kModDrv, "hdbc", pDbc);
    CLI_TRACE_L(kModDrv, "fOption", fOption);
    TdbcEntry* e = ConnectedEntry(pDbc, pvParam);
    if (e == nullptr) return SQL_ERROR;
    // The manager writes a 64-bit word (or a text) here, never into the caller's 32 bits.
    union {
        odbcdm::ULen n;
        char text[ODBC_MAX_OPTION_STRING + 1];
    } local{};
    const auto opt = static_cast<uint16_t>(fOption);
    odbcdm::Ret r = Dm()->SQLGetConnectOption(e->HO, opt, &local);
    CLI_TRACE(kModDrv, "check. SQLGetConnectOption");
    CLI_TRACE_L(kModDrv, "rtval", r);
    CLI_TRACE_L(kModDrv, "dbcCn", e->iEntry);
    CLI_TRACE_P(kModDrv, "phTdbc[dbcCn].HO", e->HO);
    if (Ok(r)) {
        // These options answer with a text, the others with a number, and the choice decides which
        // member of the union is read.
        if (opt == ODBC_OPT_TRACEFILE || opt == ODBC_OPT_TRANSLATE_DLL || opt == ODBC_OPT_CURRENT_QUALIFIER) {
            local.text[ODBC_MAX_OPTION_STRING] = '\0';
            // No length is passed in, so the caller's buffer has to hold up to
            // ODBC_MAX_OPTION_STRING characters and a terminator.
            std::memcpy(pvParam, local.text, std::strlen(local.text) + 1);
        } else if (opt == ODBC_OPT_AUTOCOMMIT) {
            *static_cast<uint16_t*>(pvParam) = static_cast<uint16_t>(local.n);
        } else {
            *static_cast<uint32_t*>(pvParam) = static_cast<uint32_t>(local.n);
        }
    }
    return MapDbcResult(r);
}

// Three names are answered from the driver's own data, the rest by the source. The DBMS name is
// the one settled at connect time, so an Oracle source is reported as ODBC/ORACLE.
SQLRETURN ODBCGetInfo(CLIDbc* pDbc, SQLUSMALLINT fInfoType, SQLPOINTER rgbInfoValue, SQLSMALLINT cbInfoValueMax,
                      SQLSMALLINT* pcbInfoValue)
{
    if (pDbc == nullptr) return SQL_INVALID_HANDLE;
    CLIClearError(pDbc);
    CLI_ENTRY(kModDrv, "ODBCGetInfo");
    CLI_TRACE_P(kModDrv, "hdbc", pDbc);
    CLI_TRACE_L(kModDrv, "fType", fInfoType);
    CLI_TRACE_L(kModDrv, "cbValueMax", cbInfoValueMax);
    TdbcEntry* e = ConnectedEntry(pDbc, rgbInfoValue);
    if (e == nullptr) return SQL_ERROR;
    // 16-bit answers: SQL_ACTIVE_CONNECTIONS, SQL_ACTIVE_STATEMENTS and three name lengths.
    static constexpr SQLUSMALLINT kShortTypes[] = {0, ODBC_ACTIVE_STATEMENTS, 30, 31, 35};
    // For these types the caller's size is overridden, so that 2 bytes are announced to the
    // manager whatever was passed in.
    for (SQLUSMALLINT t : kShortTypes)
        if (fInfoType == t) cbInfoValueMax = 2;

    const char* own = nullptr;
    if (fInfoType == ODBC_DATA_SOURCE_NAME) {
        // A connection without a list entry, or one without a name, yields an empty text and no
        // error.
        own = pDbc->dblist != nullptr && pDbc->dblist->vcName != nullptr ? pDbc->dblist->vcName : "";
        CLI_TRACE_S(kModDrv, "phCdbc->dblist->vcName", own);
    } else if (fInfoType == ODBC_DRIVER_NAME) {
        own = kDriverFile;
        CLI_TRACE_S(kModDrv, "CLIDRIVERNAME", own);
    } else if (fInfoType == ODBC_DBMS_NAME) {
        own = e->dbms;
        CLI_TRACE_S(kModDrv, "phTdbc[dbcCn].dbms", own);
    }
    if (own != nullptr) {
        const size_t cb = std::strlen(own);
        // When the text is cut, the comma expression records the origin and then yields the
        // warning as its value.
        if (cbInfoValueMax > 0)
            return CLIPutText(pDbc, own, cb, static_cast<SQLCHAR*>(rgbInfoValue), cbInfoValueMax, pcbInfoValue,
                              cli::ERR_TRUNCATED) == SQL_SUCCESS
                       ? SQL_SUCCESS
                       : (fErrOrigin = ERRORIGIN_DBC, SQL_SUCCESS_WITH_INFO);
        // With no room at all the full length is still reported, so the caller can come back with
        // a buffer of length plus one.
        if (pcbInfoValue != nullptr) *pcbInfoValue = static_cast<SQLSMALLINT>(cb);
        SetOwnRow(pDbc, cli::ERR_TRUNCATED, nullptr, ERRORIGIN_DBC);
        return SQL_SUCCESS_WITH_INFO;
    }
    odbcdm::Ret r = Dm()->SQLGetInfo(e->HO, fInfoType, rgbInfoValue, cbInfoValueMax, pcbInfoValue);
    CLI_TRACE(kModDrv, "check. SQLGetInfo");
    CLI_TRACE_L(kModDrv, "rtval", r);
    CLI_TRACE_L(kModDrv, "dbcCn", e->iEntry);
    CLI_TRACE_P(kModDrv, "phTdbc[dbcCn].HO", e->HO);
    return MapDbcResult(r);
}

// Unlike the other calls this one does not clear the handle's row at the start, since that row is
// what it has to deliver. It hands out one row per call, and callers repeat it until
// SQL_NO_DATA_FOUND.
SQLRETURN ODBCError(void* henv, CLIDbc* hdbc, CLIStmt* hstmt, SQLCHAR* szSqlState, SQLINTEGER* pfNativeError,
                    SQLCHAR* szErrorMsg, SQLSMALLINT cbErrorMsgMax, SQLSMALLINT* pcbErrorMsg)
{
    CLI_ENTRY(kModDrv, "ODBCError");
    CLI_TRACE_P(kModDrv, "henv", henv);
    CLI_TRACE_P(kModDrv, "hdbc", hdbc);
    CLI_TRACE_P(kModDrv, "hstmt", hstmt);
    CLI_TRACE_L(kModDrv, "cbErrorMsgMax", cbErrorMsgMax);
    if (hdbc == nullptr && hstmt == nullptr) return SQL_INVALID_HANDLE;
    CLI_TRACE_L(kModDrv, "err", fErrOrigin.exchange(ERRORIGIN_NONE));

    void* hOdbc = nullptr;
    void* hOstmt = nullptr;
    CLISqlCa* ca;
    // The statement goes before the connection when both are given, and then the connection's own
    // row is not looked at.
    if (hstmt != nullptr) {
        ca = &hstmt->sqlca;
        if (ODBCStmt* s = StmtEntry(hstmt); s != nullptr) hOstmt = s->HO;
        CLI_TRACE_P(kModDrv, "hOstmt", hOstmt);
    } else {
        ca = &hdbc->sqlca;
        if (TdbcEntry* e = DbcEntry(hdbc); e != nullptr) hOdbc = e->HO;
        CLI_TRACE_P(kModDrv, "hOdbc", hOdbc);
    }
    // The driver's own row comes first, and the manager is asked on the call after that.
    if (ca->sqlerr[0] != '\0') {
        CLI_TRACE_S(kModDrv, hstmt != nullptr ? "phCstmt->sqlca.sqlerr" : "phCdbc->sqlca.sqlerr", ca->sqlerr);
        CLI_TRACE_L(kModDrv, "*pfNativeError", ca->naterr.err_i);
        return OwnRow(ca, szSqlState, pfNativeError, szErrorMsg, cbErrorMsgMax, pcbErrorMsg);
    }
    // The manager writes into locals; only what the caller gave a pointer for is passed on.
    odbcdm::Char vcState[6] = {};
    odbcdm::Integer native = 0;
    odbcdm::Char vcMsg[kErrorMsgRoom * 2] = {};
    odbcdm::SmallInt cbMsg = 0;
    // Stands if the manager cannot be asked, for instance before a connect, and leads to state
    // 00000 and the answer that there is nothing more.
    odbcdm::Ret r = SQL_NO_DATA_FOUND;
    if (Dm() != nullptr && (hOdbc != nullptr || hOstmt != nullptr)) {
        r = Dm()->SQLError(nullptr, hOdbc, hOstmt, vcState, &native, vcMsg, sizeof vcMsg, &cbMsg);
        CLI_TRACE(kModDrv, "check. SQLError");
        CLI_TRACE_L(kModDrv, "rtval", r);
        CLI_TRACE_L(kModDrv, "*pfNativeError", native);
        CLI_TRACE_S(kModDrv, "szErrorMsg", reinterpret_cast<const char*>(vcMsg));
    }
    vcMsg[sizeof vcMsg - 1] = '\0';
    if (szErrorMsg != nullptr && cbErrorMsgMax > 0) {
        // Leaves one byte for the terminator: a buffer of 10 takes 9 characters.
        const size_t n = std::min(std::strlen(reinterpret_cast<char*>(vcMsg)), static_cast<size_t>(cbErrorMsgMax - 1));
        std::memcpy(szErrorMsg, vcMsg, n);
        szErrorMsg[n] = '\0';
    }
    vcState[5] = '\0';
    if (vcState[0] == '\0' && r != SQL_SUCCESS && r != SQL_SUCCESS_WITH_INFO && r != SQL_ERROR)
        std::memcpy(vcState, "00000", 6);
    else if (vcState[0] != '\0')
        ODBCRewriteState(reinterpret_cast<char*>(vcState));
    CLI_TRACE_S(kModDrv, "szSqlState", reinterpret_cast<const char*>(vcState));
    if (szSqlState != nullptr) std::memcpy(szSqlState, vcState, 6);
    if (pfNativeError != nullptr) *pfNativeError = native;
    // The length is the manager's, not that of the text after cutting. A cut here still answers
    // SQL_SUCCESS, so comparing the length with the buffer is how the caller notices it.
    if (pcbErrorMsg != nullptr) *pcbErrorMsg = cbMsg;
    if (Ok(r)) return SQL_SUCCESS;
    if (r == SQL_ERROR) {
        fErrOrigin = ERRORIGIN_PENDING;
        return SQL_ERROR;
    }
    return SQL_NO_DATA_FOUND;
}

}  // extern "C"

// Turns ODBC 2 states into their later forms, in place, in a buffer of at least 6 bytes. A state
// that no rule matches stays as it is.
void ODBCRewriteState(char* s)
{
    // The order matters, as the first match wins: IM001 and S1T00 must stand before the prefixes
    // IM and S1, which would otherwise catch them. So IM001 becomes HYC00, while IM002 becomes
    // 08001.
    static const struct {
        const char* vcFrom;
        bool fPrefix;
        const char* vcTo;  // null: keep the tail, replace the prefix by vcRepl
        const char* vcRepl;
    } kRules[] = {
        {"01S", true, "01000", nullptr}, {"08S01", false, "0A001", nullptr}, {"22008", false, "22007", nullptr},
        {"37000", false, "42000", nullptr}, {"70100", false, "HY008", nullptr}, {"IM001", false, "HYC00", nullptr},
        {"IM", true, "08001", nullptr},  {"S0", true, nullptr, "42S"},       {"S1T00", false, "HY100", nullptr},
        {"S1", true, nullptr, "HY"},
    };
    for (const auto& rule : kRules) {
        const size_t n = std::strlen(rule.vcFrom);
        const bool fMatch = rule.fPrefix ? std::strncmp(s, rule.vcFrom, n) == 0 : std::strcmp(s, rule.vcFrom) == 0;
        if (!fMatch) continue;
        if (rule.vcTo != nullptr) {
            // Five characters and the terminator.
            std::memcpy(s, rule.vcTo, 6);
        } else {
            // S0xxx -> 42Sxx keeps the last two characters; S1xxx -> HYxxx the last three.
            const size_t cbRepl = std::strlen(rule.vcRepl);
            // For S0002 the replacement has three characters, the tail is 02 and the result 42S02.
            // For S1010 it has two, the tail is 010 and the result HY010.
            std::string tail(s + (cbRepl == 3 ? 3 : 2));
            std::string out = std::string(rule.vcRepl) + tail;
            std::memcpy(s, out.c_str(), std::min<size_t>(out.size(), 5) + 1);
            s[5] = '\0';
        }
        // Stops after one rule, so a rewritten state is not matched again.
        return;
    }
}
