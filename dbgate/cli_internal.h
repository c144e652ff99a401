// Internals of the database library: the global lock and the call frame that every
// forwarding export follows.
#pragma once

#include <atomic>
#include <cstdint>

#include "dbgate/clirec.h"
#include "clidiag.h"
#include "clilog.h"
#include "pf.h"

namespace cli {

// The process-wide lock around connection allocation and release, the entry, driver
// binding and SetConnInfo of a connect and what a connect or disconnect publishes
// (names, login, slot), ChkConnInfo and the driver's Error slot. Never held across the
// driver's Connect or Disconnect: those reach the database, and a connect that waits
// for one must hold up no other (they run inside the connection's own lock only).
pf::CriticalSection* GlobalLock();

// ---- live handles (livehand.cpp) ------------------------------------------------------
// A handle is the address of its record. The library reads a record only after finding
// the address among the live handles of its kind: a released, foreign or made-up address
// answers -2 and nothing is read or written. An environment is looked up under the
// global lock, which its release takes; a connection or statement is entered, that is
// found with its connection's lock held, which every release of it takes, so no free can
// come between the check and the use.
//
// Lock order: a connection's lock before the global lock, never the other way round, so
// a thread waiting for a busy connection holds nothing that other connections need. A
// driver's own table lock (the Oracle driver's) comes after both and is held for table
// work only.

// The lock of a connection and its statements. Never freed: a freed connection's lock
// waits for the next connection, so a thread that found it through a stale handle can
// still enter it and see that the handle is gone.
struct ConnLockRec {
    pf::CriticalSection cs;
    std::atomic<uint64_t> gen{0};   // moves on when a handle it guards stops being live
    ConnLockRec* pNextFree = nullptr;
};

enum LiveKind : int { LIVE_ENV = 0, LIVE_DBC = 1, LIVE_STMT = 2 };

// A handle becomes live, guarded by owner (null for an environment); false when there is
// no memory to note it. A connection's and its statements' owner is the connection's
// lock, which the caller holds.
bool AddLive(LiveKind kind, const void* h, ConnLockRec* owner);
// The handle is live no more; called before its record is freed, inside its owner.
void DropLive(LiveKind kind, const void* h);
// Every statement of the connection whose lock is owner (a disconnect frees them all).
void DropLiveStmts(ConnLockRec* owner);
// Under the global lock, which every release of these takes.
bool IsLiveEnv(const void* h);
bool IsLiveDbc(const void* h);

// The connection's lock entered for a handle found live, left when this ends.
struct ConnEntry {
    ConnEntry() = default;
    ConnEntry(const ConnEntry&) = delete;
    ConnEntry& operator=(const ConnEntry&) = delete;
    ~ConnEntry()
    {
        if (pRec != nullptr) pf::LeaveCriticalSection(&pRec->cs);
    }
    ConnLockRec* pRec = nullptr;
};

// The record of a live statement or connection with its connection's lock entered;
// null (no lock held) when h is not one.
CLIStmt* EnterStmt(SQLHSTMT h, ConnEntry* e);
CLIDbc* EnterDbc(SQLHDBC h, ConnEntry* e);

// After a failed disconnect: the statements the driver still lists in the connection's
// statement table (a driver takes a record out of it before freeing it; one may fail
// after freeing some) are live again, guarded by rec.
void KeepListedStmts(CLIDbc* dbc, ConnLockRec* rec);

// A connection's lock record, from the ones freed connections left or new; under the
// global lock. Null when no memory.
ConnLockRec* NewConnLock();
void FreeConnLock(ConnLockRec* p);

inline ConnLockRec* LockRecOf(CLIDbc* dbc) { return static_cast<ConnLockRec*>(dbc->pLock); }
inline pf::CriticalSection* ConnLock(CLIDbc* dbc) { return &LockRecOf(dbc)->cs; }

// Steps 4 to 7 of the call frame, inside the connection's lock the caller entered with
// the handle: a null slot raises "Function is not implemented." on the handle; otherwise
// the pending SQLSTATE is emptied and the slot called.
template <class Slot, class... Args>
SQLRETURN CallDriver(void* handle, CLIDbc* dbc, Slot CLIFunc::*slot, Args... args)
{
    CLIFunc* fn = dbc != nullptr ? dbc->pCliFunc : nullptr;
    if (fn == nullptr || fn->*slot == nullptr) {
        CLISetErrorMsg(handle, ERR_NOT_IMPLEMENTED, nullptr);
        return SQL_ERROR;
    }
    CLIClearError(handle);
    return (fn->*slot)(args...);
}

// Connection number: the lowest free index of the environment's list, growing it
// by 4 (at most 32767). Negative when none can be given. Called under the global lock.
int16_t GetConnId(SQLPENV env);

}  // namespace cli
