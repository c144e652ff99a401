// The multi-thread engine: each connection has its own run-time context, its cursor
// slots come from the connection's slot map, and it logs on, off and commits by
// itself. The statements themselves are the fragments' (incl_*.cpp); another engine
// links the same fragments with a table of its own in place of this file.
#include "cliom.h"

namespace {

const OraEngine kMultiThread = {
    "cliom",
    ORA_ENG_CONTEXTS | ORA_ENG_CONNECT | ORA_ENG_COMMIT,
    ORAGetContext,
    ORASetCurId,
};

}  // namespace

extern "C" const OraEngine* ORAGetEngine()
{
    return &kMultiThread;
}
