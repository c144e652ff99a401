// oralink90_m: the multi-thread driver, Oracle 9.0 run time, 16 statement slots per connection.
#include "profile.h"

// Fixes the multi-thread driver's choices at build time in one constant table, with no transaction
// slots and so no transaction-name provider.
static const OraProfile kProfile = {
    .vcBuild = "oralink90_m",
    .pEngine = &kEngineMultiThread,
    .pText = kTextMultiThread,
    .vcAttachLine = "load... Multi Thread Dll.",
    .vcRegKey = kRegKeyQuillam,
    .vcIniFile = "DBGATE_M.INI",
    .cCurSlots = 16,
    .cTrnSlots = 0,
    .iMaxConId = 31999,
    .fDefaultConnection = true,
    .cPoolingMax = 32000,
    .pEntryKeys = &kEntryKeysMultiThread,
    .fPrepareTextLine = true,
    .fPrepareDbcs = true,
    .fPrepareSqlLog = true,
    .pSelectRule = &kSelectRule9x,
    .pTrnNames = nullptr,
};

// The table has static storage: the pointer stays valid while the library is loaded, and callers
// free nothing.
extern "C" const OraProfile* ORAGetProfile() { return &kProfile; }
