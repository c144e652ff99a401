// Statement records of the Oracle driver: the statement table, new records, and what
// close, drop, unbind and reset do.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "clilog.h"
#include "seams.h"

namespace {

// Allocates statement records through ORAAllocStmt on a zeroed connection, puts fields into chosen
// states by hand, calls ORAFreeStmt or ORACloseCursor, and reads the record and the connection's
// table directly. The seam functions stand between the driver and the engine: CloseCurResult sets
// what a cursor close answers, while CloseCurCalls and ResetCurIdCalls list the calls made. All
// tests share the fixture's dbc, whose table grows on demand. TearDown drops the records still
// listed, so a test that opened a cursor by hand marks it closed before it ends.
std::string State(const void* handle) { return static_cast<const CLISqlCa*>(handle)->sqlerr; }

// The block comes from CLIGetMemory because it is handed to a statement whose drop has to release
// it. The fill makes its content nonzero.
void* Block(size_t cb)
{
    void* p = CLIGetMemory(cb);
    std::memset(p, 0x5A, cb);
    return p;
}

class StmtTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        seam::Reset();
        // Leaves pStmtLst null and cStmt 0, so the first Alloc has to grow the table from nothing
        // to eight entries.
        std::memset(&dbc, 0, sizeof dbc);
        dbc.state = CLI_DBC_CONNECTED;
        dbc.dbmsid = 0;
    }
    void TearDown() override
    {
        seam::Reset();
        for (int16_t i = 0; i < dbc.cStmt && !fDummies; ++i) {
            if (dbc.pStmtLst[i] != nullptr) {
                EXPECT_EQ(ORAFreeStmt(dbc.pStmtLst[i], SQL_DROP), 0);
            }
        }
        CLIFreeMemory(dbc.pStmtLst);
    }
    // Uses EXPECT because ASSERT needs a function returning void. After a failed allocation the
    // test therefore goes on with a handle that is still null.
    CLIStmtRec* Alloc()
    {
        SQLHSTMT h = nullptr;
        EXPECT_EQ(ORAAllocStmt(&dbc, &h), 0);
        return StmtRec(static_cast<CLIStmt*>(h));
    }
    // A table of cStmt entries, all in use by stand-ins that are not records.
    void FillTable(int16_t cStmt)
    {
        fDummies = true;
        // Overwrites pStmtLst without freeing it, so the caller must have no table yet or have
        // freed the last one.
        dbc.pStmtLst = static_cast<CLIStmt**>(CLIGetMemory(sizeof(CLIStmt*) * static_cast<size_t>(cStmt)));
        // The int16_t index ends at cStmt, at most 32767, so it does not wrap even for the largest
        // table.
        for (int16_t i = 0; i < cStmt; ++i) dbc.pStmtLst[i] = &standIn;
        dbc.cStmt = cStmt;
    }
    seam::EngineCalls engine_;
    CLIDbc dbc;
    // Only its address matters: it marks an entry as in use.
    CLIStmt standIn{};
    bool fDummies = false;
};

