// oralink81_m256: oralink81_m with 256 statement slots per connection.
#include "profile.h"

// Ids 0 to 31999 give 32000 connections, the same number as the pooling maximum.
static const OraProfile kProfile = {
    .vcBuild = "oralink81_m256",
    .pEngine = &kEngineMultiThread,
    .pText = kTextMultiThread,
    .vcAttachLine = nullptr,
    .vcRegKey = kRegKeyQuillam,
    .vcIniFile = "DBGATE_M.INI",
    .cCurSlots = 256,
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

// Every profile defines this same C symbol, so a build links exactly one; callers use the result
// without a null check.
extern "C" const OraProfile* ORAGetProfile() { return &kProfile; }
