// What the XA white-box tests share: statement records with an Oracle part, as the
// XA builds make them, and the trace lines the modules write (captured).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "oraxa.h"
#include "support/logcapture.h"

namespace xa {

// A statement record holding no slot.
struct Stmt {
    CLIStmtRec rec{};
    ORAStmt ora{};
    Stmt()
    {
        ora.iCurId = -1;
        ora.iTrnId = -1;
        rec.pDrvStmt = &ora;
    }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    CLIStmtRec* get() { return &rec; }
};

// Entries of the slot table still held.
int HeldEntries();

}  // namespace xa