TEST_F(StmtTest, NewRecordIsZeroButItsInitialFields)
{
    CLIStmtRec* p = Alloc();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(static_cast<CLIStmt*>(p), static_cast<void*>(p));  // the handle is the head's address
    EXPECT_EQ(dbc.cStmt, 8);
    EXPECT_EQ(dbc.pStmtLst[0], p);
    EXPECT_EQ(p->iStmt, 0);
    EXPECT_EQ(p->parent, &dbc);
    // These literals and the named constants in the expected record below must both match, which
    // pins CLI_STMT_ALLOCATED to 1 and CLI_CUR_CLOSED to 2.
    EXPECT_EQ(p->state, 1);
    EXPECT_EQ(p->kind, 1);
    EXPECT_EQ(p->curstate, 2);

    ASSERT_NE(ORAStmtOf(p), nullptr);
    EXPECT_EQ(ORAStmtOf(p)->iCurId, -1);
    EXPECT_EQ(ORAStmtOf(p)->fOpt, ORA_STMT_OPT_PRIVILEGE);

    // Everything else is zero.
    CLIStmtRec expect;
    // Zeroes padding as well, since memcmp compares the padding bytes too. iStmt stays 0 because
    // the first record gets index 0.
    std::memset(&expect, 0, sizeof expect);
    expect.state = CLI_STMT_ALLOCATED;
    expect.kind = CLI_KIND_ORDINARY;
    expect.curstate = CLI_CUR_CLOSED;
    expect.parent = &dbc;
    expect.pDrvStmt = ORAStmtOf(p);
    EXPECT_EQ(std::memcmp(p, &expect, sizeof expect), 0);
    ORAStmt oexpect;
    std::memset(&oexpect, 0, sizeof oexpect);
    oexpect.iCurId = -1;
    oexpect.iTrnId = -1;
    oexpect.fOpt = ORA_STMT_OPT_PRIVILEGE;
    EXPECT_EQ(std::memcmp(ORAStmtOf(p), &oexpect, sizeof oexpect), 0);
}

TEST_F(StmtTest, TableGrowsByEightAndKeepsItsEntries)
{
    CLIStmtRec* p[9];
    for (int i = 0; i < 8; ++i) p[i] = Alloc();
    EXPECT_EQ(dbc.cStmt, 8);
    // All eight entries are in use, so the ninth record forces a second step, from 8 to 16. It
    // takes index 8 and leaves 9 to 15 null.
    p[8] = Alloc();
    EXPECT_EQ(dbc.cStmt, 16);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(p[i]->iStmt, i);
        EXPECT_EQ(dbc.pStmtLst[i], p[i]);
    }
    for (int i = 9; i < 16; ++i) EXPECT_EQ(dbc.pStmtLst[i], nullptr);
}

TEST_F(StmtTest, DroppedIndexIsTakenAgain)
{
    CLIStmtRec* p[4];
    for (auto& s : p) s = Alloc();
    ASSERT_EQ(ORAFreeStmt(p[2], SQL_DROP), 0);
    EXPECT_EQ(dbc.pStmtLst[2], nullptr);
    // Entries 4 to 7 are free as well, so getting 2 shows that the lowest free index is taken and
    // the table does not grow.
    CLIStmtRec* q = Alloc();
    EXPECT_EQ(q->iStmt, 2);
    EXPECT_EQ(dbc.pStmtLst[2], q);
    EXPECT_EQ(dbc.cStmt, 8);
}

struct IndexCase {
    int16_t cStmt;    // entries, all in use but iFree
    int16_t iFree;    // -1 none
    // Index expected from CLIGetStmtIndex, or -1 when no entry is free and the table cannot grow.
    int16_t answer;
    int16_t cAfter;
};

// A free entry is used before any growth. Otherwise the table grows by eight as far as int16_t
// allows: 32759 + 8 is exactly 32767, but 32760 + 8 would be 32768, so that step adds only seven
// entries.
TEST_F(StmtTest, GetStmtIndexGrowsOnlyAFullTable)
{
    const IndexCase cases[] = {
        {8, 3, 3, 8},
        {8, -1, 8, 16},
        {32752, -1, 32752, 32760},
        {32759, -1, 32759, 32767},
        {32760, -1, 32760, 32767},  // the last step stops at 32767
        {32767, 32766, 32766, 32767},
        {32767, -1, -1, 32767},
    };
    for (const IndexCase& c : cases) {
        FillTable(c.cStmt);
        if (c.iFree >= 0) dbc.pStmtLst[c.iFree] = nullptr;
        CLIStmt** pOld = dbc.pStmtLst;
        EXPECT_EQ(CLIGetStmtIndex(&dbc), c.answer) << c.cStmt;
        EXPECT_EQ(dbc.cStmt, c.cAfter) << c.cStmt;
        // Without growth the table must be the same block. With growth the old entries must be
        // carried over and the added ones null, including the one at the answered index:
        // CLIGetStmtIndex finds a place but does not fill it.
        if (c.cAfter == c.cStmt) {
            EXPECT_EQ(dbc.pStmtLst, pOld) << c.cStmt;
        } else {
            for (int16_t i = 0; i < c.cStmt; ++i) ASSERT_EQ(dbc.pStmtLst[i], &standIn) << i;
            for (int16_t i = c.cStmt; i < c.cAfter; ++i) ASSERT_EQ(dbc.pStmtLst[i], nullptr) << i;
        }
        CLIFreeMemory(dbc.pStmtLst);
        // The next FillTable overwrites the pointer, and the call after the loop needs a table
        // that is really empty.
        dbc.pStmtLst = nullptr;
        dbc.cStmt = 0;
    }
    EXPECT_EQ(CLIGetStmtIndex(&dbc), 0);  // an empty table gets its first 8
    EXPECT_EQ(dbc.cStmt, 8);
}

