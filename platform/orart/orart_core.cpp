// Contexts, sessions, statement slots and the statement calls of the run time.
#include "orart_int.h"
#include "pf.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <set>
#include <sys/stat.h>
#include <unordered_map>

namespace orart {

namespace {

struct MsgRow {
    int32_t iCode;
    const char* pszText;
};

// Oracle's texts for the codes the run time reports.
const MsgRow kMessages[] = {
    {-1, "unique constraint (%s) violated"},
    {-36, "maximum number of recursive SQL levels (%s) exceeded"},
    {-54, "resource busy and acquire with NOWAIT specified or timeout expired"},
    {-600, "internal error code, arguments: [%s]"},
    {-900, "invalid SQL statement"},
    {-903, "invalid table name"},
    {-905, "missing keyword"},
    {-904, "%s: invalid identifier"},
    {-907, "missing right parenthesis"},
    {-909, "invalid number of arguments"},
    {-911, "invalid character"},
    {-918, "column ambiguously defined"},
    {-913, "too many values"},
    {-920, "invalid relational operator"},
    {-922, "missing or invalid option"},
    {-947, "not enough values"},
    {-921, "unexpected end of SQL command"},
    {-932, "inconsistent datatypes"},
    {-933, "SQL command not properly ended"},
    {-936, "missing expression"},
    {-942, "table or view does not exist"},
    {-955, "name is already used by an existing object"},
    {-990, "missing or invalid privilege"},
    {-1001, "invalid cursor"},
    {-1002, "fetch out of sequence"},
    {-1003, "no statement parsed"},
    {-1007, "variable not in select list"},
    {-1008, "not all variables bound"},
    {-1012, "not logged on"},
    {-1013, "user requested cancel of current operation"},
    {-1015, "logon called recursively"},
    {-1017, "invalid username/password; logon denied"},
    {-1031, "insufficient privileges"},
    {-1034, "ORACLE not available"},
    {-1400, "cannot insert NULL into (%s)"},
    {-1401, "inserted value too large for column"},
    {-1403, "no data found"},
    {-1405, "fetched column value is NULL"},
    {-1406, "fetched column value was truncated"},
    {-1407, "cannot update (%s) to NULL"},
    {-1422, "exact fetch returns more than requested number of rows"},
    {-1438, "value larger than specified precision allowed for this column"},
    {-1454, "cannot convert column into numeric datatype"},
    {-1455, "converting column overflows integer datatype"},
    {-1460, "unimplemented or unreasonable conversion requested"},
    {-1465, "invalid hex number"},
    {-1468, "a predicate may reference only one outer-joined table"},
    {-1426, "numeric overflow"},
    {-1453, "SET TRANSACTION must be first statement of transaction"},
    {-1456, "may not perform insert/delete/update operation inside a READ ONLY transaction"},
    {-1476, "divisor is equal to zero"},
    {-1418, "specified index does not exist"},
    {-1578, "ORACLE data block corrupted"},
    {-1719, "outer join operator (+) not allowed in operand of OR or IN"},
    {-1722, "invalid number"},
    {-1789, "query block has incorrect number of result columns"},
    {-1821, "date format not recognized"},
    {-1830, "date format picture ends before converting entire input string"},
    {-1839, "date not valid for month specified"},
    {-1841, "(full) year must be between -4713 and +9999, and not be 0"},
    {-1843, "not a valid month"},
    {-1847, "day of month must be between 1 and last day of month"},
    {-1850, "hour must be between 0 and 23"},
    {-1851, "minutes must be between 0 and 59"},
    {-1852, "seconds must be between 0 and 59"},
    {-1858, "a non-numeric character was found where a numeric was expected"},
    {-1861, "literal does not match format string"},
    {-1920, "user name conflicts with another user or role name"},
    {-2089, "COMMIT is not allowed in a subordinate session"},
    {-2108, "invalid descriptor passed to run-time library"},
    {-2134, "invalid runtime context"},
    {-2248, "invalid option for ALTER SESSION"},
    {-2290, "check constraint (%s) violated"},
    {-3001, "unimplemented feature"},
    {-2291, "integrity constraint (%s) violated - parent key not found"},
    {-2292, "integrity constraint (%s) violated - child record found"},
    {-4030, "out of process memory"},
    {-4070, "invalid trigger name"},
    {-4071, "missing BEFORE, AFTER or INSTEAD OF keyword"},
    {-4072, "invalid trigger type"},
    {-4077, "WHEN clause cannot be used with table level triggers"},
    {-4079, "invalid trigger specification"},
    {-4080, "trigger '%s' does not exist"},
    {-4081, "trigger '%s' already exists"},
    {-4082, "NEW or OLD references not allowed in table level triggers"},
    {-4088, "error during execution of trigger '%s'"},
    {-4092, "cannot %s in a trigger"},
    {-4098, "trigger '%s' is invalid and failed re-validation"},
    {-6502, "PL/SQL: numeric or value error"},
    {-6550, "PL/SQL compilation error: %s"},
    {-12154, "TNS:could not resolve service name"},
    {-16000, "database open for read-only access"},
    {-21000, "error number argument to raise_application_error of %s is out of range"},
    {-24344, "success with compilation error"},
    {-25001, "cannot create this trigger type on views"},
};

}  // namespace

const char* OraText(int32_t iCode)
{
    for (const MsgRow& r : kMessages)
        if (r.iCode == iCode)
            return r.pszText;
    return "%s";
}

Diag MakeError(int32_t iCode, const std::string& vcDetail)
{
    Diag d;
    d.iCode = iCode;
    const char* fmt = OraText(iCode);
    std::string text;
    const char* p = strstr(fmt, "%s");
    if (p) {
        text.assign(fmt, p - fmt);
        text += vcDetail;
        text += p + 2;
    } else {
        text = fmt;
        if (!vcDetail.empty())
            text += " (" + vcDetail + ")";
    }
    char head[24];
    snprintf(head, sizeof head, "ORA-%05d: ", iCode < 0 ? -iCode : iCode);
    d.vcMsg = head + text;
    return d;
}

// ---- database files --------------------------------------------------------------------
std::shared_ptr<DbFile> DbFileFor(const std::string& path)
{
    static std::mutex mx;
    static std::map<std::string, std::weak_ptr<DbFile>> files;
    std::lock_guard<std::mutex> lk(mx);
    auto& w = files[path];
    std::shared_ptr<DbFile> p = w.lock();
    if (!p) {
        p = std::make_shared<DbFile>();
        w = p;
    }
    return p;
}

std::atomic<bool> g_fLongWay{false};

uint64_t NewTextId()
{
    static std::atomic<uint64_t> s_idLast{0};
    return s_idLast.fetch_add(1, std::memory_order_relaxed) + 1;
}

Stmt::~Stmt()
{
    if (pStmt)
        sqlite3_finalize(pStmt);
}

// ---- read consistency of open cursors ---------------------------------------------------------
// SQLite leaves undefined what an open query sees of its own connection's later writes: a
// loop that moves each row it fetches may meet the row again, or miss others. Oracle's
// cursor gives the rows as they were at its OPEN. So before a session writes, each of its
// open cursors reads the rest of its rows into copies (Stmt::pSpool) and gives those. A
// session that writes with no cursor open pays one flag test (SpoolCursorsIfLive).

Spool::~Spool()
{
    for (sqlite3_value* v : vVals)
        sqlite3_value_free(v);
}

int SpoolStep(Stmt* pst)
{
    Spool& sp = *pst->pSpool;
    if (sp.iNext < sp.cRows) {
        pst->pSpoolRow = sp.vVals.data() + sp.iNext * sp.cCols;
        sp.iNext++;
        pst->fRowReady = true;
        return SQLITE_ROW;
    }
    pst->fDone = true;
    if (sp.fFailed)
        return SQLITE_ERROR;   // the copies stay until CLOSE: SetSqliteError reads dEnd
    pst->pSpool.reset();       // the end: the copies go at once
    pst->pSpoolRow = nullptr;
    return SQLITE_DONE;
}

namespace {

// The row the statement stands on, copied to the end of the spool; false when out of memory.
bool SpoolRow(sqlite3_stmt* p, Spool* sp)
{
    for (size_t i = 0; i < sp->cCols; ++i) {
        sqlite3_value* v = sqlite3_value_dup(sqlite3_column_value(p, static_cast<int>(i)));
        if (!v)
            return false;
        sp->vVals.push_back(v);
    }
    sp->cRows++;
    return true;
}

// The rest of an open cursor's rows (the one made ready first) into its spool; its
// statement reset, so the session's writes cannot reach what it gives. An error on the
// way is given where the read met it, after the rows before it.
void SpoolCursor(Session* ps, Stmt* pst)
{
    auto sp = std::make_unique<Spool>();
    sqlite3_stmt* p = pst->pStmt;
    sp->cCols = static_cast<size_t>(sqlite3_column_count(p));
    bool fOk = true;
    int rc = pst->fRowReady ? SQLITE_ROW : sqlite3_step(p);
    while (rc == SQLITE_ROW && (fOk = SpoolRow(p, sp.get())))
        rc = sqlite3_step(p);
    if (!fOk) {
        sp->fFailed = true;
        sp->dEnd = MakeError(-4030);
    } else if (rc != SQLITE_DONE) {
        sp->fFailed = true;
        sp->dEnd = SqliteError(ps, rc, pst);
    }
    sqlite3_reset(p);
    pst->fEndReset = false;
    pst->fRowReady = false;
    pst->pSpool = std::move(sp);
    pst->pSpoolRow = nullptr;
}

}  // namespace

void SpoolCursors(Session* ps)
{
    for (auto& kv : ps->stmts) {
        Stmt* pst = kv.second.get();
        if (pst && pst->fOpen && !pst->fDone && !pst->pSpool && pst->kind == StmtKind::Query && pst->pStmt)
            SpoolCursor(ps, pst);
    }
    ps->fLiveCursors = false;
}

// A cursor's copies go when it is opened again, closed or prepared again.
[[gnu::noinline]] void DropSpool(Stmt* pst)
{
    pst->pSpool.reset();
    pst->pSpoolRow = nullptr;
}

}  // namespace orart

