// The transaction manager's stand-in: resources, global transactions with one run-time
// session per (transaction, resource) reached by every thread in the transaction, the
// XA library's service-context calls and the transaction service's calls, with
// switches for the service's failures and counters of what it handed out.
#include "xatm.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <string>

#include "orart.h"
#include "pf.h"

namespace {

// Owned by g_res: replacing or erasing an entry destroys the old one, and its password is wiped
// while the string still holds it.
struct Resource {
    std::string vcConnect;
    bool fDefaultDb = true;   // no connect text: the default database
    std::string vcAccount;
    std::string vcPassword;
    ~Resource() { pf::SecureZero(vcPassword.data(), vcPassword.size()); }
};

// A global transaction: its name, the run-time context its sessions live in, and
// the resources whose sessions are open (by their upper-case names).
struct Txn {
    // Stays 0 until xatm_begin assigns it; xatm_current answers 0 for "no transaction", so real
    // ids start at 1.
    int64_t id = 0;
    std::string vcName;
    // Guards sessions, and keeps connecting apart from ending: SvcCtxOf connects under it and
    // EndTxn sets fEnded under it, so no session is added while the set is being committed.
    std::mutex mx;
    sql_context ctx = nullptr;
    std::set<std::string> sessions;
    // Set by EndTxn and never cleared. Other threads may still hold the transaction in t_txn, and
    // this flag is how they learn that it is over.
    std::atomic<bool> fEnded{false};
    // The old value becomes the thread's branch number. Leaving does not lower it, so a thread
    // that leaves and joins again gets a new branch.
    std::atomic<int32_t> cBranches{0};   // threads that began or joined it
};

// A Current: the transaction of the thread that made it, at that moment.
struct Current {
    // May be null. The reference keeps the Txn, and so its name, readable after the transaction
    // has ended.
    std::shared_ptr<Txn> txn;
};

// Lock order: EndTxn holds a Txn's mx when Retire takes this one, so never lock a Txn's mx while
// holding g_mx.
std::mutex g_mx;  // resources and transactions
std::map<std::string, std::unique_ptr<Resource>> g_res;
std::map<int64_t, std::shared_ptr<Txn>> g_txns;
// Under g_mx. xatm_reset leaves it alone, so an id is not used twice; t_lastSvc relies on that.
int64_t g_idNext = 1;

// May still point to a transaction that another thread ended; read it through ThreadTxn or
// ThreadTxnRaw unless that case is wanted.
thread_local std::shared_ptr<Txn> t_txn;
thread_local int32_t t_branch = 0;   // this thread's branch of t_txn
// Successful calls here do not clear it, so it tells something only right after a failure.
thread_local int32_t t_sqlcode = 0;

// A mask of XATM_FAIL_ bits that stays in force until it is replaced, unlike the null counts
// below, which run out.
std::atomic<uint32_t> g_fFail{0};
std::mutex g_mxSwitch;  // exception text, name override and the commit-start switch
std::string g_vcException = "CORBA::INTERNAL";
int32_t g_iMinor = 0;
bool g_fOverride = false;
std::string g_vcOverride;
bool g_fNoCommitStart = false;
std::string g_vcNoCommitStart;  // its upper-case resource name

// XATM_TX_NATURAL means no override: tx_info then reports what it worked out itself.
std::atomic<int32_t> g_txResult{XATM_TX_NATURAL}, g_txGtridLength{XATM_TX_NATURAL};

std::atomic<int64_t> g_cCurCreated{0}, g_cCurReleased{0}, g_cBufAlloc{0}, g_cBufFreed{0}, g_cSvcCtx{0};
// Sums the sizes asked for, so a request for 0 bytes adds 0 although one byte is allocated.
std::atomic<int64_t> g_cbBufAlloc{0};

// OCI switches and counters.
std::atomic<int32_t> g_ociStatus[XATM_OCI_CALLS] = {XATM_TX_NATURAL, XATM_TX_NATURAL, XATM_TX_NATURAL};
std::atomic<int32_t> g_ociGtridLength{XATM_TX_NATURAL};
// Calls still to answer null. With 2, the next two calls fail and the third works normally.
std::atomic<int32_t> g_cEnvNull{0}, g_cSvcCtxNull{0};
std::atomic<int64_t> g_cOciCalls{0}, g_cOciErrAlloc{0}, g_cOciErrFree{0}, g_cOciErrorGet{0};

// Takes one from a count of calls still to fail; true when there was one.
bool TakeOne(std::atomic<int32_t>* pCount)
{
    int32_t n = pCount->load();
    // A failed exchange reloads n, so the loop ends either with one taken or with nothing left. If
    // two threads race for a count of 1, one swaps it to 0 and gets true; the other sees 0 and
    // gets false.
    while (n > 0 && !pCount->compare_exchange_weak(n, n - 1)) {
    }
    return n > 0;
}

// The ORB handle: one per process, never released.
char g_orb;

// Resources and sessions are stored under this form, so every lookup must go through it: "orders"
// and "Orders" both become "ORDERS". Only ASCII letters change, whatever the locale, and null
// becomes the empty name.
std::string Key(const char* name)
{
    std::string k = name != nullptr ? name : "";
    for (char& c : k)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return k;
}

// A thread whose transaction was ended elsewhere gets null here although t_txn is still set; that
// lets it begin or join another one without leaving first.
std::shared_ptr<Txn> ThreadTxn()
{
    const std::shared_ptr<Txn>& t = t_txn;
    return t && !t->fEnded.load() ? t : nullptr;
}

// The same without a reference of its own: the thread's own reference keeps the
// transaction while the calling thread uses it.
Txn* ThreadTxnRaw()
{
    // The pointer holds only until this thread resets or replaces t_txn; do not store it.
    Txn* t = t_txn.get();
    return t != nullptr && !t->fEnded.load() ? t : nullptr;
}

// The run time asks this for the calling thread's transaction context, before
// every statement.
sql_context ThreadTxnContext()
{
    Txn* t = ThreadTxnRaw();
    return t != nullptr ? t->ctx : nullptr;
}

// Bumped whenever a resource is added or removed.
std::atomic<uint64_t> g_resGen{0};

// The service context is asked for before every statement: the last resource name
// whose session is open in this thread's transaction answers without a lookup.
struct LastSvc {
    // 0 matches no transaction, so a fresh entry cannot hit.
    int64_t idTxn = 0;
    // The value of g_resGen at the lookup; adding or removing any resource makes the entry stale.
    uint64_t gen = 0;
    // The name as the caller spelled it, not its upper-case form: another spelling misses and
    // takes the full lookup.
    char name[64] = {};
};
// One entry per thread: a thread that alternates between two resources misses each time, which
// costs locks but gives the same answer.
thread_local LastSvc t_lastSvc;

// An ended transaction's context is kept a while before it is freed, so that the next
// transactions' contexts never take its address: a driver tells transactions apart by
// their service context. Never destroyed: freed contexts outlive the statics.
constexpr size_t kRetiredKept = 256;
// Use only under g_mx.
std::deque<sql_context>& Retired()
{
    static auto* p = new std::deque<sql_context>;
    return *p;
}

void Retire(sql_context ctx)
{
    sql_context old = nullptr;
    {
        std::lock_guard<std::mutex> lk(g_mx);
        Retired().push_back(ctx);
        // The 257th context makes the queue one too long, and the oldest leaves it.
        if (Retired().size() <= kRetiredKept) return;
        old = Retired().front();
        Retired().pop_front();
    }
    struct sqlca ca;
    // Freed after g_mx is released, so the run-time call does not hold up other threads' lookups.
    orart_context_free(&ca, &old);
}

void Fail(FerriganEnv* env)
{
    if (env == nullptr) return;
    std::lock_guard<std::mutex> lk(g_mxSwitch);
    std::snprintf(env->name, sizeof env->name, "%s", g_vcException.c_str());
    env->minor = g_iMinor;
}

// The sqlcode of a session that is gone, given by the commit-start switch.
constexpr int32_t kSessionGone = -1012;

// Whether every session of t can start its COMMIT; else that session's sqlcode is the
// thread's. Under t->mx.
bool AllCanCommit(const Txn& t)
{
    bool fNoStart;
    std::string noStart;
    {
        // The switch is copied, so that g_mxSwitch is not held across the run-time calls below.
        std::lock_guard<std::mutex> lk(g_mxSwitch);
        fNoStart = g_fNoCommitStart;
        noStart = g_vcNoCommitStart;
    }
    for (const std::string& name : t.sessions) {
        struct sqlca ca;
        orart_commit_ready(t.ctx, &ca, name.c_str());
        // Set after the real check, so the switch wins even over a session that is ready.
        if (fNoStart && name == noStart) ca.sqlcode = kSessionGone;
        if (ca.sqlcode < 0) {
            t_sqlcode = ca.sqlcode;
            return false;
        }
    }
    return true;
}

// Ends the transaction for all its threads, whichever of them calls. Sessions are first asked
// whether they can commit, then each is committed or rolled back. A failing session does not stop
// the loop: the rest are still ended, and the first failure is the one reported.
int EndTxn(bool fCommit)
{
    std::shared_ptr<Txn> t = ThreadTxn();
    if (!t) return XATM_E_NO_TXN;
    int rc = XATM_OK;
    {
        std::lock_guard<std::mutex> lk(t->mx);
        // Set before the sessions are walked: a thread waiting for mx in SvcCtxOf then finds the
        // transaction ended and opens nothing.
        t->fEnded = true;
        // Nothing is committed unless every session can start its commit.
        if (fCommit && !AllCanCommit(*t)) {
            // One session that cannot start turns the whole commit into a rollback. As rc is no
            // longer XATM_OK, a later rollback failure cannot replace the sqlcode AllCanCommit
            // stored.
            fCommit = false;
            rc = XATM_E_RUN_TIME;
        }
        for (const std::string& name : t->sessions) {
            struct sqlca ca;
            if (fCommit)
                orart_commit(t->ctx, &ca, name.c_str(), 1);
            else
                orart_rollback(t->ctx, &ca, name.c_str(), 1);
            if (ca.sqlcode < 0 && rc == XATM_OK) {
                t_sqlcode = ca.sqlcode;
                rc = XATM_E_RUN_TIME;
            }
        }
        t->sessions.clear();
        Retire(t->ctx);
    }
    {
        std::lock_guard<std::mutex> lk(g_mx);
        // From here xatm_join cannot find the id. The Txn itself lives until the last thread or
        // Current lets go of it.
        g_txns.erase(t->id);
    }
    // Only the caller's reference can be dropped here; other threads keep theirs and go by fEnded.
    t_txn.reset();
    return rc;
}

// Runs when the program or library is loaded, so the run time can ask for a thread's context
// before any call is made here.
__attribute__((constructor)) void Attach()
{
    orart_set_thread_transaction(ThreadTxnContext);
}

// Takes the hook back at unload, so the run time is not left with a pointer to code that is gone.
__attribute__((destructor)) void Detach()
{
    orart_set_thread_transaction(nullptr);
}

}  // namespace

