// Stand-in for the application server's transaction manager: resources by name,
// global transactions per thread (begin, join, commit, rollback), the XA library's
// service-context calls and the transaction service's calls that the XA drivers make.
// One shared library, linked by the XA drivers and by the program that plays the
// application server, so both see one manager. Switches inject the service's failures;
// counters show what was handed out and given back.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

// ---- the application server's side -------------------------------------------------
// Results of the calls below.
constexpr int XATM_OK = 0;
constexpr int XATM_E_ARGUMENT = -1;    // a null or empty name where one is needed
constexpr int XATM_E_IN_TXN = -2;      // the thread already works in a transaction
constexpr int XATM_E_NO_TXN = -3;      // no such transaction, or the thread is in none
constexpr int XATM_E_MEMORY = -4;
constexpr int XATM_E_RUN_TIME = -5;    // the run time refused (its sqlcode: xatm_last_sqlcode)

// A resource: the XA connection the manager opens under `name` in each transaction
// that asks for it, at connectText (null: the default database) as account. The
// password is kept for the sessions still to be opened and wiped when the resource
// goes; it is never traced.
int xatm_resource_add(const char* name, const char* connectText, const char* account, const char* password);
int xatm_resource_remove(const char* name);

// Begins a global transaction on the calling thread; its id (above 0) or an error.
int64_t xatm_begin(void);
// The calling thread works in the transaction `id` begun elsewhere (another branch).
int xatm_join(int64_t id);
// The calling thread stops working in its transaction without ending it.
int xatm_leave(void);
// Ends the calling thread's transaction for every thread in it: each session it
// opened is committed (rolled back) and released. XATM_OK or XATM_E_RUN_TIME.
// A commit first asks every session whether its COMMIT can start; when one cannot,
// every session is rolled back and the answer is XATM_E_RUN_TIME with that session's
// sqlcode, so a refusal never follows a partial commit. The sessions then commit one
// after another: there is no prepared state that outlives the process, so a process
// that ends during that loop leaves some resources committed and others not.
int xatm_commit(void);
int xatm_rollback(void);
// The calling thread's transaction id, 0 outside one; its name into buf (NUL-
// terminated; XATM_E_ARGUMENT when it does not fit).
int64_t xatm_current(void);
int xatm_current_name(char* buf, size_t cbBuf);
// The last run-time sqlcode a manager call met on this thread.
int32_t xatm_last_sqlcode(void);

// ---- failure switches and counters -------------------------------------------------
constexpr uint32_t XATM_FAIL_NO_ORB = 0x01;      // the ORB call yields no handle
constexpr uint32_t XATM_FAIL_NO_CURRENT = 0x02;  // the Current is not created
constexpr uint32_t XATM_FAIL_NO_NAME = 0x04;     // the Current yields no transaction name
constexpr uint32_t XATM_FAIL_NO_BUFFER = 0x08;   // the allocator yields no buffer
// Switches on (replacing those set); 0 all off.
void xatm_fail(uint32_t fSwitches);
// Exception name and minor code a failing service call puts in its environment.
void xatm_fail_exception(const char* name, int32_t minor);
// Every transaction name the service gives is this text (empty or long names);
// null: the transactions' own names.
void xatm_name_override(const char* name);
// The session of this resource (null: none) cannot start its commit: xatm_commit's first
// pass finds it so, with the sqlcode of a session that is gone (-1012).
void xatm_fail_commit_start(const char* resource);

typedef struct XatmCounters {
    int64_t cCurrentCreated;
    int64_t cCurrentReleased;
    int64_t cBufferAllocated;  // also the names the service hands out
    int64_t cBufferFreed;
    int64_t cSvcCtxCalls;       // xaoSvcCtx calls
    int64_t cbBufferAllocated;  // the sizes asked of the buffers handed out, summed
} XatmCounters;
void xatm_counters(XatmCounters* p);
// Switches off (also the commit-start and OCI switches), counters zero, exception text
// cleared.
void xatm_reset(void);

// ---- the XA library's calls ---------------------------------------------------------
// The service context of the resource `dbname` (null: the one named "") in the calling
// thread's transaction, its session opened on first use; null outside a transaction,
// for an unknown resource, or when the session cannot be opened. It is the run
// time's context of the transaction (an sql_context).
void* xaoSvcCtx(const char* dbname);
// That transaction's environment handle; null in the same cases.
void* xaoEnv(const char* dbname);

// ---- TUXEDO's TX call ------------------------------------------------------------------
// The X/Open records: an XID's data holds the global transaction id (gtrid) and then
// the branch qualifier (bqual).
constexpr int32_t XATM_XID_DATA = 128;
typedef struct XID {
    int32_t formatID;
    int32_t gtrid_length;
    int32_t bqual_length;
    char data[XATM_XID_DATA];
} XID;
typedef struct TXINFO {
    XID xid;
    int32_t when_return;
    int32_t transaction_control;
    int32_t transaction_timeout;
    int32_t transaction_state;
} TXINFO;
static_assert(sizeof(XID) == 140 && sizeof(TXINFO) == 156, "the published layouts");

// What tx_info answers.
constexpr int XATM_TX_IN_TRANSACTION = 1;
constexpr int XATM_TX_OUTSIDE = 0;
// Fills *info with the calling thread's transaction: one gtrid for every branch of a
// transaction, a bqual per branch (the thread that began it and each thread that
// joined). XATM_TX_IN_TRANSACTION, or XATM_TX_OUTSIDE with the record zeroed.
int tx_info(TXINFO* info);
// Switches of tx_info: its result, and the gtrid_length it reports (the data stay
// the transaction's). XATM_TX_NATURAL: as the transaction gives it.
constexpr int32_t XATM_TX_NATURAL = INT32_MIN;
void xatm_tx_switch(int32_t result, int32_t gtridLength);