TEST_F(StmtTest, FullTableAnswersHY001AndChangesNothing)
{
    FillTable(CLI_MAX_CHILD);
    CLIStmt** pOld = dbc.pStmtLst;
    // Starts as a known non-null value, so the check below shows that a failed allocation does not
    // write to the caller's handle.
    SQLHSTMT h = &standIn;
    EXPECT_EQ(ORAAllocStmt(&dbc, &h), -1);
    EXPECT_EQ(State(&dbc), "HY001");
    EXPECT_EQ(h, &standIn);
    EXPECT_EQ(dbc.pStmtLst, pOld);
    EXPECT_EQ(dbc.cStmt, CLI_MAX_CHILD);
}

TEST_F(StmtTest, NullHandleAddressIsRefused)
{
    EXPECT_EQ(ORAAllocStmt(&dbc, nullptr), -1);
    EXPECT_EQ(State(&dbc), "HY009");
    // The refusal comes before the table is touched: it has not even grown to its first eight
    // entries.
    EXPECT_EQ(dbc.cStmt, 0);
    // With no connection there is no record to read a state from, so only the return code is
    // checked.
    EXPECT_EQ(ORAAllocStmt(nullptr, nullptr), -1);
    EXPECT_EQ(ORAFreeStmt(nullptr, SQL_DROP), -1);
}

// ---- close ----------------------------------------------------------------------------

struct CloseCase {
    const char* name;
    // Values written into the record before the call. For curstate, 0 is CLI_CUR_OPEN and 2 is
    // CLI_CUR_CLOSED.
    int32_t curstate, state;
    int closeResult;            // what closing the slot's cursor answers
    SQLRETURN rc;
    int32_t curstateAfter, stateAfter;
    bool fCloses;               // the slot's cursor is closed
};

// Only curstate 0 and 1 lead to an engine close. On success curstate becomes 2 and states 3 and 4
// fall back to 2, while 1 and 2 stay. If the engine close fails, both fields keep their values, so
// Fetching with -1 stays at 1 and 4.
const CloseCase kCloseCases[] = {
    {"ClosedExecuted", 2, 3, 0, 0, 2, 2, false},
    {"ClosedFetching", 2, 4, 0, 0, 2, 2, false},
    {"ClosedAllocated", 2, 1, 0, 0, 2, 1, false},
    {"ClosedPrepared", 2, 2, 0, 0, 2, 2, false},
    {"NoResultSet", 3, 3, 0, 0, 2, 2, false},
    {"Open", 0, 3, 0, 0, 2, 2, true},
    {"Fetching", 1, 4, 0, 0, 2, 2, true},
    {"OpenCloseFails", 0, 3, -1, -1, 0, 3, true},
    {"FetchingCloseFails", 1, 4, -1, -1, 1, 4, true},
};

void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

