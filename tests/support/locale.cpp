/*
 * Compiles the locale first and sets LOCPATH and name_ only on success, so a failure leaves the
 * environment untouched.
 */
#include "locale.h"

#include "run.h"

namespace tsup {

PrivateLocale::PrivateLocale(const char* source, const char* charmap)
{
    if (dir_.path().empty()) return;
    const std::string name = std::string(source) + "." + charmap;
    if (Run("localedef", {"-i", source, "-f", charmap, dir_ / name}).exitCode != 0) return;
    locpath_.emplace("LOCPATH", dir_.path().c_str());
    name_ = name;
}

}  // namespace tsup
