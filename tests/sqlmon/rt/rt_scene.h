// A private scene for programs linked to the dispatcher alone: configuration folder,
// two embedded databases with the account SCOTT, the standard DBINITRC entries, and the
// Oracle driver named for both database libraries.
#pragma once

#include <filesystem>

#include "engine/engine_util.h"

namespace smonrt {

class Scene {
public:
    Scene()
    {
        if (dir_.path().empty()) return;
        std::filesystem::create_directories(dir_ / "cfg");
        std::filesystem::create_directories(dir_ / "home");
        for (const char* ini : {"DBGATE_S.INI", "DBGATE_M.INI"})
            WriteFile(dir_ / (std::string("cfg/") + ini), "[ORACLE]\nCLIDRIVER=oralink92_m\n", 0644);
        WriteFile(dir_ / "cfg/orart.conf",
                  "[default]\ndatabase = " + (dir_ / "main.db") + "\n[connect]\nSALES = " + (dir_ / "sales.db") + "\n",
                  0644);
        char msg[256] = {};
        for (const char* db : {"main.db", "sales.db"}) {
            if (orart_create_database((dir_ / db).c_str(), eng::kUser, eng::kPassword, 0, msg, sizeof msg) != 0) {
                ADD_FAILURE() << db << ": " << msg;
                return;
            }
        }
        WriteFile(dir_ / "DBINITRC", eng::StandardEntries("SALES"), 0600);
        ready_ = true;
    }
    bool Ready() const { return ready_; }
    const std::string& dir() const { return dir_.path(); }

private:
    TempDir dir_;
    bool ready_ = false;
    ScopedEnv config_{"DBGATE_CONFIG_DIR", (dir_ / "cfg").c_str()};
    ScopedEnv rc_{"DBINITRC", (dir_ / "DBINITRC").c_str()};
    ScopedEnv home_{"XDG_CONFIG_HOME", (dir_ / "home").c_str()};
    ScopedEnv data_{"XDG_DATA_HOME", (dir_ / "data").c_str()};
    ScopedEnv lang_{"LC_ALL", "C"};
};

}  // namespace smonrt
