// oralink81_s: the single-thread driver, Oracle 8.1 run time: 17 connections in the run
// time's default context, 16 statement slots each, pools of at most 17; no double-byte
// protection, no SQL log, no load line, and an unconstrained NUMBER is a double.
#include "profile.h"

static const OraProfile kProfile = {
    .vcBuild = "oralink81_s",
    .pEngine = &kEngineSingleThread,
    .pText = kTextSingleThread81,
    .vcAttachLine = nullptr,
    .vcRegKey = kRegKeyQuillas,
    .vcIniFile = "DBGATE_S.INI",
    .cCurSlots = 16,
    .cTrnSlots = 0,
    .iMaxConId = 16,
    .fDefaultConnection = true,
    .cPoolingMax = 17,
    .pEntryKeys = &kEntryKeysSingleThread81,
    .fPrepareTextLine = false,
    .fPrepareDbcs = false,
    .fPrepareSqlLog = false,
    .pSelectRule = &kSelectRule81,
    .pTrnNames = nullptr,
};

extern "C" const OraProfile* ORAGetProfile() { return &kProfile; }
