// oralink90_s: the single-thread driver, Oracle 9.0 run time: 17 connections in the run time's
// default context (the default one and named ids 1 to 16), 16 statement slots each,
// pools of at most 17.
#include "profile.h"

static const OraProfile kProfile = {
    .vcBuild = "oralink90_s",
    .pEngine = &kEngineSingleThread,
    .pText = kTextSingleThread,
    .vcAttachLine = "load... Single Thread Dll.",
    .vcRegKey = kRegKeyQuillas,
    .vcIniFile = "DBGATE_S.INI",
    .cCurSlots = 16,
    .cTrnSlots = 0,
    .iMaxConId = 16,
    .fDefaultConnection = true,
    .cPoolingMax = 17,
    .pEntryKeys = &kEntryKeysSingleThread,
    .fPrepareTextLine = true,
    .fPrepareDbcs = true,
    .fPrepareSqlLog = true,
    .pSelectRule = &kSelectRule9x,
    .pTrnNames = nullptr,
};

extern "C" const OraProfile* ORAGetProfile() { return &kProfile; }