// The automatic connections' calls (xatm_auto.cpp) report their run-time failures here too.
void XatmNoteSqlcode(int32_t sqlcode)
{
    t_sqlcode = sqlcode;
}

extern "C" {

// An existing name is replaced, and sessions already open under it stay open. A null connectText
// selects the default database, while an empty one is passed on as an empty text.
int xatm_resource_add(const char* name, const char* connectText, const char* account, const char* password)
{
    if (name == nullptr || account == nullptr || account[0] == '\0') return XATM_E_ARGUMENT;
    auto r = std::unique_ptr<Resource>(new (std::nothrow) Resource);
    if (!r) return XATM_E_MEMORY;
    // The strings and the map may throw; no exception may leave through the C interface.
    try {
        r->fDefaultDb = connectText == nullptr;
        r->vcConnect = connectText != nullptr ? connectText : "";
        r->vcAccount = account;
        r->vcPassword = password != nullptr ? password : "";
        std::lock_guard<std::mutex> lk(g_mx);
        g_res[Key(name)] = std::move(r);
        // Raised under g_mx together with the map change, so remembered lookups are checked again.
        ++g_resGen;
    } catch (...) {
        return XATM_E_MEMORY;
    }
    return XATM_OK;
}

// Open sessions are not closed and still end with their transaction, but SvcCtxOf answers null for
// the name from now on.
int xatm_resource_remove(const char* name)
{
    std::lock_guard<std::mutex> lk(g_mx);
    ++g_resGen;
    return g_res.erase(Key(name)) != 0 ? XATM_OK : XATM_E_ARGUMENT;
}

int64_t xatm_begin(void)
{
    if (ThreadTxn()) return XATM_E_IN_TXN;
    std::shared_ptr<Txn> t;
    try {
        t = std::make_shared<Txn>();
    } catch (...) {
        return XATM_E_MEMORY;
    }
    struct sqlca ca;
    orart_context_allocate(&ca, &t->ctx);
    if (ca.sqlcode < 0) {
        t_sqlcode = ca.sqlcode;
        return XATM_E_RUN_TIME;
    }
    orart_context_service(t->ctx);
    {
        std::lock_guard<std::mutex> lk(g_mx);
        t->id = g_idNext++;
        char name[64];
        // Id 7 gives "FRG-GTX:00000007:branch-root".
        std::snprintf(name, sizeof name, "FRG-GTX:%08lld:branch-root", static_cast<long long>(t->id));
        t->vcName = name;
        // Entered once id, name and context are set, so a joining thread never sees a half-made
        // transaction.
        g_txns[t->id] = t;
    }
    t_txn = t;
    t_branch = t->cBranches++;
    return t->id;
}

int xatm_join(int64_t id)
{
    if (ThreadTxn()) return XATM_E_IN_TXN;
    std::lock_guard<std::mutex> lk(g_mx);
    auto it = g_txns.find(id);
    // EndTxn marks a transaction before it erases it, so an entry found here may already be over.
    if (it == g_txns.end() || it->second->fEnded.load()) return XATM_E_NO_TXN;
    t_txn = it->second;
    t_branch = it->second->cBranches++;
    return XATM_OK;
}

int xatm_leave(void)
{
    // Looks at t_txn itself, so a thread can also leave a transaction that another thread has
    // ended. Leaving ends nothing: a live transaction stays in g_txns and can be joined again by
    // its id.
    if (!t_txn) return XATM_E_NO_TXN;
    t_txn.reset();
    return XATM_OK;
}

int xatm_commit(void) { return EndTxn(true); }
int xatm_rollback(void) { return EndTxn(false); }

int64_t xatm_current(void)
{
    std::shared_ptr<Txn> t = ThreadTxn();
    return t ? t->id : 0;
}

int xatm_current_name(char* buf, size_t cbBuf)
{
    std::shared_ptr<Txn> t = ThreadTxn();
    if (!t) return XATM_E_NO_TXN;
    // Room for the terminator is required: a name of 28 characters needs 29 bytes.
    if (buf == nullptr || cbBuf <= t->vcName.size()) return XATM_E_ARGUMENT;
    std::memcpy(buf, t->vcName.c_str(), t->vcName.size() + 1);
    return XATM_OK;
}

int32_t xatm_last_sqlcode(void) { return t_sqlcode; }

void xatm_fail(uint32_t fSwitches) { g_fFail = fSwitches; }

void xatm_fail_exception(const char* name, int32_t minor)
{
    std::lock_guard<std::mutex> lk(g_mxSwitch);
    g_vcException = name != nullptr ? name : "";
    g_iMinor = minor;
}

void xatm_name_override(const char* name)
{
    std::lock_guard<std::mutex> lk(g_mxSwitch);
    // Kept apart from the text because an empty name is a valid override; only null switches it
    // off.
    g_fOverride = name != nullptr;
    g_vcOverride = name != nullptr ? name : "";
}

void xatm_fail_commit_start(const char* resource)
{
    std::lock_guard<std::mutex> lk(g_mxSwitch);
    g_fNoCommitStart = resource != nullptr;
    g_vcNoCommitStart = Key(resource);
}

// Each counter is read on its own, so figures taken while other threads work may not match one
// another.
void xatm_counters(XatmCounters* p)
{
    if (p == nullptr) return;
    p->cCurrentCreated = g_cCurCreated;
    p->cCurrentReleased = g_cCurReleased;
    p->cBufferAllocated = g_cBufAlloc;
    p->cBufferFreed = g_cBufFreed;
    p->cSvcCtxCalls = g_cSvcCtx;
    p->cbBufferAllocated = g_cbBufAlloc;
}

// Restores switches and counters only: resources, running transactions, the next id and the
// threads' last sqlcodes stay.
void xatm_reset(void)
{
    g_fFail = 0;
    xatm_fail_exception("CORBA::INTERNAL", 0);
    xatm_name_override(nullptr);
    xatm_fail_commit_start(nullptr);
    xatm_tx_switch(XATM_TX_NATURAL, XATM_TX_NATURAL);
    for (auto& st : g_ociStatus) st = XATM_TX_NATURAL;
    g_ociGtridLength = XATM_TX_NATURAL;
    g_cEnvNull = g_cSvcCtxNull = 0;
    g_cOciCalls = g_cOciErrAlloc = g_cOciErrFree = g_cOciErrorGet = 0;
    g_cCurCreated = g_cCurReleased = g_cBufAlloc = g_cBufFreed = g_cSvcCtx = g_cbBufAlloc = 0;
}

namespace {

// fCount: a call of xaoSvcCtx, which the counter counts.
void* SvcCtxOf(const char* dbname, bool fCount)
{
    if (fCount) ++g_cSvcCtx;
    const char* vcName = dbname != nullptr ? dbname : "";
    // The lock-free way: same live transaction, no resource change since, and the same spelling.
    // The session is then known to be open, as only names with an open session are remembered.
    if (const Txn* tLast = ThreadTxnRaw(); tLast != nullptr && t_lastSvc.idTxn == tLast->id &&
                                            t_lastSvc.gen == g_resGen.load() &&
                                            std::strcmp(t_lastSvc.name, vcName) == 0)
        return tLast->ctx;
    std::shared_ptr<Txn> t = ThreadTxn();
    if (!t) return nullptr;
    const std::string key = Key(dbname);
    // Read before the resource is checked: if one changes meanwhile, the remembered generation is
    // already old and the next call looks again.
    const uint64_t gen = g_resGen.load();
    {
        std::lock_guard<std::mutex> lk(g_mx);
        if (g_res.count(key) == 0) return nullptr;
    }
    auto remember = [&] {
        // Names of 64 bytes or more are not remembered; shorter ones fit the strcpy below with
        // their terminator.
        if (std::strlen(vcName) >= sizeof t_lastSvc.name) return;
        t_lastSvc.idTxn = t->id;
        t_lastSvc.gen = gen;
        std::strcpy(t_lastSvc.name, vcName);
    };
    {
        // A session already open costs no copy of the resource's account.
        std::lock_guard<std::mutex> lk(t->mx);
        // The transaction may have ended between ThreadTxn and this lock.
        if (t->fEnded.load()) return nullptr;
        if (t->sessions.count(key) != 0) {
            remember();
            return t->ctx;
        }
    }
    // The account is copied under g_mx so that the connect, which may be slow, runs without that
    // lock.
    std::string connect, account, password;
    bool fDefaultDb;
    {
        std::lock_guard<std::mutex> lk(g_mx);
        auto it = g_res.find(key);
        // Checked again, as the resource may have been removed since the first look.
        if (it == g_res.end()) return nullptr;
        connect = it->second->vcConnect;
        fDefaultDb = it->second->fDefaultDb;
        account = it->second->vcAccount;
        password = it->second->vcPassword;
    }
    std::lock_guard<std::mutex> lk(t->mx);
    // mx was free during the copy. If another thread opened the session meanwhile, its context is
    // returned without a second connect.
    void* pResult = t->ctx;
    if (t->fEnded.load()) {
        pResult = nullptr;
    } else if (t->sessions.count(key) == 0) {
        struct sqlca ca;
        // The session is named by the upper-case key, the same name AllCanCommit and EndTxn pass
        // later. Holding mx keeps two threads from opening it twice.
        orart_connect(t->ctx, &ca, account.c_str(), password.c_str(), key.c_str(),
                      fDefaultDb ? nullptr : connect.c_str());
        if (ca.sqlcode < 0) {
            t_sqlcode = ca.sqlcode;
            pResult = nullptr;
        } else {
            t->sessions.insert(key);
            remember();
        }
    }
    // Reached on success and on failure; the return for a removed resource comes before the copy
    // is filled.
    pf::SecureZero(password.data(), password.size());
    return pResult;
}

}  // namespace

void* xaoSvcCtx(const char* dbname)
{
    // A forced null returns before SvcCtxOf and so is missing from cSvcCtxCalls.
    if (TakeOne(&g_cSvcCtxNull)) return nullptr;
    return SvcCtxOf(dbname, true);
}

int tx_info(TXINFO* info)
{
    if (info == nullptr) return -1;
    std::memset(info, 0, sizeof *info);
    std::shared_ptr<Txn> t = ThreadTxn();
    int rc = XATM_TX_OUTSIDE;
    if (t) {
        char gtrid[XATM_XID_DATA / 2];
        char bqual[XATM_XID_DATA / 2];
        // Id 10 gives "TUX-GTRID:000000000000000a", 26 characters; branch 3 gives "BQ:0003".
        const int cbG = std::snprintf(gtrid, sizeof gtrid, "TUX-GTRID:%016llx", static_cast<unsigned long long>(t->id));
        const int cbB = std::snprintf(bqual, sizeof bqual, "BQ:%04d", t_branch);
        info->xid.formatID = 0x54555845;
        info->xid.gtrid_length = cbG;
        info->xid.bqual_length = cbB;
        std::memcpy(info->xid.data, gtrid, static_cast<size_t>(cbG));
        // The branch part follows the global part directly; readers find it through gtrid_length.
        std::memcpy(info->xid.data + cbG, bqual, static_cast<size_t>(cbB));
        info->transaction_state = 0;
        rc = XATM_TX_IN_TRANSACTION;
    }
    // The switches apply last and also outside a transaction. This one changes the stated length
    // only, not the data.
    if (const int32_t n = g_txGtridLength.load(); n != XATM_TX_NATURAL) info->xid.gtrid_length = n;
    if (const int32_t r = g_txResult.load(); r != XATM_TX_NATURAL) rc = r;
    return rc;
}

void xatm_tx_switch(int32_t result, int32_t gtridLength)
{
    g_txResult = result;
    g_txGtridLength = gtridLength;
}

void* xaoEnv(const char* dbname)
{
    if (TakeOne(&g_cEnvNull)) return nullptr;
    std::shared_ptr<Txn> t = ThreadTxn();
    if (!t) return nullptr;
    // Opens the session if need be, without counting a service-context call.
    if (SvcCtxOf(dbname, false) == nullptr) return nullptr;
    // Just an address to serve as a handle: it adds no reference and must not be used after the
    // transaction is gone.
    return t.get();
}

int ferrigan_sv_orb(void** ppOrb)
{
    if (ppOrb == nullptr) return -1;
    if ((g_fFail.load() & XATM_FAIL_NO_ORB) != 0) {
        *ppOrb = nullptr;
        return -1;
    }
    *ppOrb = &g_orb;
    return 0;
}

void* ferrigan_trn_current_create(void* orb, FerriganEnv* env)
{
    if (orb != &g_orb || (g_fFail.load() & XATM_FAIL_NO_CURRENT) != 0) {
        Fail(env);
        return nullptr;
    }
    auto* c = new (std::nothrow) Current;
    if (c == nullptr) {
        Fail(env);
        return nullptr;
    }
    // Null outside a transaction: creation still succeeds, and asking for the name fails later
    // unless an override is set.
    c->txn = ThreadTxn();
    ++g_cCurCreated;
    return c;
}

char* ferrigan_trn_get_transaction_name(void* current, FerriganEnv* env)
{
    auto* c = static_cast<Current*>(current);
    std::string name;
    bool fName = false;
    {
        std::lock_guard<std::mutex> lk(g_mxSwitch);
        if (c != nullptr && (g_fFail.load() & XATM_FAIL_NO_NAME) == 0) {
            if (g_fOverride) {
                name = g_vcOverride;
                fName = true;
            } else if (c->txn) {
                name = c->txn->vcName;
                fName = true;
            }
        }
    }
    // Fail locks g_mxSwitch, which is not recursive, so it may be called only after the block
    // above has released it.
    if (!fName) {
        Fail(env);
        return nullptr;
    }
    // The caller owns the text and returns it with ferrigan_rtp_free, which keeps the buffer
    // counters in step.
    auto* p = static_cast<char*>(ferrigan_rtp_alloc(name.size() + 1));
    if (p == nullptr) {
        Fail(env);
        return nullptr;
    }
    std::memcpy(p, name.c_str(), name.size() + 1);
    return p;
}

int ferrigan_trn_current_release(void* current, FerriganEnv* env)
{
    (void)env;
    if (current == nullptr) return -1;
    delete static_cast<Current*>(current);
    ++g_cCurReleased;
    return 0;
}

void* ferrigan_rtp_alloc(size_t cb)
{
    if ((g_fFail.load() & XATM_FAIL_NO_BUFFER) != 0) return nullptr;
    // malloc(0) may answer null, which would look like a lack of memory.
    void* p = std::malloc(cb != 0 ? cb : 1);
    if (p != nullptr) {
        ++g_cBufAlloc;
        g_cbBufAlloc += static_cast<int64_t>(cb);
    }
    return p;
}

void ferrigan_rtp_free(void* p)
{
    if (p == nullptr) return;
    std::free(p);
    ++g_cBufFreed;
}

}  // extern "C"

