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

// The process-wide lock around connection allocation and release, connect,
// disconnect, ChkConnInfo and the driver's Error slot.
pf::CriticalSection* GlobalLock();

inline pf::CriticalSection* ConnLock(CLIDbc* dbc) { return static_cast<pf::CriticalSection*>(dbc->pLock); }

// Steps 4 to 7 of the call frame: a null slot raises "Function is not implemented."
// on the handle without taking a lock; otherwise the slot is called under the
// connection's lock, and the pending SQLSTATE is emptied inside it too (the lock guards
// the handle's row, which the driver writes).
template <class Slot, class... Args>
SQLRETURN CallDriver(void* handle, CLIDbc* dbc, Slot CLIFunc::*slot, Args... args)
{
    CLIFunc* fn = dbc != nullptr ? dbc->pCliFunc : nullptr;
    if (fn == nullptr || fn->*slot == nullptr) {
        CLISetErrorMsg(handle, ERR_NOT_IMPLEMENTED, nullptr);
        return SQL_ERROR;
    }
    pf::Lock lock(ConnLock(dbc));
    CLIClearError(handle);
    return (fn->*slot)(args...);
}

// The same under the global lock.
template <class Slot, class... Args>
SQLRETURN CallDriverGlobal(void* handle, CLIDbc* dbc, Slot CLIFunc::*slot, Args... args)
{
    CLIFunc* fn = dbc != nullptr ? dbc->pCliFunc : nullptr;
    if (fn == nullptr || fn->*slot == nullptr) {
        CLISetErrorMsg(handle, ERR_NOT_IMPLEMENTED, nullptr);
        return SQL_ERROR;
    }
    pf::Lock lock(GlobalLock());
    CLIClearError(handle);
    return (fn->*slot)(args...);
}

// Connection number: the lowest free index of the environment's list, growing it
// by 4 (at most 32767). Negative when none can be given. Called under the global lock.
int16_t GetConnId(SQLPENV env);

}  // namespace cli