class CloseTest : public StmtTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseTest, FreeStmtCloseAndCloseCursorAgree)
{
    const CloseCase& c = GetParam();
    for (bool fCloseCursor : {false, true}) {
        CLIStmtRec* p = Alloc();
        p->curstate = c.curstate;
        p->state = c.state;
        // Drops calls recorded so far, so the count below covers this close alone. The result is
        // set after it, for the same call.
        seam::Reset();
        seam::CloseCurResult() = c.closeResult;
        SQLRETURN rc = fCloseCursor ? ORACloseCursor(p) : ORAFreeStmt(p, SQL_CLOSE);
        EXPECT_EQ(rc, c.rc) << fCloseCursor;
        EXPECT_EQ(p->curstate, c.curstateAfter) << fCloseCursor;
        EXPECT_EQ(p->state, c.stateAfter) << fCloseCursor;
        EXPECT_EQ(seam::CloseCurCalls().size(), c.fCloses ? 1u : 0u) << fCloseCursor;
        EXPECT_EQ(dbc.pStmtLst[p->iStmt], p) << fCloseCursor;  // close never frees
        seam::Reset();
        // The failing cases leave the cursor open. Marking it closed lets TearDown drop the record
        // without another engine close.
        p->curstate = CLI_CUR_CLOSED;
    }
}

// The row's name becomes part of the test name, so it must be unique and hold only letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Close, CloseTest, ::testing::ValuesIn(kCloseCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StmtTest, UnknownOptionChangesNothing)
{
    CLIStmtRec* p = Alloc();
    p->state = CLI_STMT_EXECUTED;
    p->curstate = CLI_CUR_OPEN;
    std::strcpy(p->vcCurName, "C1");
    CLIStmtRec before;
    std::memcpy(&before, p, sizeof before);
    ORAStmt obefore = *ORAStmtOf(p);
    // None of these is one of the four ODBC options, 0 to 3. The cursor is open and the name set,
    // so a stray close or reset would show in the comparison.
    for (SQLSMALLINT fOption : {SQLSMALLINT(4), SQLSMALLINT(7), SQLSMALLINT(-1)}) {
        EXPECT_EQ(ORAFreeStmt(p, fOption), 0) << fOption;
        EXPECT_EQ(std::memcmp(p, &before, sizeof before), 0) << fOption;
        EXPECT_EQ(std::memcmp(ORAStmtOf(p), &obefore, sizeof obefore), 0) << fOption;
    }
    EXPECT_TRUE(seam::CloseCurCalls().empty());
    p->curstate = CLI_CUR_CLOSED;
}

// ---- unbind and reset parameters ---------------------------------------------------------

void GiveDescs(CLIDesc* d, int16_t cMax, int16_t cUsed)
{
    d->pDescItem = static_cast<CLIDescItem*>(CLIGetMemory(sizeof(CLIDescItem) * static_cast<size_t>(cMax)));
    std::memset(d->pDescItem, 0x11, sizeof(CLIDescItem) * static_cast<size_t>(cMax));
    // The fill pattern would make these pointers look like owned blocks, and a drop would try to
    // free them.
    for (int16_t i = 0; i < cMax; ++i) d->pDescItem[i].pIndicator = nullptr, d->pDescItem[i].vcColName = nullptr;
    d->cDescMax = cMax;
    d->cDesc = cUsed;
}

// Compares the whole element, padding included, so it holds only if the element was cleared as a
// block.
bool IsZero(const CLIDescItem& e)
{
    CLIDescItem z;
    std::memset(&z, 0, sizeof z);
    return std::memcmp(&e, &z, sizeof z) == 0;
}