// ---- OCI ------------------------------------------------------------------------------

struct OCIError {
    // Must equal kErrMagic before the handle is used as an error handle.
    uint32_t uMagic;
    int32_t errcode;  // 0: no record
    char text[128];
};

struct OCITrans {
    // Rewritten by each successful OCI_ATTR_TRANS read on this thread, so a pointer handed out
    // earlier shows the newer id.
    XID xid;
};

namespace {

constexpr uint32_t kErrMagic = 0x4F434945;
// The transaction handle of the calling thread's transaction, as its last read left it.
thread_local OCITrans t_trans;

int32_t Switched(XatmOciCall call, int32_t natural)
{
    const int32_t st = g_ociStatus[call].load();
    return st == XATM_TX_NATURAL ? natural : st;
}

int32_t Fail(OCIError* errhp, int32_t status, int32_t errcode, const char* text)
{
    // Only OCI_ERROR leaves a record; with any other status the handle keeps its earlier one.
    if (status == OCI_ERROR && errhp != nullptr && errhp->uMagic == kErrMagic) {
        errhp->errcode = errcode;
        std::snprintf(errhp->text, sizeof errhp->text, "XATM-%05d: %s", errcode, text);
    }
    return status;
}

// The XID of the calling thread's branch: one gtrid per transaction, a bqual per branch.
void MakeXid(const Txn& t, XID* x)
{
    // Clears what a longer id left behind, as t_trans is used again and again.
    std::memset(x, 0, sizeof *x);
    char gtrid[XATM_XID_DATA];
    int32_t cbG = std::snprintf(gtrid, sizeof gtrid, "gtrid-%lld", static_cast<long long>(t.id));
    char bqual[16];
    const int32_t cbB = std::snprintf(bqual, sizeof bqual, "BQ:%04d", t_branch);
    const int32_t n = g_ociGtridLength.load();
    if (n != XATM_TX_NATURAL && n >= 0) {
        // Room for the branch part is kept free. For id 7, "gtrid-7" has 7 characters: a length of
        // 10 adds three dots, a length of 3 leaves "gtr".
        const int32_t cbFill = std::min<int32_t>(n, XATM_XID_DATA - cbB);
        if (cbFill > cbG) std::memset(gtrid + cbG, '.', static_cast<size_t>(cbFill - cbG));
        cbG = cbFill;
    }
    x->formatID = 0x4F434958;
    std::memcpy(x->data, gtrid, static_cast<size_t>(std::min<int32_t>(cbG, XATM_XID_DATA)));
    std::memcpy(x->data + cbG, bqual, static_cast<size_t>(cbB));
    // The length asked for is reported as it is, even when it is negative or more than was stored.
    x->gtrid_length = n != XATM_TX_NATURAL ? n : cbG;
    x->bqual_length = cbB;
}

}  // namespace

