// A check of the fuzz build (clang, AddressSanitizer), run by scripts/fuzz.sh before the
// targets: both loaders of the ODBC driver manager, the ODBC driver's and the SQL
// monitor's dispatcher's, load it there. The sanitizer's run time ends the process when a
// library is loaded with RTLD_DEEPBIND, which this build must therefore not ask for.
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "odbcdm.h"

int main()
{
    std::string missing;
    if (odbcdm::Load(&missing) == nullptr) {
        std::fprintf(stderr, "check_odbc_load: the driver's loader did not load the manager (%s)\n",
                     missing.c_str());
        return 1;
    }
    // The dispatcher loads the manager when it is loaded itself.
    void* rt = dlopen(SQLMON_RT_PATH, RTLD_NOW | RTLD_LOCAL);
    if (rt == nullptr) {
        std::fprintf(stderr, "check_odbc_load: %s\n", dlerror());
        return 1;
    }
    auto support = reinterpret_cast<int32_t (*)(const char*)>(dlsym(rt, "_SqxODBCSupport"));
    if (support == nullptr || support("SQLConnect") != 0) {
        std::fprintf(stderr, "check_odbc_load: the dispatcher did not load the manager\n");
        return 1;
    }
    std::printf("check_odbc_load: the manager loaded by the driver's loader and by the dispatcher\n");
    return 0;
}
