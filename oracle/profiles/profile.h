// What the profile files share: each build's file defines its profile in one
// statement, from the family it belongs to.
#pragma once

#include "incl_frm.h"

// Registry keys of the driver families, a DBMS kind appended.
#define ORA_REG_QUILLAM "Software\\Korvane\\TAMBER/QUILLAM\\6.00\\"
#define ORA_REG_QUILLAS "Software\\Korvane\\TAMBER/QUILLAS\\6.00\\"

#define ORA_DEFINE_PROFILE(...)                                      \
    static const OraProfile kProfile = __VA_ARGS__;                  \
    extern "C" const OraProfile* ORAGetProfile() { return &kProfile; }

// The multi-thread builds differ in name, statement slots and Oracle generation only.
#define ORA_MULTI_THREAD(name, slots, generation)                                          \
    {name, slots, generation, "cliom", ORA_REG_QUILLAM, "DBGATE_M.INI", "load... Multi Thread Dll.", \
     &kEngineMultiThread, 31999, 32000, ORA_KEY_XA | ORA_KEY_DBCS, kTextMultiThread, 0, 0, 0}

// The single-thread builds: 17 connections in the run time's default context (the
// default one and named ids 1 to 16), 16 statement slots each, pools of at most 17.
#define ORA_SINGLE_THREAD(name, generation)                                                  \
    {name, 16, generation, "clios", ORA_REG_QUILLAS, "DBGATE_S.INI", "load... Single Thread Dll.", \
     &kEngineSingleThread, 16, 17, ORA_KEY_DBCS, kTextSingleThread, 0, 0, 0}

// The XA builds: named ids from 1 only, no pool, 16 slots per ordinary connection and
// 48 per global transaction. They differ in the attach line and in the provider of
// transaction names they link (oralink_build's XA argument); the application
// server's builds also by the generation of its libraries (0 the first).
#define ORA_XA(name, generation, loadText, tmGeneration)                                     \
    {name, 16, generation, "clioxa", ORA_REG_QUILLAM, "DBGATE_M.INI", loadText,               \
     &kEngineXa, 31999, 0, ORA_KEY_XA | ORA_KEY_DBCS, kTextXa, 48,                            \
     ORA_BUILD_NO_DEFAULT_CONN | ORA_BUILD_NO_POOL, tmGeneration}
#define ORA_XA_FERRIGAN(name, generation, tmGeneration) \
    ORA_XA(name, generation, "load... XA(Ferrigan) Interface Dll.", tmGeneration)
#define ORA_XA_TUXEDO(name, generation) ORA_XA(name, generation, "load... XA(TUXEDO) Interface Dll.", 0)
