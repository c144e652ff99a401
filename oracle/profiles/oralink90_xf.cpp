// oralink90_xf: the XA driver inside the application server, Oracle 9.0 run time.
#include "oraxa.h"
#include "profile.h"

// Selects the XA engine, whose transaction-manager connections draw cursor ids from 48 slots per
// global transaction, keyed by the name kTrnNamesOts supplies.
static const OraProfile kProfile = {
    .vcBuild = "oralink90_xf",
    .pEngine = &kEngineXa,
    .pText = kTextXa,
    .vcAttachLine = "load... XA(Ferrigan) Interface Dll.",
    .vcRegKey = kRegKeyQuillam,
    .vcIniFile = "DBGATE_M.INI",
    .cCurSlots = 16,
    .cTrnSlots = 48,
    .iMaxConId = 31999,
    .fDefaultConnection = false,
    .cPoolingMax = 0,
    .pEntryKeys = &kEntryKeysXa,
    .fPrepareTextLine = true,
    .fPrepareDbcs = true,
    .fPrepareSqlLog = true,
    .pSelectRule = &kSelectRule9x,
    .pTrnNames = &kTrnNamesOts,
};

// ORASetCurByTrn reads pTrnNames through this pointer whenever a statement needs a transaction
// slot, so it must not be null.
extern "C" const OraProfile* ORAGetProfile() { return &kProfile; }
