// oralink81_m: the multi-thread driver, Oracle 8.1 run time, 16 statement slots per
// connection: no double-byte protection, no SQL log, no load line, and an unconstrained
// NUMBER is a double.
#include "profile.h"

static const OraProfile kProfile = {
    .vcBuild = "oralink81_m",
    .pEngine = &kEngineMultiThread,
    .pText = kTextMultiThread,
    .vcAttachLine = nullptr,
    .vcRegKey = kRegKeyQuillam,
    .vcIniFile = "DBGATE_M.INI",
    .cCurSlots = 16,
    .cTrnSlots = 0,
    .iMaxConId = 31999,
    .fDefaultConnection = true,
    .cPoolingMax = 32000,
    .pEntryKeys = &kEntryKeysMultiThread81,
    .fPrepareTextLine = false,
    .fPrepareDbcs = false,
    .fPrepareSqlLog = false,
    .pSelectRule = &kSelectRule81,
    .pTrnNames = nullptr,
};

extern "C" const OraProfile* ORAGetProfile() { return &kProfile; }
