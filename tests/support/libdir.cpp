/*
 * Picks the library folder, treating an empty DBGATE_TEST_LIBDIR as unset and falling back to the
 * compiled-in TSUP_BUILD_LIBDIR.
 */
#include "libdir.h"

#include <cstdlib>

namespace tsup {

std::string LibDir()
{
    const char* dir = std::getenv("DBGATE_TEST_LIBDIR");
    return dir != nullptr && *dir != '\0' ? dir : TSUP_BUILD_LIBDIR;
}

std::string LibPath(const std::string& name, const std::string& dir) { return dir + "/lib" + name + ".so"; }

}  // namespace tsup