using namespace orart;

// ---- contexts -------------------------------------------------------------------------
// AT names compare without regard to ASCII case, so a lookup needs no upper-cased copy.
struct AtNameLess {
    using is_transparent = void;
    static int Cmp(const char* a, size_t na, const char* b, size_t nb)
    {
        size_t n = na < nb ? na : nb;
        for (size_t i = 0; i < n; ++i) {
            unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
            if (x >= 'a' && x <= 'z')
                x = static_cast<unsigned char>(x - 'a' + 'A');
            if (y >= 'a' && y <= 'z')
                y = static_cast<unsigned char>(y - 'a' + 'A');
            if (x != y)
                return x < y ? -1 : 1;
        }
        return na == nb ? 0 : (na < nb ? -1 : 1);
    }
    bool operator()(const std::string& a, const std::string& b) const
    {
        return Cmp(a.data(), a.size(), b.data(), b.size()) < 0;
    }
    bool operator()(const std::string& a, const char* b) const
    {
        return Cmp(a.data(), a.size(), b, strlen(b)) < 0;
    }
    bool operator()(const char* a, const std::string& b) const
    {
        return Cmp(a, strlen(a), b.data(), b.size()) < 0;
    }
};

// The session a thread last reached in a context and the AT name text it came by. It
// holds its own reference, so a thread that finds it still current uses the session
// without the context's lock or a reference count of its own.
struct SessionMemo {
    static constexpr size_t kMaxName = 31;   // longer names take the long way
    uint64_t cChanges = 0;      // g_cSessionChanges when found
    size_t cbName = 0;
    char szName[kMaxName + 1] = {};
    std::shared_ptr<Session> ps;
};

struct orart_context {
    std::mutex mx;
    std::map<std::string, std::shared_ptr<Session>, AtNameLess> sessions;   // by AT name, any case
    std::map<std::thread::id, Diag> lastError;
    std::map<std::thread::id, std::string> lastStmt;
    std::map<std::thread::id, SessionMemo> memos;   // each entry read and written by its thread only
    bool fDefault = false;
    std::atomic<bool> fOneCall{false};   // driven one call at a time
    std::atomic<bool> fService{false};   // a transaction manager's service context
};