int32_t OCIHandleAlloc(const void* parenth, void** hndlpp, uint32_t type, size_t, void**)
{
    ++g_cOciCalls;
    if (hndlpp == nullptr) return OCI_INVALID_HANDLE;
    *hndlpp = nullptr;
    if (parenth == nullptr || type != OCI_HTYPE_ERROR) return OCI_INVALID_HANDLE;
    // Arguments are checked first, so a switched status shows up only on calls that would
    // otherwise be valid.
    const int32_t st = Switched(XATM_OCI_HANDLE_ALLOC, OCI_SUCCESS);
    if (st != OCI_SUCCESS) return st;
    auto* h = new (std::nothrow) OCIError{kErrMagic, 0, {}};
    if (h == nullptr) return OCI_ERROR;
    ++g_cOciErrAlloc;
    *hndlpp = h;
    return OCI_SUCCESS;
}

int32_t OCIAttrGet(const void* trgthndlp, uint32_t trghndltyp, void* attributep, uint32_t* sizep, uint32_t attrtype,
                   OCIError* errhp)
{
    ++g_cOciCalls;
    if (trgthndlp == nullptr || attributep == nullptr) return OCI_INVALID_HANDLE;
    if (trghndltyp == OCI_HTYPE_SVCCTX && attrtype == OCI_ATTR_TRANS) {
        const Txn* t = ThreadTxnRaw();
        int32_t st = Switched(XATM_OCI_ATTR_TRANS, OCI_SUCCESS);
        // The context must belong to the calling thread's own live transaction. A null t always
        // ends up as an error here, so MakeXid below gets a real one.
        if (st == OCI_SUCCESS && (t == nullptr || t->ctx != trgthndlp)) st = OCI_ERROR;
        if (st != OCI_SUCCESS) return Fail(errhp, st, 24756, "no transaction for the service context");
        MakeXid(*t, &t_trans.xid);
        *static_cast<OCITrans**>(attributep) = &t_trans;
        return OCI_SUCCESS;
    }
    if (trghndltyp == OCI_HTYPE_TRANS && attrtype == OCI_ATTR_XID) {
        int32_t st = Switched(XATM_OCI_ATTR_XID, OCI_SUCCESS);
        // t_trans is thread-local, so a transaction handle obtained on another thread is refused.
        if (st == OCI_SUCCESS && trgthndlp != &t_trans) st = OCI_ERROR;
        if (st != OCI_SUCCESS) return Fail(errhp, st, 24757, "no transaction id");
        *static_cast<XID**>(attributep) = &t_trans.xid;
        if (sizep != nullptr) *sizep = sizeof(XID);
        return OCI_SUCCESS;
    }
    return Fail(errhp, OCI_ERROR, 24315, "attribute not served by the stand-in");
}

