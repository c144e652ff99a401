// The fragments' entries that the shared modules call, one table for every engine
// (oraengine.h). Its own file: the entries name functions defined in the fragments'
// files, so a test that links these objects and hooks a fragment by name sees the
// shared modules' calls too.
#include "incl_frm.h"

OraEngineCalls g_oraEngineCalls = {
    .pfnPrepare = ORAPrepare,
    .pfnExecute = ORAExecute,
    .pfnCloseCur = ORACloseCur,
    .pfnGiveSlotBack = ORAGiveSlotBack,
    .pfnFreeContext = ORAFreeContext,
    .pfnEndPooledSession = ORAEndPooledSession,
};