namespace {

std::mutex g_mxContexts;
// Never destroyed: a library's exit handler may still disconnect after this one's statics
// are gone.
std::set<orart_context*>& LiveContexts()
{
    static auto* s = new std::set<orart_context*>;
    return *s;
}

// Bumped (under g_mxContexts) whenever a context is freed: a thread's last validated
// handle stays valid while the count it saw is current, so the hot path takes no lock.
std::atomic<uint64_t> g_cContextFrees{0};
struct LastContext {
    sql_context ctx = nullptr;
    uint64_t cFrees = 0;
};
// The calling thread's memo in a context, kept while no context was freed (as
// the statement texts); null until the thread's first lookup there.
struct LastMemoSlot {
    const orart_context* c = nullptr;
    uint64_t cFrees = 0;
    SessionMemo* pMemo = nullptr;
};
// The calling thread's entry in a context's statement texts, kept while no context was
// freed: every statement call notes its text. Only this thread reads or writes its entry,
// and map nodes never move, so writing it needs no lock once found.
struct LastTextSlot {
    const orart_context* c = nullptr;
    uint64_t cFrees = 0;
    std::string* pText = nullptr;
    uint64_t idText = 0;   // the statement text the entry holds (Stmt::idText), 0 for any other
};
// The calling thread's last entry as one: the handle it came by, the context and the
// memo both look-ups gave at one count of context frees. While that count stands, the
// handle is that live context and the memo is the thread's own in it.
struct LastEntry {
    sql_context ctx = nullptr;
    orart_context* c = nullptr;     // null: none made yet
    uint64_t cFrees = 0;
    SessionMemo* pMemo = nullptr;
};
// All in one small thread-local block of the initial-exec model: reached at a fixed
// offset from the thread pointer, without a call into the dynamic loader per look-up.
struct EntryMemos {
    LastContext lastContext;
    LastMemoSlot lastMemo;
    LastTextSlot lastText;
    LastEntry lastEntry;
};
[[gnu::tls_model("initial-exec")]] thread_local EntryMemos t_entry;

// Bumped (under the context's lock, after the change) whenever any context's sessions
// map changes: a memo made under that lock at count n stands for the map while the
// count is still n.
std::atomic<uint64_t> g_cSessionChanges{1};

orart_context* DefaultContext()
{
    static orart_context* p = [] {
        auto* c = new orart_context;   // lives as long as the process
        c->fDefault = true;
        return c;
    }();
    return p;
}

// ContextOf past the thread's last validated handle.
[[gnu::noinline]] orart_context* LiveContextOf(LastContext& last, sql_context ctx)
{
    std::lock_guard<std::mutex> lk(g_mxContexts);
    if (!LiveContexts().count(ctx))
        return nullptr;
    last.ctx = ctx;
    last.cFrees = g_cContextFrees.load(std::memory_order_relaxed);
    return ctx;
}

// The context behind a handle, or null when the handle is not a live context; last:
// the calling thread's t_entry.lastContext.
inline orart_context* ContextIn(LastContext& last, sql_context ctx)
{
    if (!ctx)
        return DefaultContext();
    if (last.ctx == ctx && last.cFrees == g_cContextFrees.load(std::memory_order_acquire))
        return ctx;
    return LiveContextOf(last, ctx);
}

orart_context* ContextOf(sql_context ctx)
{
    return ContextIn(t_entry.lastContext, ctx);
}

void ClearCa(sqlca* ca)
{
    // Copied from zeros: a few vector stores rather than a string instruction.
    static const unsigned char kZero[sizeof *ca] = {};
    memcpy(ca, kZero, sizeof *ca);
    memcpy(ca->sqlcaid, "SQLCA   ", 8);
    ca->sqlabc = static_cast<int32_t>(sizeof(sqlca));
}

void SetCaError(sqlca* ca, const Diag& d)
{
    ca->sqlcode = d.iCode;
    size_t n = d.vcMsg.size();
    if (n > sizeof ca->sqlerrm.sqlerrmc)
        n = sizeof ca->sqlerrm.sqlerrmc;
    memcpy(ca->sqlerrm.sqlerrmc, d.vcMsg.data(), n);
    ca->sqlerrm.sqlerrml = static_cast<uint16_t>(n);
}

// The end of a query's rows in a sqlca that Enter cleared: the message area as
// SetCaError leaves it for ORA-01403, made once and copied whole (the end of every query).
using MessageArea = decltype(sqlca::sqlerrm);
[[gnu::noinline]] MessageArea MakeNoDataArea()
{
    sqlca ca{};
    SetCaError(&ca, MakeError(-1403));
    return ca.sqlerrm;
}
[[gnu::noinline]] void ReportNoDataLongWay(sqlca* ca)
{
    SetCaError(ca, MakeError(-1403));
    ca->sqlcode = 1403;
}
// Made as the library loads: no guard to test on every end.
const MessageArea kNoDataArea = MakeNoDataArea();
// fLong: the long-way switch as the call read it.
inline void ReportNoData(sqlca* ca, bool fLong)
{
    if (fLong) {
        ReportNoDataLongWay(ca);
        return;
    }
    ca->sqlcode = 1403;
    ca->sqlerrm = kNoDataArea;   // length and text in one copy
}

// Records the outcome of a statement in the sqlca and, for errors, in the context.
void Report(orart_context* c, sqlca* ca, const Diag& d)
{
    if (d.iCode < 0) {
        SetCaError(ca, d);
        if (c) {
            std::lock_guard<std::mutex> lk(c->mx);
            c->lastError[std::this_thread::get_id()] = d;
        }
    } else if (d.iCode == 1403) {
        ReportNoData(ca, g_fLongWay.load(std::memory_order_relaxed));
    }
}

void NoteStatement(orart_context* c, const char* text)
{
    if (!c || !text)
        return;
    LastTextSlot& slot = t_entry.lastText;
    uint64_t cFrees = g_cContextFrees.load(std::memory_order_acquire);
    if (slot.c == c && slot.cFrees == cFrees) {
        *slot.pText = text;
        slot.idText = 0;
        return;
    }
    std::lock_guard<std::mutex> lk(c->mx);
    std::string& entry = c->lastStmt[std::this_thread::get_id()];
    entry = text;
    slot = LastTextSlot{c, cFrees, &entry};
}

// The same for a statement's own text: copied with its known length, and not at all
// when the entry holds this very text already (a prepared statement run again).
[[gnu::noinline]] void NoteStatementText(orart_context* c, const Stmt& st)
{
    LastTextSlot& slot = t_entry.lastText;
    if (slot.c == c && slot.cFrees == g_cContextFrees.load(std::memory_order_acquire)) {
        *slot.pText = st.vcText;
        slot.idText = st.idText;
        return;
    }
    NoteStatement(c, st.vcText.c_str());
    if (slot.c == c)
        slot.idText = st.idText;
}
inline void NoteStatement(orart_context* c, const Stmt& st, bool fLong)
{
    if (!c)
        return;
    const LastTextSlot& slot = t_entry.lastText;
    if (slot.c == c && slot.cFrees == g_cContextFrees.load(std::memory_order_acquire) && st.idText != 0 &&
        slot.idText == st.idText && !fLong)
        return;
    NoteStatementText(c, st);   // the copy kept off the way of a statement run again
}

std::string KeyOf(const char* atName)
{
    std::string k = atName ? atName : "";
    return UpperAscii(k);
}

std::shared_ptr<Session> FindSession(orart_context* c, const char* atName)
{
    std::lock_guard<std::mutex> lk(c->mx);
    auto it = c->sessions.find(atName ? atName : "");
    return it == c->sessions.end() ? nullptr : it->second;
}


// The memo's name byte for byte, its terminator too (names are short: no library call).
bool SameName(const SessionMemo* m, const char* name)
{
    for (size_t i = 0; i <= m->cbName; ++i)
        if (m->szName[i] != name[i])
            return false;
    return true;
}

// The session at atName from the calling thread's memo when nothing changed since it
// was made, else looked up in the map and remembered. The memo's reference keeps the
// answer alive until this thread's next lookup in the context.
[[gnu::noinline]] Session* MemoSessionAgain(LastMemoSlot& slot, orart_context* c, const char* name, SessionMemo* m,
                                            uint64_t cFrees)
{
    std::lock_guard<std::mutex> lk(c->mx);
    auto it = c->sessions.find(name);
    std::shared_ptr<Session> ps = it == c->sessions.end() ? nullptr : it->second;
    if (!m) {
        m = &c->memos[std::this_thread::get_id()];
        slot = LastMemoSlot{c, cFrees, m};
    }
    size_t n = strnlen(name, SessionMemo::kMaxName + 1);
    m->cChanges = n <= SessionMemo::kMaxName ? g_cSessionChanges.load(std::memory_order_relaxed) : 0;
    m->cbName = n <= SessionMemo::kMaxName ? n : 0;
    memcpy(m->szName, name, m->cbName);
    m->szName[m->cbName] = 0;
    m->ps = std::move(ps);
    return m->ps.get();
}
inline Session* MemoSession(LastMemoSlot& slot, orart_context* c, const char* atName)
{
    const char* name = atName ? atName : "";
    uint64_t cFrees = g_cContextFrees.load(std::memory_order_acquire);
    SessionMemo* m = slot.c == c && slot.cFrees == cFrees ? slot.pMemo : nullptr;
    if (m && m->cChanges == g_cSessionChanges.load(std::memory_order_acquire) && SameName(m, name))
        return m->ps.get();
    return MemoSessionAgain(slot, c, name, m, cFrees);   // the lock and the map kept off the way
}

// MemoSession for an entry that its thread's last one does not stand for; remembers
// this one when its context and memo were both found at the same count.
[[gnu::noinline]] Session* MemoSessionAfresh(EntryMemos& memos, sql_context ctx, orart_context* c, const char* atName)
{
    Session* ps = MemoSession(memos.lastMemo, c, atName);
    const LastMemoSlot& slot = memos.lastMemo;
    const bool fLiveAt = ctx == nullptr || (memos.lastContext.ctx == ctx && memos.lastContext.cFrees == slot.cFrees);
    if (slot.c == c && slot.pMemo != nullptr && fLiveAt)
        memos.lastEntry = LastEntry{ctx, c, slot.cFrees, slot.pMemo};
    return ps;
}

// The transaction manager's answer to "which context holds the calling thread's
// transaction"; null while none is registered.
std::atomic<sql_context (*)(void)> g_pfnThreadTxn{nullptr};

// The session at atName of the calling thread's transaction, when it has one. Taken
// under the context list's lock, so a transaction ended meanwhile is never entered.
std::shared_ptr<Session> FindTxnSession(const char* atName)
{
    sql_context (*pfn)(void) = g_pfnThreadTxn.load();
    orart_context* t = pfn != nullptr ? pfn() : nullptr;
    if (t == nullptr)
        return nullptr;
    std::lock_guard<std::mutex> lk(g_mxContexts);
    if (!LiveContexts().count(t))
        return nullptr;
    return FindSession(t, atName);
}

// The context whose per-thread texts a call reads: a service context's statements
// run in the default context, so their texts are kept there.
orart_context* TextContextOf(sql_context ctx)
{
    orart_context* c = ContextOf(ctx);
    return c != nullptr && c->fService.load() ? DefaultContext() : c;
}

// Everything a statement call needs: context, session (locked), or the error. The
// session is borrowed from the thread's memo, whose reference keeps it alive; the long
// way holds a reference of its own.
struct Frame {
    orart_context* c = nullptr;
    Session* ps = nullptr;
    bool fLocked = false;           // ps->mx held by this frame
    bool fLong = false;             // g_fLongWay as the call read it: one read for all its steps
    std::shared_ptr<Session> hold;  // the long way's reference
    Frame() = default;
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;
    void Unlock()
    {
        if (fLocked)
            ps->mx.unlock();
        fLocked = false;
    }
    ~Frame() { Unlock(); }
};

// How Enter goes on out of line.
enum class EnterRest {
    NoContext,      // the handle is not a live context
    LookUp,         // find the session the long way (a transaction's first, or the test switch)
    LookUpTxn,      // the same, the calling thread's transaction's session first
    NoSession       // the memo found none, or a closed one (still locked)
};

// Enter's answers other than a session found by the memo: kept out of line so that the
// common call sets up no frame for them.
[[gnu::noinline]] bool EnterAgain(Frame* f, sqlca* ca, const char* atName, EnterRest rest)
{
    if (rest == EnterRest::NoContext) {
        Report(nullptr, ca, MakeError(-2134));
        return false;
    }
    if (rest != EnterRest::NoSession) {
        if (rest == EnterRest::LookUpTxn)
            f->hold = FindTxnSession(atName);
        if (!f->hold)
            f->hold = FindSession(f->c, atName);
        f->ps = f->hold.get();
        if (f->ps) {
            f->ps->mx.lock();
            f->fLocked = true;
            if (!f->ps->fClosed)
                return true;
        }
    }
    f->Unlock();
    f->ps = nullptr;
    f->hold.reset();
    Report(f->c, ca, MakeError(-1012));
    return false;
}

// The sqlca cleared, the context checked and the session found and locked, or the error
// reported. Inline where every call pays it; the rest in EnterAgain.
[[gnu::always_inline]] inline bool EnterInline(Frame* f, sql_context ctx, sqlca* ca, const char* atName)
{
    ClearCa(ca);
    EntryMemos& memos = t_entry;
    f->fLong = g_fLongWay.load(std::memory_order_relaxed);
    // The thread's last entry came by this handle and no context was freed since: both
    // look-ups stand as they were.
    const LastEntry& e = memos.lastEntry;
    const bool fAgain = e.ctx == ctx && e.c != nullptr && e.cFrees == g_cContextFrees.load(std::memory_order_acquire);
    f->c = fAgain ? e.c : ContextIn(memos.lastContext, ctx);
    if (!f->c)
        return EnterAgain(f, ca, atName, EnterRest::NoContext);
    // In the default context a transaction's session comes first.
    if (f->c->fDefault && g_pfnThreadTxn.load() != nullptr)
        return EnterAgain(f, ca, atName, EnterRest::LookUpTxn);
    if (f->fLong)
        return EnterAgain(f, ca, atName, EnterRest::LookUp);
    const char* name = atName ? atName : "";
    const SessionMemo* m = e.pMemo;
    if (fAgain && m->cChanges == g_cSessionChanges.load(std::memory_order_acquire) && SameName(m, name))
        f->ps = m->ps.get();
    else
        f->ps = MemoSessionAfresh(memos, ctx, f->c, atName);
    if (!f->ps)
        return EnterAgain(f, ca, atName, EnterRest::NoSession);
    f->ps->mx.lock();
    f->fLocked = true;
    if (f->ps->fClosed)
        return EnterAgain(f, ca, atName, EnterRest::NoSession);
    return true;
}

// Enter where a call is not made once a row: one copy of it.
bool Enter(Frame* f, sql_context ctx, sqlca* ca, const char* atName)
{
    return EnterInline(f, ctx, ca, atName);
}

void ReleaseWriter(Session* ps)
{
    if (!ps->pFile)
        return;
    std::lock_guard<std::mutex> lk(ps->pFile->mx);
    if (ps->pFile->pWriter == ps) {
        ps->pFile->pWriter = nullptr;
        ps->pFile->idWriter = std::thread::id();
        ps->pFile->pWriterCtx = nullptr;
    }
}

// True when the write lock is held by another session that could only let it go
// after this call returns: one of this thread's, or one of the same context when
// that context is driven one call at a time. Under the file's lock.
bool WaitsOnItself(const Session* ps)
{
    const DbFile* pf = ps->pFile.get();
    if (!pf->pWriter || pf->pWriter == ps)
        return false;
    if (pf->idWriter == std::this_thread::get_id())
        return true;
    return pf->pWriterCtx != nullptr && pf->pWriterCtx == ps->pOwner && ps->pOwner->fOneCall.load();
}

// A busy database waits a bounded time, and not at all when the holder of the
// write lock cannot let it go meanwhile.
int BusyHandler(void* pv, int count)
{
    Session* ps = static_cast<DbHandle*>(pv)->ps;
    if (!ps)
        return 0;   // an idle handle being closed waits for nobody
    if (ps->pFile) {
        std::lock_guard<std::mutex> lk(ps->pFile->mx);
        if (WaitsOnItself(ps))
            return 0;
    }
    // Waited so far: 1 ms steps for the first 10 tries, then 5 ms steps.
    long waited = count < 10 ? count : 10 + (count - 10) * 5;
    if (waited >= (ps->iLockWaitMs >= 0 ? ps->iLockWaitMs : ps->iBusyMs))
        return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(count < 10 ? 1 : 5));
    return 1;
}

bool EndTxn(Session* ps, bool fCommit, Diag* pd)
{
    if (!ps->fInTxn && sqlite3_get_autocommit(ps->db)) {
        ReleaseWriter(ps);
        return true;
    }
    int rc = sqlite3_exec(ps->db, fCommit ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK && !sqlite3_get_autocommit(ps->db)) {
        *pd = SqliteError(ps, rc, nullptr);
        return false;
    }
    ps->fInTxn = false;
    ps->fReadOnlyTxn = false;
    ReleaseWriter(ps);
    return true;
}

void Park(Session* ps, std::unique_ptr<Stmt> st);

// No statement of the handle is running or holds a read: parked ones are reset.
bool NoStatementBusy(sqlite3* db)
{
    for (sqlite3_stmt* p = sqlite3_next_stmt(db, nullptr); p; p = sqlite3_next_stmt(db, p))
        if (sqlite3_stmt_busy(p))
            return false;
    return true;
}

