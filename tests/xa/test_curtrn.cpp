// The cursor-slot table per global transaction, on the XA build's objects: entries
// by name, 48 slots each, release and removal, and the name provider's part.
#include <gtest/gtest.h>

#include <string>

#include "clilog.h"
#include "xa_util.h"
#include "xatm.h"

namespace {

class CurByTrn : public ::testing::Test {
protected:
    void SetUp() override
    {
        ORATermCurByTrnHandle();
        ORAInitCurByTrnHandle();
        xatm_reset();
    }
    void TearDown() override
    {
        if (xatm_current() != 0) xatm_rollback();
        ORATermCurByTrnHandle();
        xatm_reset();
    }
    int16_t Assign(xa::Stmt& s, const std::string& name)
    {
        return ORAAssignTrnCur(s.get(), name.data(), static_cast<int32_t>(name.size()));
    }
};

TEST_F(CurByTrn, FirstAssignmentTakesPositionZeroAndSlotZero)
{
    EXPECT_EQ(CurByTrnHandle, nullptr);
    xa::Stmt s;
    EXPECT_EQ(Assign(s, "T1"), 0);
    EXPECT_NE(CurByTrnHandle, nullptr);
    EXPECT_EQ(s.ora.iTrnId, 0);
    EXPECT_EQ(s.ora.iCurId, 0);
}

TEST_F(CurByTrn, FortyEightSlotsPerTransaction)
{
    xa::Stmt s[49];
    for (int i = 0; i < 48; ++i) EXPECT_EQ(Assign(s[i], "T1"), i);
    EXPECT_EQ(Assign(s[48], "T1"), ORA_TRN_FULL);
    EXPECT_EQ(s[48].ora.iTrnId, -1);
    EXPECT_EQ(s[48].ora.iCurId, -1);
    xa::Stmt other;
    EXPECT_EQ(Assign(other, "T2"), 0);
    EXPECT_EQ(other.ora.iTrnId, 1);

    // Prepared again in its transaction: its own slot back first, then the lowest.
    EXPECT_EQ(Assign(s[30], "T1"), 30);
    ORAReleaseTrnCur(s[5].get());
    EXPECT_EQ(Assign(s[30], "T1"), 5);
    // The statement that found the transaction full takes the slot freed since.
    EXPECT_EQ(Assign(s[48], "T1"), 30);
}

TEST_F(CurByTrn, NamesMatchByLengthAndBytes)
{
    xa::Stmt a, b, c, d, e;
    EXPECT_EQ(Assign(a, "GTX1"), 0);
    EXPECT_EQ(Assign(b, "GTX10"), 0);  // a longer name with the same start
    EXPECT_EQ(Assign(c, "gtx1"), 0);   // case matters
    EXPECT_EQ(Assign(d, ""), 0);       // the empty name is a name of its own
    EXPECT_EQ(Assign(e, ""), 1);
    EXPECT_EQ(a.ora.iTrnId, 0);
    EXPECT_EQ(b.ora.iTrnId, 1);
    EXPECT_EQ(c.ora.iTrnId, 2);
    EXPECT_EQ(d.ora.iTrnId, 3);
    EXPECT_EQ(e.ora.iTrnId, 3);
    EXPECT_EQ(xa::HeldEntries(), 4);
}

TEST_F(CurByTrn, LastReleaseRemovesTheEntry)
{
    xa::Stmt a1, a2, b, c;
    Assign(a1, "A");
    Assign(a2, "A");
    Assign(b, "B");
    ORAReleaseTrnCur(a1.get());
    EXPECT_EQ(xa::HeldEntries(), 2);
    fTraceOn = true;
    ORAResetCurByTrn(a2.get());
    fTraceOn = false;
    EXPECT_EQ(a2.ora.iTrnId, -1);
    EXPECT_EQ(a2.ora.iCurId, -1);
    EXPECT_EQ(xa::HeldEntries(), 1);
    EXPECT_TRUE(tsup::Holds(tsup::Log::kTrace, "Call. CLI_ListRemoveData"));
    // The next new name takes the freed position.
    EXPECT_EQ(Assign(c, "C"), 0);
    EXPECT_EQ(c.ora.iTrnId, 0);
    // A statement without a slot: nothing changes.
    xa::Stmt none;
    ORAResetCurByTrn(none.get());
    EXPECT_EQ(xa::HeldEntries(), 2);
    // A statement moved to another transaction leaves its old entry.
    EXPECT_EQ(Assign(b, "C"), 1);
    EXPECT_EQ(xa::HeldEntries(), 1);
}

TEST_F(CurByTrn, SlotsComeFromTheCallingThreadsTransaction)
{
    xa::Stmt outside1, outside2, inside;
    // Without a transaction every statement shares the fallback name's entry.
    EXPECT_EQ(ORASetCurByTrn(outside1.get()), 0);
    EXPECT_EQ(ORASetCurByTrn(outside2.get()), 1);
    ASSERT_GT(xatm_begin(), 0);
    EXPECT_EQ(ORASetCurByTrn(inside.get()), 0);
    EXPECT_EQ(inside.ora.iTrnId, 1);
    XatmCounters k{};
    xatm_counters(&k);
    EXPECT_EQ(k.cBufferAllocated, k.cBufferFreed);

    // No buffer even for the fallback: no memory, nothing freed that was not given,
    // and the statement holds no slot.
    xatm_fail(XATM_FAIL_NO_BUFFER);
    EXPECT_EQ(ORASetCurByTrn(inside.get()), ORA_TRN_NO_MEMORY);
    EXPECT_EQ(inside.ora.iTrnId, -1);
    EXPECT_EQ(inside.ora.iCurId, -1);
    xatm_fail(0);
    XatmCounters k2{};
    xatm_counters(&k2);
    EXPECT_EQ(k2.cBufferFreed, k.cBufferFreed);
    EXPECT_EQ(xa::HeldEntries(), 1);
}

}  // namespace
