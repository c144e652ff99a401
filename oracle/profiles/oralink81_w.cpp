// oralink81_w: the application server's automatic connections, Oracle 8.1 run time: every
// statement in the calling thread's context at the connection's server text, named ids
// only, no pool, 16 slots per connection, no transaction-name provider.
#include "oraxa.h"
#include "profile.h"

static const OraProfile kProfile = {
    .vcBuild = "oralink81_w",
    .pEngine = &kEngineAuto,
    .pText = kTextAuto,
    .vcAttachLine = nullptr,
    .vcRegKey = kRegKeyQuillam,
    .vcIniFile = "DBGATE_M.INI",
    .cCurSlots = 16,
    .cTrnSlots = 0,
    .iMaxConId = 31999,
    .fDefaultConnection = false,
    .cPoolingMax = 0,
    .pEntryKeys = &kEntryKeysXa81,
    .fPrepareTextLine = false,
    .fPrepareDbcs = false,
    .fPrepareSqlLog = false,
    .pSelectRule = &kSelectRule81,
    .pTrnNames = nullptr,
};

extern "C" const OraProfile* ORAGetProfile() { return &kProfile; }
