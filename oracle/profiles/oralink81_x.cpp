// oralink81_x: the XA driver for the Oracle 8.1 client: global transactions named by the
// XID read through OCI for the connection's service context; named ids only, no pool,
// 16 slots per ordinary connection and 48 per global transaction; no double-byte
// protection, no SQL log, no load line, and an unconstrained NUMBER is a double.
#include "oraxa.h"
#include "profile.h"

static const OraProfile kProfile = {
    .vcBuild = "oralink81_x",
    .pEngine = &kEngineXa,
    .pText = kTextXa,
    .vcAttachLine = nullptr,
    .vcRegKey = kRegKeyQuillam,
    .vcIniFile = "DBGATE_M.INI",
    .cCurSlots = 16,
    .cTrnSlots = 48,
    .iMaxConId = 31999,
    .fDefaultConnection = false,
    .cPoolingMax = 0,
    .pEntryKeys = &kEntryKeysXa81,
    .fPrepareTextLine = false,
    .fPrepareDbcs = false,
    .fPrepareSqlLog = false,
    .pSelectRule = &kSelectRule81,
    .pTrnNames = &kTrnNamesOci,
};

extern "C" const OraProfile* ORAGetProfile() { return &kProfile; }
