/*
 * Makes the folders under the private directory and writes files there; the members have already
 * set their environment variables.
 */
#include "config.h"

#include <filesystem>

namespace tsup {

PrivateConfig::PrivateConfig(const char* locale)
{
    if (locale != nullptr) lang_.emplace("LC_ALL", locale);
    if (dir_.path().empty()) return;
    std::error_code ec;
    // Errors are dropped here; Ready tests only the temporary folder.
    std::filesystem::create_directories(dir_ / "cfg", ec);
    std::filesystem::create_directories(dir_ / "home/dbgate", ec);
}

void PrivateConfig::Entries(const std::string& text) const { WriteFile(dir_ / "DBINITRC", text, 0600); }

void PrivateConfig::Ini(const std::string& name, const std::string& text) const { WriteFile(Cfg(name), text, 0644); }

}  // namespace tsup
