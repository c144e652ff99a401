// DBMS kinds: their slot in the environment and the driver library that serves them.
#include <cstring>
#include <string>

#include "cli_internal.h"
#include "dbentry.h"

static const char kMod[] = "readini";

namespace {

struct BuiltInDriver {
    const char* vcKind;
    const char* vcDll;
};

// Kinds that need no INI key. Every other kind, ORACLE included, must be named there.
const BuiltInDriver kBuiltIn[] = {
    {"SYBASE", "drvlink_a.DLL"},
    {"ODBC", "odbcdrv.DLL"},
    {"TAMBER-ISAM", "drvlink_q.DLL"},
};

// Kinds with a slot of their own; the others take the first free slot from 3.
const char* const kReserved[] = {"ORACLE", "INFORMIX", "KOVA"};
constexpr int16_t kFirstFreeSlot = 3;

}  // namespace

std::string DriverDir()
{
    return pf::ModuleDirOf(reinterpret_cast<const void*>(&DriverDir));
}

int32_t ChkDbNameInINI(const char* vcKind, char* vcOut, size_t cbOut)
{
    CLI_ENTRY(kMod, "ChkDbNameInINI");
    if (vcOut == nullptr || cbOut == 0) return -1;
    vcOut[0] = '\0';
    if (vcKind == nullptr) return -1;
    CLI_TRACE(kMod, "check. GetPrivateProfileString");
    pf::GetPrivateProfileString(vcKind, "CLIDRIVER", "", vcOut, static_cast<uint32_t>(cbOut), kDbgateIniFile);
    CLI_TRACE_S(kMod, "CLIDRIVER", vcOut);
    if (vcOut[0] != '\0') return 0;
    // A built-in name counts when its file lies in the driver folder; it is not loaded
    // to see, so no driver code runs before the kind is even chosen.
    for (const BuiltInDriver& b : kBuiltIn) {
        if (std::strcmp(vcKind, b.vcKind) != 0) continue;
        if (!pf::FileExists(pf::DriverPath(b.vcDll, DriverDir()))) continue;
        if (std::strlen(b.vcDll) + 1 > cbOut) return -1;
        std::strcpy(vcOut, b.vcDll);
        return 0;
    }
    return -1;
}

int16_t SQLGetDBmsidByDBName(CLIDbc* dbc, char* vcKind)
{
    CLI_ENTRY(kMod, "SQLGetDBmsidByDBName");
    if (vcKind == nullptr || dbc == nullptr || dbc->parent == nullptr) return -1;
    pf::CharUpper(vcKind, pf::LocaleCodeSet());
    CLI_TRACE_S(kMod, "vcKind", vcKind);
    SQLPENV env = dbc->parent;
    // An empty kind would match every free slot, and one of 64 characters or more
    // cannot be held by a slot: both are invalid kinds.
    size_t cbKind = std::strlen(vcKind);
    if (cbKind == 0 || cbKind >= sizeof env->pDbInfo[0].vcDbName) return -1;

    for (int16_t i = 0; i < CLI_MAX_DBMS; ++i) {
        if (std::strcmp(env->pDbInfo[i].vcDbName, vcKind) == 0) {
            dbc->dbmsid = i;
            return i;
        }
    }

    char vcDll[256];
    if (ChkDbNameInINI(vcKind, vcDll, sizeof vcDll) != 0) return -1;

    int16_t id = -1;
    for (int16_t i = 0; i < kFirstFreeSlot; ++i)
        if (std::strcmp(vcKind, kReserved[i]) == 0) id = i;
    if (id >= 0) {
        if (env->pDbInfo[id].vcDbName[0] != '\0') return -1;
    } else {
        for (int16_t i = kFirstFreeSlot; i < CLI_MAX_DBMS && id < 0; ++i)
            if (env->pDbInfo[i].vcDbName[0] == '\0') id = i;
        if (id < 0) return -1;
    }
    CLIDbInfo* slot = &env->pDbInfo[id];
    std::strncpy(slot->vcDllName, vcDll, sizeof slot->vcDllName - 1);
    slot->vcDllName[sizeof slot->vcDllName - 1] = '\0';
    std::memcpy(slot->vcDbName, vcKind, cbKind + 1);
    dbc->dbmsid = id;
    CLI_TRACE_L(kMod, "dbmsid", id);
    return id;
}
