// A private configuration: a fresh folder with the library's configuration folder
// (cfg/), a DBINITRC, and the user's configuration (home/) and data (data/) folders,
// each named by the environment for the object's life.
#pragma once

#include <optional>
#include <string>

#include "env.h"
#include "files.h"

namespace tsup {

class PrivateConfig {
public:
    // locale: LC_ALL for the object's life ("C": English messages); null leaves it.
    explicit PrivateConfig(const char* locale = "C");
    PrivateConfig(const PrivateConfig&) = delete;
    PrivateConfig& operator=(const PrivateConfig&) = delete;

    bool Ready() const { return !dir_.path().empty(); }
    const std::string& dir() const { return dir_.path(); }
    std::string Path(const std::string& name) const { return dir_ / name; }
    std::string Cfg(const std::string& name) const { return dir_ / ("cfg/" + name); }
    // Rewrites DBINITRC, owner-only.
    void Entries(const std::string& text) const;
    // Rewrites a file of the configuration folder (an INI file, orart.conf, ...).
    void Ini(const std::string& name, const std::string& text) const;
    // The user's registry file (HKEY_CURRENT_USER).
    std::string UserRegistry() const { return dir_ / "home/dbgate/registry.reg"; }

private:
    TempDir dir_;
    ScopedEnv config_{"DBGATE_CONFIG_DIR", (dir_ / "cfg").c_str()};
    ScopedEnv rc_{"DBINITRC", (dir_ / "DBINITRC").c_str()};
    ScopedEnv home_{"XDG_CONFIG_HOME", (dir_ / "home").c_str()};
    ScopedEnv data_{"XDG_DATA_HOME", (dir_ / "data").c_str()};
    std::optional<ScopedEnv> lang_;
};

}  // namespace tsup
