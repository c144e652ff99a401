// What the profile files share: each build's file defines its profile in one
// statement, from the family it belongs to.
#pragma once

#include "cliom.h"

// Registry keys of the driver families, a DBMS kind appended.
#define ORA_REG_QUILLAM "Software\\Korvane\\TAMBER/QUILLAM\\6.00\\"

#define ORA_DEFINE_PROFILE(...)                                      \
    static const OraProfile kProfile = __VA_ARGS__;                  \
    extern "C" const OraProfile* ORAGetProfile() { return &kProfile; }

// The multi-thread builds differ in name, statement slots and Oracle generation only.
#define ORA_MULTI_THREAD(name, slots, generation)                                          \
    {name, slots, generation, "cliom", ORA_REG_QUILLAM, "DBGATE_M.INI", "load... Multi Thread Dll.", \
     &kEngineMultiThread}
