// Cursor slots of a connection, in the build's number of slots.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>

#include "oracli.h"

// Both builds run these; their names tell the builds apart.
#ifdef TEST_SLOTS_256
#define CursorSlots CursorSlots256
#endif

namespace {

const int kSlots = ORAGetProfile()->cCurSlots;

class CursorSlots : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::memset(&dbc, 0, sizeof dbc);
        std::memset(&rec, 0, sizeof rec);
        std::memset(rec.fCurMap, ORA_CUR_FREE, sizeof rec.fCurMap);
        dbc.dbcinfo = &rec;
    }
    CLIStmtRec* Stmt()
    {
        ora.emplace_back();
        ora.back().iCurId = -1;
        stmts.emplace_back();
        CLIStmtRec* p = &stmts.back();
        p->parent = &dbc;
        p->pDrvStmt = &ora.back();
        return p;
    }
    CLIDbc dbc;
    DbcInfo rec;
    std::deque<ORAStmt> ora;
    std::deque<CLIStmtRec> stmts;
};

TEST_F(CursorSlots, EverySlotOnceThenNone)
{
    for (int i = 0; i < kSlots; ++i) {
        CLIStmtRec* p = Stmt();
        EXPECT_EQ(ORASetCurId(p), i);
        EXPECT_EQ(ORAGetCurId(p), i);
        EXPECT_EQ(rec.fCurMap[i], ORA_CUR_USED);
    }
    CLIStmtRec* last = Stmt();
    EXPECT_EQ(ORASetCurId(last), -1);
    EXPECT_EQ(ORAStmtOf(last)->iCurId, -1);

    // A slot given back is the next one taken; the statement that gave it has none.
    CLIStmtRec* third = &stmts[3];
    ORAResetCurId(third);
    EXPECT_EQ(ORAGetCurId(third), -1);
    EXPECT_EQ(rec.fCurMap[3], ORA_CUR_FREE);
    EXPECT_EQ(ORASetCurId(last), 3);
    ORAResetCurId(third);  // holds nothing: changes nothing
    EXPECT_EQ(rec.fCurMap[3], ORA_CUR_USED);
}

TEST_F(CursorSlots, PreparedAgainKeepsItsSlot)
{
    CLIStmtRec* a = Stmt();
    CLIStmtRec* b = Stmt();
    EXPECT_EQ(ORASetCurId(a), 0);
    EXPECT_EQ(ORASetCurId(b), 1);
    EXPECT_EQ(ORASetCurId(a), 0);
    EXPECT_EQ(ORASetCurId(b), 1);
    // A map made afresh (a pooled record taken over) no longer holds the statement's slot.
    std::memset(rec.fCurMap, ORA_CUR_FREE, sizeof rec.fCurMap);
    EXPECT_EQ(ORASetCurId(b), 0);
}

TEST_F(CursorSlots, StatementsWithoutTheirParts)
{
    CLIStmtRec* p = Stmt();
    p->pDrvStmt = nullptr;
    EXPECT_EQ(ORASetCurId(p), -1);
    EXPECT_EQ(ORAGetCurId(p), -1);
    ORAResetCurId(p);
    EXPECT_EQ(ORAGetCurId(nullptr), -1);
    EXPECT_EQ(ORASetCurId(nullptr), -1);
    ORAResetCurId(nullptr);

    CLIStmtRec* q = Stmt();
    dbc.dbcinfo = nullptr;  // a connection without its record
    EXPECT_EQ(ORASetCurId(q), -1);
    ORAStmtOf(q)->iCurId = 2;
    ORAResetCurId(q);
    EXPECT_EQ(ORAStmtOf(q)->iCurId, -1);
    for (uint8_t b : rec.fCurMap) EXPECT_EQ(b, ORA_CUR_FREE);
}

// A slot number out of range still indexes the map within its bounds.
TEST_F(CursorSlots, SlotNumbersIndexModuloTheSlots)
{
    CLIStmtRec* p = Stmt();
    ORAStmtOf(p)->iCurId = kSlots + 2;
    rec.fCurMap[2] = ORA_CUR_USED;
    EXPECT_EQ(ORASetCurId(p), kSlots + 2);
    ORAResetCurId(p);
    EXPECT_EQ(rec.fCurMap[2], ORA_CUR_FREE);
    ORAStmtOf(p)->iCurId = -2;
    rec.fCurMap[(65536 - 2) % kSlots] = ORA_CUR_USED;
    ORAResetCurId(p);
    for (uint8_t b : rec.fCurMap) EXPECT_EQ(b, ORA_CUR_FREE);
}

}  // namespace