TEST_F(StmtTest, UnbindClearsTheBoundColumnsOnly)
{
    CLIStmtRec* p = Alloc();
    GiveDescs(&p->appRow, 8, 3);
    GiveDescs(&p->appParam, 8, 2);
    SQLUINTEGER cRows = 0, cParams = 0;
    ORAStmtOf(p)->pRowsFetched = &cRows;
    ORAStmtOf(p)->iRowNum = 10;
    ORAStmtOf(p)->pParamsProcessed = &cParams;
    ORAStmtOf(p)->cParamSet = 5;

    EXPECT_EQ(ORAFreeStmt(p, SQL_UNBIND), 0);
    EXPECT_EQ(p->appRow.cDesc, 0);
    EXPECT_EQ(p->appRow.cDescMax, 8);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(IsZero(p->appRow.pDescItem[i])) << i;
    EXPECT_FALSE(IsZero(p->appRow.pDescItem[3]));  // not in use: left alone
    EXPECT_EQ(ORAStmtOf(p)->pRowsFetched, nullptr);
    EXPECT_EQ(ORAStmtOf(p)->iRowNum, 0);
    EXPECT_EQ(p->appParam.cDesc, 2);
    EXPECT_FALSE(IsZero(p->appParam.pDescItem[0]));
    EXPECT_EQ(ORAStmtOf(p)->pParamsProcessed, &cParams);
    EXPECT_EQ(ORAStmtOf(p)->cParamSet, 5);

    // Runs after the checks above have shown that unbinding left the parameter side alone.
    EXPECT_EQ(ORAFreeStmt(p, SQL_RESET_PARAMS), 0);
    EXPECT_EQ(p->appParam.cDesc, 0);
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(IsZero(p->appParam.pDescItem[i])) << i;
    EXPECT_FALSE(IsZero(p->appParam.pDescItem[2]));
    EXPECT_EQ(ORAStmtOf(p)->pParamsProcessed, nullptr);
    EXPECT_EQ(ORAStmtOf(p)->cParamSet, 0);
}

TEST_F(StmtTest, CountAboveTheElementsHeldIsCutToThem)
{
    CLIStmtRec* p = Alloc();
    // Claims nine elements where two exist. Clearing by cDesc alone would write seven elements
    // past the block.
    GiveDescs(&p->appRow, 2, 9);
    GiveDescs(&p->appParam, 2, 9);
    EXPECT_EQ(ORAFreeStmt(p, SQL_UNBIND), 0);
    EXPECT_EQ(ORAFreeStmt(p, SQL_RESET_PARAMS), 0);
    EXPECT_TRUE(IsZero(p->appRow.pDescItem[1]));
    EXPECT_TRUE(IsZero(p->appParam.pDescItem[1]));
}

// ---- drop ---------------------------------------------------------------------------------

// A statement that owns every kind of block a prepared and executed statement holds.
void Populate(CLIStmtRec* p)
{
    std::strcpy(p->vcCurName, "C_ORDERS");
    p->vcSqlStmt = static_cast<char*>(Block(64));
    p->cbSqlStmt = 64;
    ORowBuf& v = ORAStmtOf(p)->vRow;
    // Four elements are allocated but cDa says 2. Elements 0, 1 and 3 own blocks and 2 is marked
    // free, so a release has to go through cDaMax and heed fFree; stopping at cDa would leak
    // element 3.
    v.cDaMax = 4;
    v.cDa = 2;
    v.pORowData = static_cast<ORowData*>(CLIGetMemory(sizeof(ORowData) * 4));
    std::memset(v.pORowData, 0, sizeof(ORowData) * 4);
    for (int i = 0; i < 4; ++i) {
        bool fInUse = i != 2;  // an element in use may lie past cDa
        v.pORowData[i].fFree = fInUse ? 0 : ORA_ROW_FREE;
        if (fInUse) {
            v.pORowData[i].pData = Block(32);
            v.pORowData[i].pInd = static_cast<int16_t*>(Block(8));
            v.pORowData[i].cbLen = 8;
        }
    }
    GiveDescs(&p->appParam, 8, 2);
    GiveDescs(&p->appRow, 8, 2);
    GiveDescs(&p->impParam, 8, 2);
    p->impParam.pDescItem[0].pIndicator = Block(16);
    p->impParam.pDescItem[7].pIndicator = Block(16);  // past cDesc, within cDescMax
    GiveDescs(&p->impRow, 3, 2);
    p->impRow.pDescItem[0].vcColName = static_cast<char*>(Block(32));
    // Index 2 lies past cDesc but within cDescMax, so this name too is reached only by going
    // through all elements held.
    p->impRow.pDescItem[2].vcColName = static_cast<char*>(Block(41));
    p->state = CLI_STMT_EXECUTED;
}

