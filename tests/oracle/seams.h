// Link-time stand-ins for the engine's cursor calls the driver's common modules make,
// so the tests see what the modules hand them (the test executable links with --wrap
// for each); and the kit's lines, captured (support/logcapture.h).
#pragma once

#include <string>
#include <vector>

#include "oralink.h"
#include "support/logcapture.h"

namespace seam {

// ORACloseCur: the result the next calls answer, and the statements it was called with.
int& CloseCurResult();
std::vector<CLIStmtRec*>& CloseCurCalls();
// ORAResetCurId: the statements it was called with, and whether each still had its
// Oracle part at that moment.
struct ResetCall {
    CLIStmtRec* pStmt;
    bool fHadORAStmt;
};
std::vector<ResetCall>& ResetCurIdCalls();

// The calls seen and the events captured forgotten, the cursor close succeeding.
void Reset();

}  // namespace seam
