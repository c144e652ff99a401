// Driver binding: loading the driver library of a DBMS slot and building the
// connection's function table through the driver's SetupDBmsFunction.
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "cli_internal.h"
#include "dbentry.h"

// Gives a connection the function table of its driver and takes it away again.
// SQLSetupDBmsFunction borrows the table of another connection of the environment on the same
// slot, or else allocates one, loads the library and asks the driver for each entry.
// SQLFreeDBmsFunction undoes this, and the last user of a table frees it and closes the library. A
// slot's cInitFuncCall counts opens of the library, not connections, since a borrowed table adds
// nothing to it.
static const char kMod[] = "fconf";

namespace {

constexpr int32_t kFuncIds[] = CLI_FUNC_IDS;
static_assert(std::size(kFuncIds) == CLI_FUNC_SLOTS, "one function id per slot");
// The table is filled as an array of entry points in slot order.
static_assert(sizeof(CLIFunc) == CLI_FUNC_SLOTS * sizeof(void*), "CLIFunc is one pointer per slot");
static_assert(offsetof(CLIFunc, ChkConnInfo) == CLI_SLOT_ChkConnInfo * sizeof(void*));

bool HasSlot(const CLIDbc* dbc)
{
    return dbc != nullptr && dbc->parent != nullptr && dbc->dbmsid >= 0 && dbc->dbmsid < CLI_MAX_DBMS;
}

CLIDbInfo* SlotOf(const CLIDbc* dbc) { return &dbc->parent->pDbInfo[dbc->dbmsid]; }

// The table of another connection of the environment on the same slot, or null.
CLIFunc* SharedTable(const CLIDbc* dbc)
{
    SQLPENV env = dbc->parent;
    for (int16_t i = 0; i < env->cChld; ++i) {
        const CLIDbc* other = env->pChldLst[i];
        // The connection itself is skipped, so SQLFreeDBmsFunction gets null here when no other
        // connection on the slot holds a table, and knows it is the last user.
        if (other != nullptr && other != dbc && other->dbmsid == dbc->dbmsid && other->pCliFunc != nullptr)
            return other->pCliFunc;
    }
    return nullptr;
}

// Oracle drivers are never unloaded.
bool NeverUnload(int16_t id, const CLIDbInfo* slot)
{
    // Slot 0 stays loaded whatever its name. Six characters are compared, so ORACLE7 matches as
    // well as ORACLE.
    return id == 0 || std::strncmp(slot->vcDbName, "ORACLE", 6) == 0;
}

}  // namespace

bool OpenDBLib(CLIDbc* dbc)
{
    CLI_ENTRY(kMod, "OpenDBLib");
    if (!HasSlot(dbc)) return false;
    CLIDbInfo* slot = SlotOf(dbc);
    if (slot->cInitFuncCall != 0) {
        ++slot->cInitFuncCall;
        return true;
    }
    slot->hLibrary = nullptr;
    if (slot->vcDllName[0] == '\0') return false;
    std::string path = pf::DriverPath(slot->vcDllName, DriverDir());
    CLI_TRACE_S(kMod, "path", path.c_str());
    if (!pf::FileExists(path)) return cli::Fail(dbc, cli::ERR_CANNOT_OPEN, path.c_str()), false;
    CLI_TRACE(kMod, "check. LoadLibrary");
    void* hLibrary = pf::LoadLibrary(path, NeverUnload(dbc->dbmsid, slot));
    CLI_TRACE_H(kMod, "hLibrary", hLibrary);
    if (hLibrary == nullptr) return cli::Fail(dbc, cli::ERR_CANNOT_OPEN, path.c_str()), false;
    // Set only after the load worked: a failed open leaves the count at 0, and the next call tries
    // the load again.
    slot->cInitFuncCall = 1;
    slot->hLibrary = hLibrary;
    return true;
}

