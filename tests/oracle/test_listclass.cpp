// Position list: positions and free places, exact keys, bad positions, and the 16-bit
// limits of its walks.
#include <gtest/gtest.h>

#include <cstring>

#include "clilog.h"
#include "listClass.h"
#include "seams.h"

namespace {

int gValue;  // a value the list must never free
void* const kValue = &gValue;

void* Block(const char* text)
{
    size_t n = std::strlen(text);
    void* p = CLIGetMemory(n);
    std::memcpy(p, text, n);
    return p;
}

void* Key(const char* text) { return const_cast<char*>(text); }

int Length(listClass* p)
{
    int n = 0;
    for (; p != nullptr; p = p->pNext) ++n;
    return n;
}

class ListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        seam::Reset();
        pHead = CLI_ListCreate();
        ASSERT_NE(pHead, nullptr);
    }
    void TearDown() override { CLI_ListFree(pHead); }
    listClass* pHead = nullptr;
};

TEST_F(ListTest, NewListOffersTheHeadFromItselfAndPositionOneAsNew)
{
    EXPECT_EQ(Length(pHead), 1);
    EXPECT_EQ(pHead->pKey, nullptr);
    EXPECT_EQ(pHead->pValue, nullptr);
    EXPECT_EQ(CLI_ListGetFreeIndex(pHead), 0);
    EXPECT_EQ(CLI_ListGetNewIndex(pHead), 1);
}

TEST_F(ListTest, WritingPastTheEndFillsTheGapWithFreeNodes)
{
    ASSERT_NE(CLI_ListSetData(pHead, 5, 0, nullptr, kValue), nullptr);
    EXPECT_EQ(Length(pHead), 6);
    EXPECT_EQ(CLI_ListGetData(pHead, 5), kValue);
    for (int16_t i = 1; i < 5; ++i) {
        EXPECT_EQ(CLI_ListGetData(pHead, i), nullptr) << i;
        EXPECT_EQ(CLI_ListGetKey(pHead, i), nullptr) << i;
    }
    EXPECT_EQ(CLI_ListGetNewIndex(pHead), 1);
    EXPECT_EQ(CLI_ListGetData(pHead, 6), nullptr);
    EXPECT_EQ(CLI_ListGetKey(pHead, 6), nullptr);
    EXPECT_EQ(Length(pHead), 6);  // reading past the end appends nothing
}

TEST_F(ListTest, RemovedPositionIsOfferedAgainAndItsBlocksAreFreed)
{
    for (int16_t i = 1; i <= 3; ++i) ASSERT_NE(CLI_ListSetData(pHead, i, 3, Block("key"), Block("rec")), nullptr);
    EXPECT_EQ(CLI_ListGetNewIndex(pHead), 4);
    CLI_ListRemoveData(pHead, 3);
    EXPECT_EQ(CLI_ListGetKey(pHead, 3), nullptr);
    EXPECT_EQ(CLI_ListGetData(pHead, 3), nullptr);
    EXPECT_EQ(CLI_ListGetNewIndex(pHead), 3);
    CLI_ListRemoveData(pHead, 40);  // past the end: nothing
    EXPECT_EQ(Length(pHead), 4);
    CLI_ListRemoveData(pHead, 1);
    CLI_ListRemoveData(pHead, 2);
}

TEST_F(ListTest, NegativePositionsAndLengthsChangeNothing)
{
    ASSERT_NE(CLI_ListSetData(pHead, 0, 3, Key("key"), kValue), nullptr);
    for (int16_t iPos : {int16_t(-1), CLI_LIST_LIMIT, int16_t(CLI_LIST_LIMIT + 1)}) {
        EXPECT_EQ(CLI_ListSetData(pHead, iPos, 1, Key("x"), &iPos), nullptr) << iPos;
        EXPECT_EQ(CLI_ListGetData(pHead, iPos), nullptr) << iPos;
        EXPECT_EQ(CLI_ListGetKey(pHead, iPos), nullptr) << iPos;
        CLI_ListRemoveData(pHead, iPos);  // would free the test's own key and value
    }
    EXPECT_EQ(CLI_ListSetData(pHead, 1, -1, Key("x"), kValue), nullptr);
    EXPECT_EQ(Length(pHead), 1);
    EXPECT_EQ(pHead->cbKey, 3);
    EXPECT_EQ(pHead->pKey, Key("key"));
    EXPECT_EQ(pHead->pValue, kValue);
}

TEST_F(ListTest, FindMatchesExactBytesOfUsedNodesOnly)
{
    CLI_ListSetData(pHead, 0, 9, Key("ORA@SCOTT"), kValue);
    CLI_ListSetData(pHead, 1, 9, Key("ora@scott"), kValue);
    CLI_ListSetData(pHead, 2, 7, Key("ORA@SYS"), nullptr);  // a key without a value is not in use
    CLI_ListSetData(pHead, 3, 0, Key(""), kValue);
    CLI_ListSetData(pHead, 4, 7, Key("ORA@SYS"), kValue);
    struct {
        const char* key;
        int32_t cb;
        int16_t at;
    } cases[] = {
        {"ORA@SCOTT", 9, 0}, {"ora@scott", 9, 1}, {"Ora@Scott", 9, -1}, {"ORA@SCOT", 8, -1},
        {"ORA@SCOTTX", 10, -1}, {"", 0, 3}, {"ORA@SYS", 7, 4}, {nullptr, 3, -1}, {"ORA", -3, -1},
    };
    for (const auto& c : cases) EXPECT_EQ(CLI_ListFindData(pHead, c.cb, c.key), c.at) << c.key << "/" << c.cb;
    // Positions count from the start node.
    EXPECT_EQ(CLI_ListFindData(pHead->pNext, 9, "ORA@SCOTT"), -1);
    EXPECT_EQ(CLI_ListFindData(pHead->pNext, 7, "ORA@SYS"), 3);
}