int32_t OCIErrorGet(void* hndlp, uint32_t recordno, char*, int32_t* errcodep, char* bufp, uint32_t bufsiz,
                    uint32_t type)
{
    ++g_cOciCalls;
    ++g_cOciErrorGet;
    auto* h = static_cast<OCIError*>(hndlp);
    if (h == nullptr || h->uMagic != kErrMagic || type != OCI_HTYPE_ERROR) return OCI_INVALID_HANDLE;
    // A handle holds one record, and reading it does not clear it.
    if (recordno != 1 || h->errcode == 0) return 100;  // no such record
    if (errcodep != nullptr) *errcodep = h->errcode;
    if (bufp != nullptr && bufsiz > 0) std::snprintf(bufp, bufsiz, "%s", h->text);
    return OCI_SUCCESS;
}

int32_t OCIHandleFree(void* hndlp, uint32_t type)
{
    ++g_cOciCalls;
    auto* h = static_cast<OCIError*>(hndlp);
    if (h == nullptr || type != OCI_HTYPE_ERROR || h->uMagic != kErrMagic) return OCI_INVALID_HANDLE;
    h->uMagic = 0;
    delete h;
    ++g_cOciErrFree;
    return OCI_SUCCESS;
}

void xatm_oci_status(int call, int32_t status)
{
    // A call number outside the table is ignored.
    if (call >= 0 && call < XATM_OCI_CALLS) g_ociStatus[call] = status;
}

void xatm_oci_gtrid_length(int32_t gtridLength) { g_ociGtridLength = gtridLength; }

void xatm_xao_null(int32_t cEnv, int32_t cSvcCtx)
{
    // Replaces what was left of the earlier counts; 0 stops the forced nulls.
    g_cEnvNull = cEnv;
    g_cSvcCtxNull = cSvcCtx;
}

void xatm_oci_counters(XatmOciCounters* p)
{
    if (p == nullptr) return;
    p->cCalls = g_cOciCalls;
    p->cErrAlloc = g_cOciErrAlloc;
    p->cErrFree = g_cOciErrFree;
    p->cErrorGet = g_cOciErrorGet;
}
