// A private scene for programs linked to the dispatcher alone: configuration folder,
// two embedded databases with the account SCOTT, the standard DBINITRC entries, and the
// Oracle driver named for both database libraries.
#pragma once

#include "engine/engine_util.h"

namespace smonrt {

class Scene {
public:
    Scene()
    {
        for (const char* ini : {"DBGATE_S.INI", "DBGATE_M.INI"}) cfg_.Ini(ini, "[ORACLE]\nCLIDRIVER=oralink92_m\n");
        if (!tsup::MakeDatabases(cfg_, {"main.db", "sales.db"}, {{"SALES", "sales.db"}}, eng::kUser, eng::kPassword))
            return;
        cfg_.Entries(eng::StandardEntries("SALES"));
        ready_ = true;
    }
    bool Ready() const { return ready_; }
    const std::string& dir() const { return cfg_.dir(); }

private:
    tsup::PrivateConfig cfg_;
    bool ready_ = false;
};

}  // namespace smonrt
