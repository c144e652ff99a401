// Loading the ODBC driver manager. The only file that sees unixODBC's headers: they
// declare the same names as dbgate/sqlcli.h, and serve here to check each entry's
// type against the manager's own declaration.
#include "odbcdm.h"

#include <dlfcn.h>
#include <sql.h>
#include <sqlext.h>

#include <cstdlib>
#include <mutex>
#include <type_traits>

#include "pf_deepbind.h"

namespace odbcdm {

#define ODBCDM_CHECK(name, args) \
    static_assert(std::is_same_v<decltype(&::name), decltype(Table::name)>, #name " has the wrong type");
ODBCDM_ENTRIES(ODBCDM_CHECK)
#undef ODBCDM_CHECK

namespace {

// The sanitizers' run times abort on RTLD_DEEPBIND.
constexpr bool kDeepBind = !PF_NO_DEEPBIND;

std::mutex gLoadLock;
Table gTable;
bool gLoaded = false;

// The manager's calls of its own names must reach itself: with RTLD_DEEPBIND they do;
// without it they would bind to whatever module exports them globally first.
bool GlobalNamesAreOurs(void* lib)
{
    void* global = dlsym(RTLD_DEFAULT, "SQLAllocEnv");
    if (global == nullptr) return true;
    Dl_info gi{}, li{};
    void* own = dlsym(lib, "SQLAllocEnv");
    return own != nullptr && dladdr(global, &gi) != 0 && dladdr(own, &li) != 0 && gi.dli_fbase == li.dli_fbase;
}

}  // namespace

const Table* Load(std::string* missing)
{
    std::lock_guard<std::mutex> guard(gLoadLock);
    if (gLoaded) return &gTable;
    std::string path = kDmSoname;
    if (const char* env = secure_getenv(kDmEnv); env != nullptr && env[0] == '/') path = env;
    const int flags = RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE | (kDeepBind ? RTLD_DEEPBIND : 0);
    void* lib = dlopen(path.c_str(), flags);
    if (lib == nullptr) {
        if (missing != nullptr) *missing = path;
        return nullptr;
    }
    if (!kDeepBind && !GlobalNamesAreOurs(lib)) {
        dlclose(lib);
        if (missing != nullptr) *missing = path + ": SQLAllocEnv already bound globally";
        return nullptr;
    }
    // Its configuration library keeps caches for the process; kept loaded with it.
    if (path == kDmSoname) dlopen("libodbcinst.so.2", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    Table t{};
#define ODBCDM_BIND(name, args)                                       \
    t.name = reinterpret_cast<decltype(Table::name)>(dlsym(lib, #name)); \
    if (t.name == nullptr) {                                          \
        if (missing != nullptr) *missing = #name;                     \
        dlclose(lib);                                                 \
        return nullptr;                                               \
    }
    ODBCDM_ENTRIES(ODBCDM_BIND)
#undef ODBCDM_BIND
    gTable = t;
    gLoaded = true;
    return &gTable;
}

}  // namespace odbcdm
