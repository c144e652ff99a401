// Link-time stand-ins for the services the driver's common modules call, so the tests
// see what the modules hand them. The test executable links with --wrap for each.
#pragma once

#include <string>
#include <vector>

#include "oralink.h"

namespace seam {

// Lines handed to the trace and SQL-log writers, from the library's load on.
std::vector<std::string> TraceLines();
std::vector<std::string> SqlLogLines();
// Forgets the lines stored so far (the store keeps the first 32).
void ClearLogLines();
// Event-log texts.
std::vector<std::string>& Events();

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

void Reset();

}  // namespace seam