// ---- OCI: a transaction's XID through the service context ------------------------------
// What a driver reads of OCI to name a global transaction: an error handle, the service
// context's transaction handle and that transaction's XID. The environment is xaoEnv's
// answer, the service context xaoSvcCtx's; the transaction handle and the XID it points
// to are the calling thread's and stay valid until its next OCIAttrGet.
typedef struct OCIError OCIError;
typedef struct OCITrans OCITrans;
constexpr int32_t OCI_SUCCESS = 0;
constexpr int32_t OCI_SUCCESS_WITH_INFO = 1;
constexpr int32_t OCI_ERROR = -1;
constexpr int32_t OCI_INVALID_HANDLE = -2;
constexpr uint32_t OCI_HTYPE_ERROR = 2;
constexpr uint32_t OCI_HTYPE_SVCCTX = 3;
constexpr uint32_t OCI_HTYPE_TRANS = 10;
constexpr uint32_t OCI_ATTR_TRANS = 8;
constexpr uint32_t OCI_ATTR_XID = 27;

// An error handle (type OCI_HTYPE_ERROR) under the environment parent into *hndlpp.
int32_t OCIHandleAlloc(const void* parenth, void** hndlpp, uint32_t type, size_t xtramemSize, void** usrmempp);
// OCI_ATTR_TRANS of a service context (OCITrans* into *attributep), or OCI_ATTR_XID of a
// transaction handle (XID* into *attributep, its size into *sizep). A failure with
// OCI_ERROR leaves a record in errhp when there is one.
int32_t OCIAttrGet(const void* trgthndlp, uint32_t trghndltyp, void* attributep, uint32_t* sizep, uint32_t attrtype,
                   OCIError* errhp);
// Record recordno of an error handle: its code and text (terminated, cut to bufsiz).
int32_t OCIErrorGet(void* hndlp, uint32_t recordno, char* sqlstate, int32_t* errcodep, char* bufp, uint32_t bufsiz,
                    uint32_t type);
int32_t OCIHandleFree(void* hndlp, uint32_t type);

// Switches. The status a call answers; XATM_TX_NATURAL: as the stand-in finds it (a
// status other than OCI_SUCCESS sets nothing, OCI_ERROR leaves a record).
enum XatmOciCall : int { XATM_OCI_HANDLE_ALLOC, XATM_OCI_ATTR_TRANS, XATM_OCI_ATTR_XID, XATM_OCI_CALLS };
void xatm_oci_status(int call, int32_t status);
// The gtrid_length the XID reports; XATM_TX_NATURAL: its own. From 0 up the gtrid is
// that long ("gtrid-<id>" filled with '.'), the branch qualifier behind it.
void xatm_oci_gtrid_length(int32_t gtridLength);
// The next cEnv calls of xaoEnv and cSvcCtx of xaoSvcCtx answer null.
void xatm_xao_null(int32_t cEnv, int32_t cSvcCtx);
typedef struct XatmOciCounters {
    int64_t cCalls;       // every OCI call
    int64_t cErrAlloc;    // error handles handed out
    int64_t cErrFree;     // and freed
    int64_t cErrorGet;    // OCIErrorGet calls
} XatmOciCounters;
void xatm_oci_counters(XatmOciCounters* p);

// ---- the transaction service's calls --------------------------------------------------
// The environment each call fills on failure.
typedef struct FerriganEnv {
    uint32_t uReserved;
    char name[56];   // exception name, NUL-terminated
    int32_t minor;   // minor code
} FerriganEnv;

// ferrigan_sv 60: the ORB handle into *ppOrb (null: none); 0, or -1.
int ferrigan_sv_orb(void** ppOrb);
// ferrigan_trn 11: the calling thread's Current, null on failure.
void* ferrigan_trn_current_create(void* orb, FerriganEnv* env);
// ferrigan_trn 18: the name of the Current's transaction, in a buffer of the server's
// allocator; null on failure (also outside a transaction).
char* ferrigan_trn_get_transaction_name(void* current, FerriganEnv* env);
// ferrigan_trn 12: releases the Current.
int ferrigan_trn_current_release(void* current, FerriganEnv* env);
// ferrigan_rtp 1 and 2: the server's allocator.
void* ferrigan_rtp_alloc(size_t cb);
void ferrigan_rtp_free(void* p);

// ---- the application server's automatic connections ----------------------------------
// A worker thread's record: its run-time context first (an sql_context), pointer-sized.
typedef struct FerriganAutoRecord {
    void* context;
} FerriganAutoRecord;

// ferrigan_auto 9: the calling thread's record, null when the thread has none.
FerriganAutoRecord* ferrigan_auto_thread_record(void);

// The server's side. Connects the calling thread's context (allocated on its first
// connect, with the thread's record) under `server` (the AT name) at connectText (null:
// the default database) as account; the password is only passed on, never kept or
// traced. XATM_OK, XATM_E_ARGUMENT, XATM_E_MEMORY or XATM_E_RUN_TIME (xatm_last_sqlcode).
int xatm_auto_connect(const char* server, const char* connectText, const char* account, const char* password);
// Ends the calling thread's sessions (rolled back) and frees its context and record.
// XATM_OK, or XATM_E_NO_TXN when the thread has no record.
int xatm_auto_end(void);
// Switch of the calling thread: on, ferrigan_auto_thread_record answers null though the
// thread's context stays.
void xatm_auto_hide_record(int on);
// The calls of ferrigan_auto_thread_record since the process began, by every thread.
int64_t xatm_auto_calls(void);

}  // extern "C"
