// The multi-thread engine: each connection has its own run-time context, its cursor
// slots come from the connection's slot map, and it logs on, off and commits by
// itself. The statements themselves are the fragments' (incl_*.cpp); another engine
// is another table beside this one, named by its builds' profiles.
#include "cliom.h"

extern "C" const OraEngine kEngineMultiThread = {
    "cliom",
    ORA_ENG_CONTEXTS | ORA_ENG_CONNECT | ORA_ENG_COMMIT,
    ORAGetContext,
    ORASetCurId,
};