TEST_F(ListTest, FreeingTheListLeavesValuesAllocated)
{
    void* pKey = Block("key");
    void* pRec = Block("record");
    CLI_ListSetData(pHead, 2, 3, pKey, pRec);
    CLI_ListFree(pHead);
    pHead = nullptr;
    EXPECT_EQ(std::memcmp(pRec, "record", 6), 0);  // still ours (a freed block fails under ASan)
    CLIFreeMemory(pKey);
    CLIFreeMemory(pRec);
}

// ---- the 16-bit limits ----------------------------------------------------------------

// A list of cNodes nodes (positions 0 .. cNodes-1), all in use with the key "k"
// except where told.
listClass* UsedList(int32_t cNodes, int32_t iFreePos = -1)
{
    listClass* pHead = CLI_ListCreate();
    listClass* pLast = pHead;
    for (int32_t i = 1; i < cNodes; ++i) {
        auto* p = static_cast<listClass*>(CLIGetMemory(sizeof(listClass)));
        std::memset(p, 0, sizeof *p);
        pLast->pNext = p;
        pLast = p;
    }
    int32_t i = 0;
    for (listClass* p = pHead; p != nullptr; p = p->pNext, ++i) {
        if (i == iFreePos) continue;
        p->cbKey = 1;
        p->pKey = Key("k");
        p->pValue = kValue;
    }
    return pHead;
}

struct LimitCase {
    const char* name;
    int32_t cNodes;
    int32_t iFreePos;     // -1: every node in use
    int16_t fromHead;     // CLI_ListGetFreeIndex(head)
    int16_t newIndex;     // CLI_ListGetNewIndex(head)
    int cWarnings;        // "listClass SHRT_MAX !!!" reports of both calls
};

const LimitCase kLimitCases[] = {
    // Positions 0..32766 in use: the place after them is still answered.
    {"Full32767", 32767, -1, 32767, 32767, 0},
    // A 32768th node: the walk from the head stops at the limit mark; from position 1
    // the free place is the relative position 32767, which wraps to 0x8000.
    {"Full32768", 32768, -1, CLI_LIST_LIMIT, CLI_LIST_LIMIT, 1},
    // Past that the walk from position 1 also hits the limit mark: 0x8001.
    {"Full32769", 32769, -1, CLI_LIST_LIMIT, int16_t(CLI_LIST_LIMIT + 1), 2},
    // A free node at position 32767 lies beyond the walk from the head, not from position 1.
    {"FreeAt32767", 32768, 32767, CLI_LIST_LIMIT, 32767, 1},
    {"FreeAt32766", 32768, 32766, 32766, 32766, 0},
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

class ListLimitTest : public ::testing::TestWithParam<LimitCase> {};

TEST_P(ListLimitTest, WalksStopAtTheLimitMark)
{
    const LimitCase& c = GetParam();
    seam::Reset();
    fEventLogOn = true;
    listClass* pHead = UsedList(c.cNodes, c.iFreePos);
    EXPECT_EQ(CLI_ListGetFreeIndex(pHead), c.fromHead);
    EXPECT_EQ(CLI_ListGetNewIndex(pHead), c.newIndex);
    EXPECT_EQ(static_cast<int>(tsup::Lines(tsup::Log::kEvent).size()), c.cWarnings);
    for (const std::string& e : tsup::Lines(tsup::Log::kEvent)) EXPECT_EQ(e, "listClass SHRT_MAX !!!");
    CLI_ListFree(pHead);
}

INSTANTIATE_TEST_SUITE_P(Limits, ListLimitTest, ::testing::ValuesIn(kLimitCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ListLimit, WarningOnlyWithTheEventLogSwitchOn)
{
    seam::Reset();
    fEventLogOn = false;
    listClass* pHead = UsedList(32768);
    EXPECT_EQ(CLI_ListGetFreeIndex(pHead), CLI_LIST_LIMIT);
    EXPECT_TRUE(tsup::Lines(tsup::Log::kEvent).empty());
    fEventLogOn = true;
    CLI_ListFree(pHead);
}

TEST(ListLimit, FindAnswersTheLimitMarkPastPosition32766WithoutWarning)
{
    seam::Reset();
    fEventLogOn = true;
    listClass* pHead = UsedList(32769);
    int16_t i = 0;
    for (listClass* p = pHead; p != nullptr; p = p->pNext, ++i) {
        if (i == 32766) p->pKey = Key("a");
        if (i == 32767) p->pKey = Key("b");
    }
    EXPECT_EQ(CLI_ListFindData(pHead, 1, "a"), 32766);
    EXPECT_EQ(CLI_ListFindData(pHead, 1, "b"), CLI_LIST_LIMIT);
    EXPECT_EQ(CLI_ListFindData(pHead, 1, "z"), CLI_LIST_LIMIT);
    EXPECT_TRUE(tsup::Lines(tsup::Log::kEvent).empty());
    CLI_ListFree(pHead);
}

TEST(ListLimit, SetDataReachesPosition32767)
{
    listClass* pHead = CLI_ListCreate();
    ASSERT_NE(CLI_ListSetData(pHead, INT16_MAX, 0, nullptr, kValue), nullptr);
    EXPECT_EQ(Length(pHead), 32768);
    EXPECT_EQ(CLI_ListGetData(pHead, INT16_MAX), kValue);
    CLI_ListFree(pHead);
}

}  // namespace
