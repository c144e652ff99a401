// The engine's entries that the driver's shared modules call (the engine table,
// oracalls.h), replaced while a seam::EngineCalls lives: the cursor close, the slot
// give-back and a pooled record's context release are recorded, and either stand in
// for the engine or hand on to it. The kit's lines are captured (support/logcapture.h).
#pragma once

#include <string>
#include <vector>

#include "oracalls.h"
#include "oralink.h"
#include "support/logcapture.h"

namespace seam {

// ORACloseCur: the result the next calls answer (a failure leaves row 101 on the
// statement and never reaches the engine), and the statements it was called with.
int& CloseCurResult();
std::vector<CLIStmtRec*>& CloseCurCalls();
// The slot give-back: the statements it was called with, and whether each still had
// its Oracle part at that moment.
struct ResetCall {
    CLIStmtRec* pStmt;
    bool fHadORAStmt;
};
std::vector<ResetCall>& ResetCurIdCalls();
// ORAFreeContext: the records whose context was released, with their ids then (the
// pool may free a record right after).
struct FreeCall {
    DbcInfo* pOraDbc;
    int16_t iConId;
};
std::vector<FreeCall>& FreedContexts();

// The calls seen and the events captured forgotten, the cursor close succeeding.
void Reset();

class EngineCalls {
public:
    // kStandIn: nothing of the engine runs; a released context is set null (the
    // tests' contexts are not the run time's). kPassOn: the engine's own entries run
    // after the record, except a close told to fail.
    enum Mode { kStandIn, kPassOn };
    // The entries replaced; the others stay the engine's.
    enum Entry : unsigned { kCloseCur = 1, kGiveSlotBack = 2, kFreeContext = 4, kAll = 7 };
    explicit EngineCalls(Mode mode = kStandIn, unsigned entries = kAll);
    ~EngineCalls();
    EngineCalls(const EngineCalls&) = delete;
    EngineCalls& operator=(const EngineCalls&) = delete;
};

}  // namespace seam