bool CloseDBLib(CLIDbc* dbc)
{
    CLI_ENTRY(kMod, "CloseDBLib");
    if (!HasSlot(dbc)) return false;
    CLIDbInfo* slot = SlotOf(dbc);
    if (slot->cInitFuncCall != 0 && slot->hLibrary != nullptr) {
        // A count of 2 drops to 1 and the call returns false; true means the slot was emptied.
        if (--slot->cInitFuncCall > 0) return false;
        // Asked before the names are cleared below: NeverUnload reads vcDbName, and an empty one
        // would let an ORACLE library be unloaded.
        if (!NeverUnload(dbc->dbmsid, slot)) {
            CLI_TRACE(kMod, "check. FreeLibrary");
            pf::FreeLibrary(slot->hLibrary);
        }
        slot->hLibrary = nullptr;
    }
    slot->cInitFuncCall = 0;
    slot->hLibrary = nullptr;
    slot->vcDbName[0] = '\0';
    slot->vcDllName[0] = '\0';
    return true;
}

bool SQLSetupDBmsFunction(CLIDbc* dbc)
{
    CLI_ENTRY(kMod, "SQLSetupDBmsFunction");
    if (!HasSlot(dbc)) return false;
    CLI_TRACE_L(kMod, "dbmsid", dbc->dbmsid);
    if (CLIFunc* shared = SharedTable(dbc)) {
        dbc->pCliFunc = shared;
        return true;
    }
    // Zeroed, so an entry not yet filled reads as null, which callers such as DropStmt test for.
    auto* table = static_cast<CLIFunc*>(std::calloc(1, sizeof(CLIFunc)));
    if (table == nullptr) return false;
    dbc->pCliFunc = table;
    // From here a failure keeps the table and the open library; the failed connect
    // releases both.
    if (!OpenDBLib(dbc)) return false;
    auto setup = reinterpret_cast<CLISetupDBmsFunction>(
        pf::GetProcAddress(SlotOf(dbc)->hLibrary, "SetupDBmsFunction"));
    CLI_TRACE_H(kMod, "SetupDBmsFunction", reinterpret_cast<const void*>(setup));
    if (setup == nullptr) return false;
    auto* slots = reinterpret_cast<unsigned char*>(table);
    for (size_t i = 0; i < CLI_FUNC_SLOTS; ++i) {
        void* entry = setup(kFuncIds[i]);
        std::memcpy(slots + i * sizeof(void*), &entry, sizeof entry);
    }
    return true;
}

void SQLFreeDBmsFunction(CLIDbc* dbc)
{
    CLI_ENTRY(kMod, "SQLFreeDBmsFunction");
    if (!HasSlot(dbc)) return;
    std::free(dbc->vcServer);
    dbc->vcServer = nullptr;
    if (SharedTable(dbc) != nullptr) {
        dbc->pCliFunc = nullptr;
        return;
    }
    std::free(dbc->pCliFunc);
    dbc->pCliFunc = nullptr;
    CloseDBLib(dbc);
}

void DropDbmsSlot(CLIDbc* dbc)
{
    if (!HasSlot(dbc)) return;
    CLIDbInfo* slot = SlotOf(dbc);
    bool fHeld = slot->cInitFuncCall != 0;
    SQLPENV env = dbc->parent;
    for (int16_t i = 0; i < env->cChld && !fHeld; ++i) {
        const CLIDbc* other = env->pChldLst[i];
        // Another connection that chose this slot still needs its names to load the library, even
        // when no open has been counted yet.
        fHeld = other != nullptr && other != dbc && other->dbmsid == dbc->dbmsid;
    }
    if (!fHeld) {
        slot->vcDbName[0] = '\0';
        slot->vcDllName[0] = '\0';
    }
    // With -1 HasSlot fails, and SQLReadDBEnt accepts the dbtype line of a later entry instead of
    // reporting it as given twice.
    dbc->dbmsid = -1;
}