// Under the sanitizer build every block above that the drop misses is reported as a leak.
TEST_F(StmtTest, DropReleasesEverythingAndGivesTheSlotBack)
{
    CLIStmtRec* keep = Alloc();
    CLIStmtRec* p = Alloc();
    Populate(p);
    ASSERT_EQ(ORAFreeStmt(p, SQL_DROP), 0);
    EXPECT_EQ(dbc.pStmtLst[1], nullptr);
    EXPECT_EQ(dbc.pStmtLst[0], keep);
    EXPECT_TRUE(seam::CloseCurCalls().empty());
    ASSERT_EQ(seam::ResetCurIdCalls().size(), 1u);
    EXPECT_EQ(seam::ResetCurIdCalls()[0].pStmt, p);
    // The cursor id must be reset while the Oracle part is still attached, so before that part is
    // freed.
    EXPECT_TRUE(seam::ResetCurIdCalls()[0].fHadORAStmt);
}

TEST_F(StmtTest, DropClosesAnOpenCursorFirst)
{
    CLIStmtRec* p = Alloc();
    Populate(p);
    p->curstate = CLI_CUR_FETCHING;
    ASSERT_EQ(ORAFreeStmt(p, SQL_DROP), 0);
    ASSERT_EQ(seam::CloseCurCalls().size(), 1u);
    // Only the address is compared, as the record is already gone.
    EXPECT_EQ(seam::CloseCurCalls()[0], p);
    EXPECT_EQ(dbc.pStmtLst[0], nullptr);
}

TEST_F(StmtTest, DropWhoseCloseFailsLeavesTheStatement)
{
    CLIStmtRec* p = Alloc();
    Populate(p);
    p->curstate = CLI_CUR_OPEN;
    // The close is tried before anything is released, so its failure must leave name, row buffer,
    // cursor state and table entry as they were.
    seam::CloseCurResult() = -1;
    EXPECT_EQ(ORAFreeStmt(p, SQL_DROP), -1);
    EXPECT_EQ(State(p), "HYC00");
    EXPECT_EQ(dbc.pStmtLst[0], p);
    EXPECT_STREQ(p->vcCurName, "C_ORDERS");
    EXPECT_EQ(p->curstate, 0);
    EXPECT_EQ(ORAStmtOf(p)->vRow.cDaMax, 4);
    EXPECT_TRUE(seam::ResetCurIdCalls().empty());
    p->curstate = CLI_CUR_CLOSED;  // TearDown drops it
}

TEST_F(StmtTest, DropOfARecordWithoutOracleOrTablePart)
{
    CLIStmtRec* p = Alloc();
    CLIFreeMemory(ORAStmtOf(p));
    // Cleared so that the drop does not free the same block again.
    p->pDrvStmt = nullptr;
    EXPECT_EQ(ORAFreeStmt(p, SQL_UNBIND), 0);
    EXPECT_EQ(ORAFreeStmt(p, SQL_RESET_PARAMS), 0);
    EXPECT_EQ(ORAFreeStmt(p, SQL_DROP), 0);
    EXPECT_EQ(dbc.pStmtLst[0], nullptr);

    // A record whose index names another statement's entry clears nothing but its own.
    CLIStmtRec* a = Alloc();
    CLIStmtRec* b = Alloc();
    // b sits at entry 1 but now claims 0, which is a's. The drop must see that entry 0 holds
    // another record and leave it.
    b->iStmt = a->iStmt;
    EXPECT_EQ(ORAFreeStmt(b, SQL_DROP), 0);
    EXPECT_EQ(dbc.pStmtLst[0], a);
    // The entry still points at freed memory, which TearDown would otherwise drop a second time.
    dbc.pStmtLst[1] = nullptr;  // b is gone
}

}  // namespace
