// What the XA white-box tests share: statement records with an Oracle part, as the
// XA builds make them, and the trace lines the modules write.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "oraxa.h"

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

// Trace lines written since the last Clear (the test links with --wrap=CLIWriteTrace).
std::vector<std::string> Trace();
void ClearTrace();
bool Traced(const std::string& text);
// Sizes the server's allocator was asked for (--wrap=ferrigan_rtp_alloc).
std::vector<size_t> AllocSizes();

// Entries of the slot table still held.
int HeldEntries();

}  // namespace xa