// Called wherever a session's stmts change.
void ForgetFoundStmt(Session* ps)
{
    ps->iFoundSlot = kNoFoundSlot;
    ps->pFoundStmt = nullptr;
}

// Ends the session's use of its handle: kept idle for the next connect of the file when
// nothing of this session stays on it (no transaction, no temporary object), else closed
// as before, which rolls back what is still open.
void CloseSession(Session* ps)
{
    if (ps->db) {
        DbHandle* h = ps->pHandle;
        bool fKeep = ps->cIdleKeep > 0 && h->fInstalled && !h->fTemp && !ps->fInTxn &&
                     sqlite3_get_autocommit(ps->db);
        if (fKeep) {
            // the slots' statements go back by text, reset, as a new prepare in the slot would
            for (auto& kv : ps->stmts)
                Park(ps, std::move(kv.second));
        }
        ps->stmts.clear();
        ForgetFoundStmt(ps);
        fKeep = fKeep && NoStatementBusy(ps->db) && sqlite3_txn_state(ps->db, nullptr) == SQLITE_TXN_NONE;
        if (fKeep && h->fWrote) {
            // bring the file itself up to date, as closing the last connection would; one
            // that cannot now (another checkpoint runs) leaves it to SQLite's own
            ps->cInternal++;
            sqlite3_wal_checkpoint_v2(ps->db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
            ps->cInternal--;
            h->fWrote = false;
        }
        if (fKeep) {
            h->idle.swap(ps->idle);
            ps->idle.clear();
            ParkHandle(h, ps->cIdleKeep);
        } else {
            ps->idle.clear();
            CloseHandle(h);
        }
        ps->pHandle = nullptr;
        ps->db = nullptr;
    }
    ReleaseWriter(ps);
    ps->fClosed = true;
}

void DropSession(orart_context* c, const Session* ps)
{
    std::lock_guard<std::mutex> lk(c->mx);
    auto it = c->sessions.find(UpperAscii(ps->vcName));
    if (it != c->sessions.end() && it->second.get() == ps) {
        c->sessions.erase(it);
        g_cSessionChanges.fetch_add(1, std::memory_order_release);
    }
}

const size_t kIdleMax = 64;   // parked statements per session

bool Reusable(const Stmt* pst)
{
    return pst->pStmt && !pst->pBlock && pst->vDdl.empty() &&
           (pst->kind == StmtKind::Query || pst->kind == StmtKind::Dml);
}

// A statement back to its prepared state: no cursor, nothing bound that a run could see.
void ResetStmt(Stmt* pst)
{
    sqlite3_reset(pst->pStmt);
    sqlite3_clear_bindings(pst->pStmt);
    ForgetBound(&pst->binds);
    pst->fOpen = pst->fRowReady = pst->fDone = false;
    pst->cRows = 0;
    pst->fDescribed = pst->fDescHanded = false;
    if (pst->pSpool)
        DropSpool(pst);
}

// Keeps a statement leaving its slot for a later prepare of the same text.
void Park(Session* ps, std::unique_ptr<Stmt> st)
{
    if (!st || !Reusable(st.get()))
        return;
    ResetStmt(st.get());
    if (ps->idle.size() >= kIdleMax && !ps->idle.count(st->vcText))
        ps->idle.erase(ps->idle.begin());
    ps->idle[st->vcText] = std::move(st);
}

std::unique_ptr<Stmt> Unpark(Session* ps, const char* sql)
{
    auto it = ps->idle.find(sql);
    if (it == ps->idle.end())
        return nullptr;
    std::unique_ptr<Stmt> st = std::move(it->second);
    ps->idle.erase(it);
    return st;
}

[[gnu::noinline]] Stmt* FindStmtInMap(Session* ps, int slot)
{
    auto it = ps->stmts.find(slot);
    if (it == ps->stmts.end() || !it->second)
        return nullptr;
    ps->iFoundSlot = slot;
    ps->pFoundStmt = it->second.get();
    return ps->pFoundStmt;
}
inline Stmt* FindStmt(Session* ps, int slot, bool fLong)
{
    if (slot == ps->iFoundSlot && !fLong)
        return ps->pFoundStmt;
    return FindStmtInMap(ps, slot);   // the map's search kept off the way of a loop
}

// Every bind variable of the statement has its item in the descriptor.
bool AllBound(const Stmt* pst, const SQLDA* bind)
{
    return pst->cBind <= 0 || (bind && bind->F >= pst->cBind);
}

// Enter for a call that brings its own statement text; a missing text is ORA-00900.
bool EnterText(Frame* f, sql_context ctx, sqlca* ca, const char* atName, const char* sql)
{
    if (!Enter(f, ctx, ca, atName))
        return false;
    NoteStatement(f->c, sql ? sql : "");
    if (!sql) {
        Report(f->c, ca, MakeError(-900));
        return false;
    }
    return true;
}

// Enter for a call on a statement slot; an empty slot is reported as iEmpty.
[[gnu::noinline]] void ReportCode(orart_context* c, sqlca* ca, int32_t iCode)
{
    Report(c, ca, MakeError(iCode));
}
// kInPlace: the entry inline, for the calls every run of a prepared statement makes
// (EXECUTE, OPEN, FETCH).
template <bool kInPlace = false>
[[gnu::always_inline]] inline Stmt* EnterStmt(Frame* f, sql_context ctx, sqlca* ca, const char* atName, int slot,
                                              int32_t iEmpty)
{
    if (!(kInPlace ? EnterInline(f, ctx, ca, atName) : Enter(f, ctx, ca, atName)))
        return nullptr;
    Stmt* pst = FindStmt(f->ps, slot, f->fLong);
    if (!pst)
        ReportCode(f->c, ca, iEmpty);   // its text made out of line
    return pst;
}

// The outcome of an executed statement: rows processed, then the error, or the
// warning of a stored unit that compiled with errors.
void ReportRun(orart_context* c, sqlca* ca, bool fOk, int32_t cRows, const Diag& d)
{
    ca->sqlerrd[2] = cRows;
    if (!fOk) {
        Report(c, ca, d);
        return;
    }
    if (d.iCode == 24344) {
        ca->sqlwarn[0] = 'W';
        ca->sqlwarn[5] = 'W';
    }
}

bool RunSessionStatement(Session* ps, Stmt* pst, Diag* pd)
{
    if (pst->vcSessName == "NLS_DATE_FORMAT") {
        ps->vcDateFmt = pst->vcSessValue;
        ps->fIsoDateFmt = EqNoCase(ps->vcDateFmt, "YYYY-MM-DD HH24:MI:SS");
    }
    return true;
}

// A global transaction's session: only the transaction manager ends its work, so
// nothing that commits or rolls back runs there (DDL commits).
bool EndsWork(StmtKind k)
{
    return k == StmtKind::Commit || k == StmtKind::Rollback || k == StmtKind::Ddl || k == StmtKind::PlsqlUnit ||
           k == StmtKind::Grant;
}
bool InGlobalTxn(const Session* ps)
{
    return ps->pOwner != nullptr && ps->pOwner->fService.load(std::memory_order_relaxed);
}

// Statements that may write or undo: the session's open cursors read ahead first.
bool ReadsAheadFirst(StmtKind k)
{
    return k != StmtKind::Query && k != StmtKind::Session && k != StmtKind::Commit && k != StmtKind::NoOp;
}

// SET TRANSACTION: READ ONLY holds one read transaction until COMMIT or ROLLBACK, so every
// query sees the database as it was here, and refuses writes.
bool RunSetTransaction(Session* ps, Stmt* pst, Diag* pd)
{
    bool fReadOnly = false;
    if (!ParseSetTransaction(pst->vcText, &fReadOnly, pd))
        return false;
    if (ps->fInTxn || ps->fReadOnlyTxn || !sqlite3_get_autocommit(ps->db)) {
        *pd = MakeError(-1453);
        return false;
    }
    if (!fReadOnly)
        return true;
    // a read of the file now fixes what the transaction sees
    if (!ExecInternal(ps, "BEGIN DEFERRED", pd))
        return false;
    if (!ExecInternal(ps, "SELECT count(*) FROM main.sqlite_schema", pd)) {
        Diag d;
        ExecInternal(ps, "ROLLBACK", &d);
        return false;
    }
    ps->fReadOnlyTxn = true;
    return true;
}

// LOCK TABLE: the tables must be there; the lock is the file's write lock, which any change
// takes too, held until the transaction ends. NOWAIT and WAIT n bound the wait for it.
bool RunLockTable(Session* ps, Stmt* pst, Diag* pd)
{
    std::vector<std::string> tables;
    int iWaitMs = -1;
    if (!ParseLockTable(pst->vcText, &tables, &iWaitMs, pd))
        return false;
    if (ps->fReadOnlyTxn) {
        *pd = MakeError(-3001, "LOCK TABLE in a READ ONLY transaction");
        return false;
    }
    for (const std::string& t : tables) {
        // through the guard, as the caller's own query of the table would go
        const std::string sql = "SELECT 1 FROM " + t + " WHERE 0";
        sqlite3_stmt* p = nullptr;
        int rc = sqlite3_prepare_v2(ps->db, sql.c_str(), -1, &p, nullptr);
        sqlite3_finalize(p);
        if (rc != SQLITE_OK) {
            *pd = SqliteError(ps, rc, nullptr);
            return false;
        }
    }
    ps->iLockWaitMs = iWaitMs;
    bool fOk = BeginWrite(ps, pd);
    ps->iLockWaitMs = -1;
    return fOk;
}

// GRANT and REVOKE, committed before and after as DDL.
bool RunGrantStatement(Session* ps, Stmt* pst, Diag* pd)
{
    if (!EndTxn(ps, true, pd))
        return false;
    bool fOk = RunGrant(ps, pst, pd);
    Diag d2;
    if (fOk && !EndTxn(ps, true, &d2)) {
        *pd = d2;
        return false;
    }
    if (!fOk)
        EndTxn(ps, false, &d2);
    return fOk;
}

// A stored unit created (or a trigger dropped or altered), stored like DDL: committed
// before and after.
bool RunUnitStatement(Session* ps, Stmt* pst, Diag* pd)
{
    ps->idle.clear();
    if (!EndTxn(ps, true, pd))
        return false;
    bool fValid = true;
    Diag d2;
    if (!CompileUnit(ps, pst->vcText, &fValid, pd)) {
        EndTxn(ps, false, &d2);
        return false;
    }
    if (!EndTxn(ps, true, pd))
        return false;
    if (!fValid)
        pd->iCode = 24344;   // success with compilation error: the caller sets the flag
    return true;
}

// Owner bookkeeping of what a DDL statement made or dropped, in its transaction.
void NoteDdlObjects(Session* ps, const Stmt* pst)
{
    ps->cInternal++;
    for (const DdlNote& n : pst->vDdl) {
        sqlite3_stmt* p = nullptr;
        const char* sql = n.fCreate
            ? "INSERT OR REPLACE INTO ORART$OBJECTS(OBJECT_NAME, OWNER, OBJECT_TYPE, CREATED) "
              "VALUES (upper(?1), ?2, ?3, datetime('now','localtime'))"
            : "DELETE FROM ORART$OBJECTS WHERE OBJECT_NAME = upper(?1)";
        if (sqlite3_prepare_v2(ps->db, sql, -1, &p, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(p, 1, n.vcName.c_str(), -1, SQLITE_TRANSIENT);
            if (n.fCreate) {
                sqlite3_bind_text(p, 2, ps->vcUser.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(p, 3, n.vcType.c_str(), -1, SQLITE_TRANSIENT);
            }
            sqlite3_step(p);
        }
        sqlite3_finalize(p);
        if (!n.fCreate && n.vcType == "TABLE" &&
            sqlite3_prepare_v2(ps->db, "DELETE FROM ORART$PRIVS WHERE TABLE_NAME = upper(?1)", -1, &p,
                               nullptr) == SQLITE_OK) {
            sqlite3_bind_text(p, 1, n.vcName.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(p);
            sqlite3_finalize(p);
        }
        if (!n.fCreate && n.vcType == "TABLE")
            ForgetOrphanTriggers(ps);   // a table's triggers go with it
    }
    ps->cInternal--;
}

// Runs a non-query statement cCount times; *pcRows receives the rows processed.
bool RunStatement(Session* ps, Stmt* pst, uint32_t cCount, SQLDA* bind, int32_t* pcRows, Diag* pd)
{
    *pcRows = 0;
    if (EndsWork(pst->kind) && InGlobalTxn(ps)) {
        *pd = MakeError(-2089);
        return false;
    }
    if (ps->fLiveCursors && ReadsAheadFirst(pst->kind))
        SpoolCursors(ps);
    switch (pst->kind) {
    case StmtKind::Session:
        return RunSessionStatement(ps, pst, pd);
    case StmtKind::Commit:
        return EndTxn(ps, true, pd);
    case StmtKind::Rollback:
        return EndTxn(ps, false, pd);
    case StmtKind::NoOp:
        return true;
    case StmtKind::SetTxn:
        return RunSetTransaction(ps, pst, pd);
    case StmtKind::LockTable:
        return RunLockTable(ps, pst, pd);
    case StmtKind::Plsql:
        return RunBlock(ps, pst, bind, pd);
    case StmtKind::Grant:
        return RunGrantStatement(ps, pst, pd);
    case StmtKind::PlsqlUnit:
        return RunUnitStatement(ps, pst, pd);
    default:
        break;
    }
    if (!AllBound(pst, bind)) {
        *pd = MakeError(-1008);
        return false;
    }
    bool fDdl = pst->kind == StmtKind::Ddl;
    if (fDdl)
        ps->idle.clear();   // parked texts may name what this changes
    if (fDdl) {
        // Oracle commits before and after a DDL statement.
        if (!EndTxn(ps, true, pd))
            return false;
    }
    if (pst->kind == StmtKind::Query)
        return true;   // EXECUTE of a query runs nothing; OPEN runs it
    // in a read-only transaction only what writes nothing runs (SAVEPOINT, ROLLBACK TO)
    if (!(ps->fReadOnlyTxn && sqlite3_stmt_readonly(pst->pStmt)) && !BeginWrite(ps, pd))
        return false;
    bool fStmtTrg = false;
    if (MayHaveStmtTriggers(ps, pst->target) && !BeginStmtTriggers(ps, pst->target, &fStmtTrg, pd))
        return false;
    bool fOk = true;
    const bool fLong = BindLongWay();
    pst->binds.fForeign = false;
    ps->fNoFire = pst->fTruncate;
    uint32_t j = 0;
    for (; j < cCount; ++j) {
        // Every run leaves its statement reset: a reset costs as much as binding a value.
        if (j > 0 || fLong || sqlite3_stmt_busy(pst->pStmt))
            sqlite3_reset(pst->pStmt);
        if (pst->cBind > 0 && !BindRow(ps, pst->pStmt, pst->cBind, bind, j, pd, false, &pst->binds,
                                       pst->vBindScale.empty() ? nullptr : pst->vBindScale.data())) {
            fOk = false;
            break;
        }
        int rc;
        ps->cAlter += pst->fAlterTable;   // a schema change elsewhere prepares it again here
        while ((rc = sqlite3_step(pst->pStmt)) == SQLITE_ROW) {
        }
        ps->cAlter -= pst->fAlterTable;
        if (rc != SQLITE_DONE) {
            *pd = SqliteError(ps, rc, pst);
            sqlite3_reset(pst->pStmt);
            fOk = false;
            break;
        }
        if (pst->kind == StmtKind::Dml)
            *pcRows += sqlite3_changes(ps->db);
    }
    ps->fNoFire = false;
    sqlite3_reset(pst->pStmt);
    // Bindings into the caller's buffers go; values and the statement's own copies stay
    // until the next run binds every item again.
    if (pst->cBind > 0 && (fLong || pst->binds.fForeign))
        sqlite3_clear_bindings(pst->pStmt);
    if (!fOk || fLong || pst->binds.fForeign)
        ForgetBound(&pst->binds);   // cleared, or left part bound by a failed row
    if (fStmtTrg) {
        // a failed statement keeps the rows of an array done before its error
        const bool fRan = fOk;
        fOk = EndStmtTriggers(ps, pst->target, fOk, j == 0, pd);
        if (fRan && !fOk)
            *pcRows = 0;
    }
    if (fOk && fDdl && !pst->vDdl.empty())
        NoteDdlObjects(ps, pst);
    if (sqlite3_get_autocommit(ps->db) && ps->fInTxn) {
        // SQLite rolled the whole transaction back (I/O error, full disk, ...).
        ps->fInTxn = false;
        ReleaseWriter(ps);
    }
    if (fDdl) {
        Diag d2;
        if (fOk)
            fOk = EndTxn(ps, true, &d2);
        else
            EndTxn(ps, false, &d2);
        if (!fOk && pd->iCode == 0)
            *pd = d2;
    }
    return fOk;
}

}  // namespace

namespace orart {

bool ExecInternal(Session* ps, const char* sql, Diag* pd)
{
    ps->cInternal++;
    int rc = sqlite3_exec(ps->db, sql, nullptr, nullptr, nullptr);
    ps->cInternal--;
    if (rc != SQLITE_OK) {
        *pd = SqliteError(ps, rc, nullptr);
        return false;
    }
    return true;
}

// Opens the session's write transaction when none is open.
bool BeginWrite(Session* ps, Diag* pd)
{
    if (ps->fReadOnlyTxn) {
        *pd = MakeError(-1456);
        return false;
    }
    if (ps->fInTxn && !sqlite3_get_autocommit(ps->db))
        return true;
    if (ps->pFile) {
        std::lock_guard<std::mutex> lk(ps->pFile->mx);
        if (WaitsOnItself(ps)) {
            *pd = MakeError(-54, "the database is locked by another session that cannot end its work meanwhile");
            return false;
        }
    }
    int rc = sqlite3_exec(ps->db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        *pd = SqliteError(ps, rc, nullptr);
        return false;
    }
    ps->fInTxn = true;
    ps->pHandle->fWrote = true;
    ps->trg.fChecked = false;   // another session may have changed the triggers meanwhile
    if (ps->pFile) {
        std::lock_guard<std::mutex> lk(ps->pFile->mx);
        ps->pFile->pWriter = ps;
        ps->pFile->idWriter = std::this_thread::get_id();
        ps->pFile->pWriterCtx = ps->pOwner;
    }
    return true;
}

// The session's work has ended: the file's write lock is free for other sessions.
void EndWrite(Session* ps)
{
    ReleaseWriter(ps);
}

// SQLite as distributions build it has switches that plain SQL could use against the
// process: the two-argument fts3_tokenizer() (reads and takes function pointers),
// writes to the schema and shadow tables, functions of a planted schema run with the
// caller's rights, and extension loading.
bool HardenConnection(sqlite3* db)
{
    if (!db)
        return false;
    static const struct {
        int op;
        int value;
    } kSwitches[] = {
        {SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, 0},
        {SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0},
        {SQLITE_DBCONFIG_DEFENSIVE, 1},
        {SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0},
    };
    for (const auto& s : kSwitches) {
        int now = -1;
        if (sqlite3_db_config(db, s.op, s.value, &now) != SQLITE_OK || now != s.value)
            return false;
    }
    return true;
}

}  // namespace orart

// ---- descriptor blocks ---------------------------------------------------------------------
namespace {

// Descriptors of a few hundred items are tens of kilobytes; a connect allocates two and a
// disconnect frees them. A few freed blocks are kept, cleared, for the next connect, so
// the heap does not shrink and grow again each time (a system call that flushes TLBs).
// Each block carries its size in a header in front of the descriptor.
const size_t kSpareBlocks = 8;
const size_t kBlockHead = 16;   // keeps the descriptor 16-byte aligned
struct SpareBlock {
    unsigned char* p = nullptr;
    size_t cb = 0;
};
std::mutex g_mxSpare;
SpareBlock g_spare[kSpareBlocks];

// A zeroed block of cb bytes after its header; the descriptor's address.
unsigned char* TakeBlock(size_t cb)
{
    unsigned char* p = nullptr;
    {
        std::lock_guard<std::mutex> lk(g_mxSpare);
        for (SpareBlock& b : g_spare)
            if (b.p && b.cb == cb) {
                p = b.p;
                b = SpareBlock();
                break;
            }
    }
    if (!p) {
        p = static_cast<unsigned char*>(calloc(1, cb + kBlockHead));
        if (!p)
            return nullptr;
        memcpy(p, &cb, sizeof cb);
    }
    return p + kBlockHead;
}

void GiveBlock(void* pv)
{
    if (!pv)
        return;
    unsigned char* p = static_cast<unsigned char*>(pv) - kBlockHead;
    size_t cb;
    memcpy(&cb, p, sizeof cb);
    memset(p + kBlockHead, 0, cb);
    {
        std::lock_guard<std::mutex> lk(g_mxSpare);
        for (SpareBlock& b : g_spare)
            if (!b.p) {
                b.p = p;
                b.cb = cb;
                return;
            }
    }
    free(p);
}

}  // namespace

// ---- statement calls -------------------------------------------------------------------
extern "C" {

void orart_enable_threads(sqlca* ca)
{
    if (!ca)
        return;
    ClearCa(ca);
}

void orart_context_allocate(sqlca* ca, sql_context* pctx)
{
    if (!ca)
        return;
    ClearCa(ca);
    if (!pctx) {
        Report(nullptr, ca, MakeError(-2134));
        return;
    }
    auto* c = new (std::nothrow) orart_context;
    if (!c) {
        Report(nullptr, ca, MakeError(-4030));
        return;
    }
    std::lock_guard<std::mutex> lk(g_mxContexts);
    LiveContexts().insert(c);
    *pctx = c;
}

void orart_context_free(sqlca* ca, sql_context* pctx)
{
    if (!ca)
        return;
    ClearCa(ca);
    if (!pctx || !*pctx) {
        Report(nullptr, ca, MakeError(-2134));
        return;
    }
    orart_context* c = *pctx;
    {
        std::lock_guard<std::mutex> lk(g_mxContexts);
        if (!LiveContexts().erase(c)) {
            Report(nullptr, ca, MakeError(-2134));
            return;
        }
        g_cContextFrees.fetch_add(1, std::memory_order_release);
    }
    decltype(c->sessions) sessions;
    {
        std::lock_guard<std::mutex> lk(c->mx);
        sessions.swap(c->sessions);
        g_cSessionChanges.fetch_add(1, std::memory_order_release);
    }
    for (auto& kv : sessions) {
        std::lock_guard<pf::LeanMutex> lk(kv.second->mx);
        Diag d;
        EndTxn(kv.second.get(), false, &d);
        CloseSession(kv.second.get());
    }
    delete c;
    *pctx = nullptr;
}

int orart_context_one_call(sql_context ctx, int on)
{
    orart_context* c = ContextOf(ctx);
    if (!c)
        return -2134;
    c->fOneCall = on != 0;
    return 0;
}

namespace {

struct ConnectHold {
    std::mutex mx;
    std::condition_variable cv;
    std::string vcPath;   // empty: nothing held
    int cHeld = 0;
};

ConnectHold& Hold()
{
    static auto* h = new ConnectHold;   // never destroyed, as the contexts
    return *h;
}

void WaitIfHeld(const std::string& vcPath)
{
    ConnectHold& h = Hold();
    std::unique_lock<std::mutex> lk(h.mx);
    if (h.vcPath.empty() || h.vcPath != vcPath) return;
    ++h.cHeld;
    h.cv.notify_all();
    h.cv.wait(lk, [&] { return h.vcPath != vcPath; });
    --h.cHeld;
}

}  // namespace

int orart_hold_connects(const char* dbPath, int on)
{
    ConnectHold& h = Hold();
    std::lock_guard<std::mutex> lk(h.mx);
    h.vcPath = on != 0 && dbPath != nullptr ? dbPath : "";
    h.cv.notify_all();
    return h.cHeld;
}

void orart_connect(sql_context ctx, sqlca* ca, const char* user, const char* password,
                   const char* atName, const char* usingText)
{
    if (!ca)
        return;
    ClearCa(ca);
    orart_context* c = ContextOf(ctx);
    if (!c) {
        Report(nullptr, ca, MakeError(-2134));
        return;
    }
    NoteStatement(c, "CONNECT");
    std::string key = KeyOf(atName);
    bool fTaken;
    {
        std::lock_guard<std::mutex> lk(c->mx);
        fTaken = c->sessions.count(key) != 0;
    }
    if (fTaken) {
        Report(c, ca, MakeError(-1015));
        return;
    }
    Diag d;
    auto ps = std::make_shared<Session>();
    ps->vcName = atName ? atName : "";
    ps->pOwner = c;
    if (!ResolveConnect(usingText, &ps->vcDbPath, &ps->iBusyMs, &d, &ps->cIdleKeep)) {
        Report(c, ca, d);
        return;
    }
    struct stat st;
    if (ps->vcDbPath.empty() || stat(ps->vcDbPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        Report(c, ca, MakeError(-1034, "no database file for this connection"));
        return;
    }
    DbHandle* h = ps->cIdleKeep > 0 ? TakeIdleHandle(ps->vcDbPath, st) : nullptr;
    if (!h) {
        sqlite3* db = nullptr;
        int rc = sqlite3_open_v2(ps->vcDbPath.c_str(), &db,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_PRIVATECACHE, nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_close_v2(db);
            Report(c, ca, MakeError(-1034, "the database file cannot be opened"));
            return;
        }
        h = new (std::nothrow) DbHandle;
        if (!h) {
            sqlite3_close_v2(db);
            Report(c, ca, MakeError(-4030));
            return;
        }
        h->db = db;
        h->vcPath = ps->vcDbPath;
        h->dev = st.st_dev;
        h->ino = st.st_ino;
        sqlite3_busy_handler(db, BusyHandler, h);
        sqlite3_extended_result_codes(db, 1);
    }
    WaitIfHeld(ps->vcDbPath);
    h->ps = ps.get();
    ps->pHandle = h;
    ps->db = h->db;
    ps->idle.swap(h->idle);
    if (!HardenConnection(h->db)) {
        CloseSession(ps.get());
        Report(c, ca, MakeError(-600, "database switches"));
        return;
    }
    ps->pFile = DbFileFor(ps->vcDbPath);
    std::string u = user ? user : "";
    std::string p = password ? password : "";
    bool fOs = (u.empty() || u == "/") && p.empty();
    std::string owner;
    // The accounts table is the layer's own: read as its own statement (a kept handle's
    // guard is in place already).
    ps->cInternal++;
    bool fLogin = CheckLogin(h->db, u, p, fOs, &ps->vcUser, &d, &h->pLogin, &owner);
    ps->cInternal--;
    pf::SecureZero(p.data(), p.size());
    ps->vcOwnerDefault = owner.empty() ? ps->vcUser : owner;
    if (!fLogin || !InstallSession(ps.get(), &d)) {
        CloseSession(ps.get());
        Report(c, ca, d);
        return;
    }
    std::lock_guard<std::mutex> lk(c->mx);
    if (c->sessions.count(key)) {   // another thread connected the same name meanwhile
        CloseSession(ps.get());
        Report(nullptr, ca, MakeError(-1015));
        return;
    }
    c->sessions[key] = ps;
    g_cSessionChanges.fetch_add(1, std::memory_order_release);
}

void orart_execute_immediate(sql_context ctx, sqlca* ca, const char* atName, const char* sql)
{
    if (!ca)
        return;
    Frame f;
    if (!EnterText(&f, ctx, ca, atName, sql))
        return;
    Session* ps = f.ps;
    Stmt st;
    Diag d;
    int32_t cRows = 0;
    if (!BuildStmt(ps, sql, &st, &d)) {
        Report(f.c, ca, d);
        return;
    }
    if (!AllBound(&st, nullptr)) {
        Report(f.c, ca, MakeError(-1008));
        return;
    }
    bool fOk = RunStatement(ps, &st, 1, nullptr, &cRows, &d);
    ReportRun(f.c, ca, fOk, cRows, d);
}

void orart_prepare(sql_context ctx, sqlca* ca, const char* atName, int slot, const char* sql)
{
    if (!ca)
        return;
    Frame f;
    if (!EnterText(&f, ctx, ca, atName, sql))
        return;
    Session* ps = f.ps;
    ForgetFoundStmt(ps);
    std::unique_ptr<Stmt>& held = ps->stmts[slot];
    if (held && held->vcText == sql && Reusable(held.get())) {
        ResetStmt(held.get());   // the same text again: same statement, cursor lost
        return;
    }
    std::unique_ptr<Stmt> st = Unpark(ps, sql);
    if (!st) {
        st = std::make_unique<Stmt>();
        Diag d;
        if (!BuildStmt(ps, sql, st.get(), &d)) {
            if (!held)
                ps->stmts.erase(slot);
            Report(f.c, ca, d);
            return;
        }
    }
    Park(ps, std::move(held));
    held = std::move(st);   // a statement prepared again loses its cursor
}

void orart_execute(sql_context ctx, sqlca* ca, const char* atName, int slot, uint32_t forCount,
                   SQLDA* bind)
{
    if (!ca)
        return;
    Frame f;
    Stmt* pst = EnterStmt<true>(&f, ctx, ca, atName, slot, -1003);
    if (!pst)
        return;
    Session* ps = f.ps;
    NoteStatement(f.c, *pst, f.fLong);   // its known length: no strlen per row
    if (forCount == 0)
        forCount = 1;
    if (pst->kind == StmtKind::Plsql || pst->kind == StmtKind::Ddl)
        forCount = 1;
    Diag d;
    int32_t cRows = 0;
    if (pst->kind == StmtKind::Query && pst->fOpen) {
        pst->fOpen = false;
        sqlite3_reset(pst->pStmt);
        if (pst->pSpool)
            DropSpool(pst);
    }
    bool fOk = RunStatement(ps, pst, forCount, bind, &cRows, &d);
    ReportRun(f.c, ca, fOk, cRows, d);
}

// OPEN's roads off the way of a query run again, each with the Diag it reports.
// A cursor over a non-query runs it once and has no rows.
[[gnu::noinline]] static void OpenNonQuery(orart_context* c, sqlca* ca, Session* ps, Stmt* pst, SQLDA* bind)
{
    Diag d;
    int32_t cRows = 0;
    if (!RunStatement(ps, pst, 1, bind, &cRows, &d)) {
        Report(c, ca, d);
        return;
    }
    ca->sqlerrd[2] = cRows;
    pst->fOpen = true;
    pst->fDone = true;
}
// The binds of an OPEN that BindNumbers did not take; false with the error reported.
[[gnu::noinline]] static bool BindOpen(orart_context* c, sqlca* ca, Session* ps, Stmt* pst, SQLDA* bind)
{
    Diag d;
    if (BindRow(ps, pst->pStmt, pst->cBind, bind, 0, &d))
        return true;
    Report(c, ca, d);
    return false;
}
[[gnu::noinline]] static void ReportOpenStep(orart_context* c, sqlca* ca, Session* ps, Stmt* pst, int rc)
{
    Diag d = SqliteError(ps, rc, pst);
    sqlite3_reset(pst->pStmt);
    Report(c, ca, d);
}

// SELECT ... FOR UPDATE: the rows are locked from the OPEN until the transaction ends, here
// by the file's write lock, as LOCK TABLE takes it.
[[gnu::noinline]] static bool LockForUpdate(orart_context* c, sqlca* ca, Session* ps, const Stmt* pst)
{
    Diag d;
    bool fOk = !ps->fReadOnlyTxn;
    if (!fOk) {
        d = MakeError(-1456);
    } else {
        SpoolCursorsIfLive(ps);
        ps->iLockWaitMs = pst->iForUpdateWaitMs;
        fOk = BeginWrite(ps, &d);
        ps->iLockWaitMs = -1;
    }
    if (!fOk)
        Report(c, ca, d);
    return fOk;
}

// OPEN of a slot's cursor. pfSame, when given, learns whether the select list is still
// the one DESCRIBE last handed out for this statement (set only on success).
// Inline in its two entry points: every execute of a query opens a cursor.
[[gnu::always_inline]] static inline void OpenCursor(sql_context ctx, sqlca* ca, const char* atName, int slot,
                                                     SQLDA* bind, int* pfSame)
{
    Frame f;
    Stmt* pst = EnterStmt<true>(&f, ctx, ca, atName, slot, -1003);
    if (!pst)
        return;
    Session* ps = f.ps;
    NoteStatement(f.c, *pst, f.fLong);
    pst->fOpen = false;
    pst->fRowReady = pst->fDone = false;
    pst->cRows = 0;
    if (pst->pSpool) [[unlikely]]
        DropSpool(pst);
    if (pst->kind != StmtKind::Query) {
        OpenNonQuery(f.c, ca, ps, pst, bind);
        return;
    }
    if (!AllBound(pst, bind)) {
        ReportCode(f.c, ca, -1008);
        return;
    }
    if (pst->iForUpdateWaitMs != kNotForUpdate) [[unlikely]] {
        if (!LockForUpdate(f.c, ca, ps, pst))
            return;
    }
    // Only a query's OPEN steps it again after EndAfterRow: that reset still stands.
    if (!pst->fEndReset || f.fLong)
        sqlite3_reset(pst->pStmt);
    pst->fEndReset = false;
    ForgetBound(&pst->binds);   // a cursor binds its own copies over the run's
    if (pst->cBind > 0 && (f.fLong || !BindNumbers(pst->pStmt, pst->cBind, bind)) &&
        !BindOpen(f.c, ca, ps, pst, bind))
        return;
    if (pst->eRowEnd == kRowEndFresh || pst->eRowEnd == kRowEndUnknown)
        NoteRowEnd(pst, ps->db);   // before the step, which may prepare it again
    // The first row is stepped now: errors of the query show at OPEN.
    int rc = sqlite3_step(pst->pStmt);
    if (rc == SQLITE_ROW) {
        pst->fRowReady = true;
        ps->fLiveCursors = true;   // a write of the session reads the rest first
    } else if (rc == SQLITE_DONE) {
        pst->fDone = true;
    } else {
        ReportOpenStep(f.c, ca, ps, pst, rc);
        return;
    }
    pst->fOpen = true;
    // SQLite prepares a statement again only inside a step that starts its run: the count
    // read once here serves the columns' check and the run's EndAfterRow.
    const bool fProven = pst->eRowEnd == kRowEndProven;
    const bool fKeptCols = pst->fDescribed;
    const int cPrepares = fProven || fKeptCols ? sqlite3_stmt_status(pst->pStmt, SQLITE_STMTSTATUS_REPREPARE, 0) : 0;
    pst->fRowEndSure = fProven && cPrepares == pst->cRowEndPrepares;
    // The columns describe the same until SQLite prepares the statement again.
    if (!fKeptCols || pst->cDescPrepares != cPrepares) {
        DescribeColumns(ps, pst);
        return;
    }
    if (pfSame)
        *pfSame = pst->fDescHanded ? 1 : 0;
}

void orart_open(sql_context ctx, sqlca* ca, const char* atName, int slot, SQLDA* bind)
{
    if (!ca)
        return;
    OpenCursor(ctx, ca, atName, slot, bind, nullptr);
}

PF_HOT void orart_open_described(sql_context ctx, sqlca* ca, const char* atName, int slot, SQLDA* bind,
                                 int* pfSame)
{
    if (pfSame)
        *pfSame = 0;
    if (!ca)
        return;
    OpenCursor(ctx, ca, atName, slot, bind, pfSame);
}

PF_HOT uint64_t orart_session_stamp(sql_context ctx)
{
    if (!ctx && g_pfnThreadTxn.load(std::memory_order_acquire) != nullptr)
        return 0;
    // Both counts only grow, so their sum moves whenever either does.
    return g_cContextFrees.load(std::memory_order_acquire) + g_cSessionChanges.load(std::memory_order_acquire);
}

void orart_describe_select(sql_context ctx, sqlca* ca, const char* atName, int slot, SQLDA* sel)
{
    if (!ca)
        return;
    Frame f;
    Stmt* pst = EnterStmt(&f, ctx, ca, atName, slot, -1003);
    if (!pst)
        return;
    Session* ps = f.ps;
    if (!sel) {
        Report(f.c, ca, MakeError(-2108));
        return;
    }
    if (pst->kind != StmtKind::Query) {
        sel->F = 0;
        return;
    }
    if (!pst->fDescribed)
        DescribeColumns(ps, pst);
    int32_t n = static_cast<int32_t>(pst->vCols.size());
    if (n > sel->N) {
        sel->F = -n;
        return;
    }
    sel->F = n;
    for (int32_t i = 0; i < n; ++i) {
        const ColDesc& cd = pst->vCols[i];
        if (sel->L)
            sel->L[i] = cd.ot.cbLen;
        if (sel->T)
            sel->T[i] = static_cast<int16_t>(cd.fNullable ? (cd.ot.fType | kNullBit) : cd.ot.fType);
        if (sel->S && sel->S[i] && sel->M) {
            size_t room = sel->M[i] > 0 ? static_cast<size_t>(sel->M[i]) : 0;
            size_t len = cd.vcName.size() < room ? cd.vcName.size() : room;
            memcpy(sel->S[i], cd.vcName.data(), len);
            if (sel->C)
                sel->C[i] = static_cast<int16_t>(len);
        } else if (sel->C) {
            sel->C[i] = 0;
        }
    }
    pst->fDescHanded = true;
}

PF_HOT void orart_fetch(sql_context ctx, sqlca* ca, const char* atName, int slot, uint32_t forCount,
                        SQLDA* sel)
{
    if (!ca)
        return;
    Frame f;
    Stmt* pst = EnterStmt<true>(&f, ctx, ca, atName, slot, -1001);
    if (!pst)
        return;
    if (!pst->fOpen) {
        Report(f.c, ca, MakeError(-1001));
        return;
    }
    Session* ps = f.ps;
    if (!sel || (sel->N > 0 && (!sel->V || !sel->L || !sel->T))) {
        Report(f.c, ca, MakeError(-2108));
        return;
    }
    if (pst->kind != StmtKind::Query) {
        Report(f.c, ca, MakeError(-1002));
        return;
    }
    if (sel->N > static_cast<int32_t>(pst->vCols.size())) {
        Report(f.c, ca, MakeError(-1007));
        return;
    }
    if (forCount == 0)
        forCount = 1;
    Diag* pd = &ps->dFetch;
    pd->iCode = 0;
    bool fCut = false;
    uint32_t j = FetchRows(ps, pst, sel, forCount, &fCut, pd);
    ca->sqlerrd[2] = pst->cRows;
    if (fCut) {
        ca->sqlwarn[0] = 'W';
        ca->sqlwarn[1] = 'W';
    }
    if (pd->iCode < 0) {
        Report(f.c, ca, *pd);
        return;
    }
    if (j < forCount)
        ReportNoData(ca, f.fLong);
}

int orart_fetch_into(sql_context ctx, sqlca* ca, const char* atName, int slot, const orart_into* plan, int cItem,
                     int32_t cSeen, int32_t* out)
{
    if (!ca || !plan || !out)
        return ORART_INTO_DECLINED;
    Frame f;
    if (!EnterInline(&f, ctx, ca, atName))   // in place: a call made once a row
        return ORART_INTO_DONE;
    // Whatever orart_fetch would refuse, or count differently, it answers itself.
    Stmt* pst = FindStmt(f.ps, slot, f.fLong);
    if (!pst || !pst->fOpen || pst->kind != StmtKind::Query || cItem > static_cast<int>(pst->vCols.size()) ||
        pst->cRows < cSeen)
        return ORART_INTO_DECLINED;
    Session* ps = f.ps;
    // the Diag only off the row's way: its text would be made and freed on every row
    if (int rc = StepToRow(pst); rc != SQLITE_ROW) {
        // the end, or the error, as orart_fetch reports it
        Diag d;
        if (rc != SQLITE_DONE)
            SetSqliteError(ps, rc, pst, &d);
        ca->sqlerrd[2] = pst->cRows;
        if (d.iCode < 0)
            Report(f.c, ca, d);
        else
            ReportNoData(ca, f.fLong);
        return ORART_INTO_DONE;
    }
    if (!FetchInto(ps, pst, plan, cItem, out))
        return ORART_INTO_DECLINED;   // the row stays ready for orart_fetch
    pst->fRowReady = false;
    pst->cRows++;
    ca->sqlerrd[2] = pst->cRows;
    return ORART_INTO_DELIVERED;
}

void orart_close(sql_context ctx, sqlca* ca, const char* atName, int slot)
{
    if (!ca)
        return;
    Frame f;
    if (!Enter(&f, ctx, ca, atName))
        return;
    Stmt* pst = FindStmt(f.ps, slot, f.fLong);
    if (!pst)
        return;
    if (pst->pStmt)
        sqlite3_reset(pst->pStmt);
    pst->fOpen = pst->fRowReady = false;
    pst->fDone = true;
    if (pst->pSpool)
        DropSpool(pst);
}

static void EndWork(sql_context ctx, sqlca* ca, const char* atName, int release, bool fCommit)
{
    if (!ca)
        return;
    Frame f;
    if (!Enter(&f, ctx, ca, atName))
        return;
    NoteStatement(f.c, fCommit ? "COMMIT" : "ROLLBACK");
    Session* ps = f.ps;
    if (!fCommit)
        SpoolCursorsIfLive(ps);   // open cursors keep what they saw
    Diag d;
    // The manager ends its sessions through its own context; anyone else is refused.
    if (ps->pOwner != f.c && InGlobalTxn(ps)) {
        Report(f.c, ca, MakeError(-2089));
        return;
    }
    bool fOk = EndTxn(ps, fCommit, &d);
    if (release) {
        if (!fOk)
            EndTxn(ps, false, &d);   // a failed COMMIT RELEASE rolls back what is left
        CloseSession(ps);
        f.Unlock();
        DropSession(f.c, f.ps);
    }
    if (!fOk)
        Report(f.c, ca, d);
}

void orart_commit(sql_context ctx, sqlca* ca, const char* atName, int release)
{
    EndWork(ctx, ca, atName, release, true);
}

void orart_rollback(sql_context ctx, sqlca* ca, const char* atName, int release)
{
    EndWork(ctx, ca, atName, release, false);
}

// ---- transaction manager -------------------------------------------------------------------
void orart_commit_ready(sql_context ctx, sqlca* ca, const char* atName)
{
    if (!ca)
        return;
    Frame f;
    if (!Enter(&f, ctx, ca, atName))
        return;
    // EndWork's refusal. Open work took its write lock with BEGIN IMMEDIATE, and a WAL
    // commit waits for no reader, so nothing else can keep the COMMIT from starting.
    if (f.ps->pOwner != f.c && InGlobalTxn(f.ps))
        Report(f.c, ca, MakeError(-2089));
}

void orart_set_thread_transaction(sql_context (*pfn)(void))
{
    g_pfnThreadTxn = pfn;
}

int orart_context_service(sql_context ctx)
{
    if (!ctx)
        return -2134;
    orart_context* c = ContextOf(ctx);
    if (!c)
        return -2134;
    c->fService = true;
    return 0;
}

void orart_check_login(sql_context ctx, sqlca* ca, const char* atName, const char* user, const char* password)
{
    if (!ca)
        return;
    ClearCa(ca);
    // Without the context or its session there is nothing the login could match.
    orart_context* c = ctx ? ContextOf(ctx) : nullptr;
    std::shared_ptr<Session> ps = c ? FindSession(c, atName) : nullptr;
    orart_context* pText = c ? TextContextOf(ctx) : DefaultContext();
    std::string p = password ? password : "";
    std::string u = NormalizeUser(user ? user : "");
    Diag d;
    bool fOk = false;
    if (ps) {
        std::lock_guard<pf::LeanMutex> lk(ps->mx);
        std::string account;
        // The account must be the session's own; the password is checked against
        // the session's database, through its connection.
        // The accounts table is the layer's own: read as its own statement.
        ps->cInternal++;
        fOk = !ps->fClosed && ps->db != nullptr && !u.empty() && u == ps->vcUser &&
              CheckLogin(ps->db, u, p, false, &account, &d, &ps->pHandle->pLogin);
        ps->cInternal--;
    }
    pf::SecureZero(p.data(), p.size());
    if (!fOk)
        Report(pText, ca, MakeError(-1017));
}

// ---- explicit calls ----------------------------------------------------------------------
SQLDA* orart_sqlaldt(sql_context ctx, int maxVars, size_t maxName, size_t maxIndName)
{
    if (maxVars < 0 || maxVars > 65535 || maxName > 32767 || maxIndName > 32767)
        return nullptr;
    size_t n = static_cast<size_t>(maxVars);
    // One block: the record, the arrays, then the name buffers. The arrays every run reads
    // (values, indicators, lengths, types) come first, so a run touches few pages of it.
    size_t cb = sizeof(SQLDA) + n * (sizeof(char*) * 3 + sizeof(int16_t*) + sizeof(int32_t) +
                                     sizeof(int16_t) * 5) +
                n * (maxName + maxIndName) + 16 + alignof(char*);
    auto* base = TakeBlock(cb);
    if (!base)
        return nullptr;
    auto* da = reinterpret_cast<SQLDA*>(base);
    unsigned char* p = base + sizeof(SQLDA);
    auto take = [&](size_t bytes) {
        unsigned char* r = p;
        p += bytes;
        return r;
    };
    da->N = maxVars;
    da->V = reinterpret_cast<char**>(take(n * sizeof(char*)));
    da->I = reinterpret_cast<int16_t**>(take(n * sizeof(int16_t*)));
    da->L = reinterpret_cast<int32_t*>(take(n * sizeof(int32_t)));
    da->T = reinterpret_cast<int16_t*>(take(n * sizeof(int16_t)));
    p = base + (p - base + alignof(char*) - 1) / alignof(char*) * alignof(char*);
    da->S = reinterpret_cast<char**>(take(n * sizeof(char*)));
    da->X = reinterpret_cast<char**>(take(n * sizeof(char*)));
    da->M = reinterpret_cast<int16_t*>(take(n * sizeof(int16_t)));
    da->C = reinterpret_cast<int16_t*>(take(n * sizeof(int16_t)));
    da->Y = reinterpret_cast<int16_t*>(take(n * sizeof(int16_t)));
    da->Z = reinterpret_cast<int16_t*>(take(n * sizeof(int16_t)));
    for (size_t i = 0; i < n; ++i) {
        da->M[i] = static_cast<int16_t>(maxName);
        da->S[i] = maxName ? reinterpret_cast<char*>(take(maxName)) : nullptr;
        da->Y[i] = static_cast<int16_t>(maxIndName);
        da->X[i] = maxIndName ? reinterpret_cast<char*>(take(maxIndName)) : nullptr;
    }
    return da;
}

void orart_sqlclut(sql_context ctx, SQLDA* da)
{
    GiveBlock(da);
}

void orart_sqlglmt(sql_context ctx, char* buf, size_t* bufSize, size_t* msgLen)
{
    if (msgLen)
        *msgLen = 0;
    orart_context* c = TextContextOf(ctx);
    if (!c || !buf || !bufSize || !msgLen)
        return;
    std::lock_guard<std::mutex> lk(c->mx);
    auto it = c->lastError.find(std::this_thread::get_id());
    if (it == c->lastError.end())
        return;
    size_t n = it->second.vcMsg.size();
    if (n > *bufSize)
        n = *bufSize;
    memcpy(buf, it->second.vcMsg.data(), n);
    *msgLen = n;
}

int orart_sqlglst(sql_context ctx, char* buf, size_t* stmLen, size_t* funcCode)
{
    orart_context* c = TextContextOf(ctx);
    if (funcCode)
        *funcCode = 0;
    if (!c || !buf || !stmLen) {
        if (stmLen)
            *stmLen = 0;
        return 1;
    }
    std::lock_guard<std::mutex> lk(c->mx);
    auto it = c->lastStmt.find(std::this_thread::get_id());
    if (it == c->lastStmt.end()) {
        *stmLen = 0;
        return 1;
    }
    size_t n = it->second.size();
    if (n > *stmLen)
        n = *stmLen;
    memcpy(buf, it->second.data(), n);
    *stmLen = n;
    if (funcCode)
        *funcCode = static_cast<size_t>(FunctionCode(it->second));
    return 0;
}

void orart_sqlnult(sql_context ctx, int16_t* typeIn, int16_t* typeOut, int* nullOk)
{
    if (!typeIn)
        return;
    uint16_t t = static_cast<uint16_t>(*typeIn);
    if (nullOk)
        *nullOk = (t & kNullBit) ? 1 : 0;
    if (typeOut)
        *typeOut = static_cast<int16_t>(t & kTypeBits);
}

void orart_sqlpr2(int32_t* length, int* precision, int* scale)
{
    if (!length)
        return;
    uint32_t w = static_cast<uint32_t>(*length);
    if (precision)
        *precision = static_cast<int>((w >> 8) & 0xFF);
    if (scale)
        *scale = static_cast<int>(static_cast<int8_t>(w & 0xFF));
}

void orart_sqlpr2t(sql_context ctx, int32_t* length, int* precision, int* scale)
{
    orart_sqlpr2(length, precision, scale);
}

}  // extern "C"
