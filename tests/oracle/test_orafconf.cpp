// The driver's entry table and its load and unload work.
#include <gtest/gtest.h>

#include <map>
#include <regex>

#include "seams.h"

namespace {

// Brings entry points of different signatures to one pointer type, so that they fit in one map and
// compare with what SetupDBmsFunction returns.
void* Fn(auto* f) { return reinterpret_cast<void*>(f); }

// Function id -> the entry point that must serve it.
const std::map<int32_t, void*>& Served()
{
    // Built on the first call and shared by later ones. A map silently drops a repeated id, which
    // is why the test below checks the size before it relies on the contents.
    static const std::map<int32_t, void*> m = {
        {3, Fn(ORAAllocStmt)},        {4, Fn(ORABindCol)},          {5, Fn(ORACancel)},
        {6, Fn(ORAColAttribute)},     {7, Fn(ORAConnect)},          {8, Fn(ORADescribeCol)},
        {9, Fn(ORADisconnect)},       {10, Fn(ORAError)},           {11, Fn(ORAExecDirect)},
        {12, Fn(ORAExecute)},         {13, Fn(ORAFetch)},           {16, Fn(ORAFreeStmt)},
        {17, Fn(ORAGetCursorName)},   {18, Fn(ORANumResultCols)},   {19, Fn(ORAPrepare)},
        {20, Fn(ORARowCount)},        {21, Fn(ORASetCursorName)},   {22, Fn(ORABindParam)},
        {23, Fn(ORATransact)},        {40, Fn(ORAColumns)},         {42, Fn(ORAGetConnectOption)},
        {43, Fn(ORAGetData)},         {45, Fn(ORAGetInfo)},         {46, Fn(ORAGetStmtOption)},
        {50, Fn(ORASetConnectOption)}, {51, Fn(ORASetStmtOption)},  {54, Fn(ORATables)},
        {1003, Fn(ORACloseCursor)},   {1014, Fn(ORAGetStmtAttr)},   {1020, Fn(ORASetStmtAttr)},
        {0x10000, Fn(ORASetConnInfo)}, {0x20000, Fn(ORAChkConnInfo)},
    };
    return m;
}

TEST(SetupDBmsFunction, AnswersExactlyTheServedIds)
{
    ASSERT_EQ(Served().size(), 32u);
    for (const auto& [id, fn] : Served()) EXPECT_EQ(SetupDBmsFunction(id), fn) << id;

    // Ids just past the two large ones, other large values and the int32 limits, joined by the
    // whole range 0 to 3000. That range also contains served ids, so the loop skips those found in
    // the map.
    std::vector<int32_t> others = {0x10001, 0x20001, 0x30000, 0x1000000, -1, INT32_MIN, INT32_MAX};
    for (int32_t id = 0; id <= 3000; ++id) others.push_back(id);
    for (int32_t id : others) {
        if (Served().count(id) == 0) {
            EXPECT_EQ(SetupDBmsFunction(id), nullptr) << id;
        }
    }
}

TEST(SetupDBmsFunction, EveryServedIdHasASlotOfTheLibrary)
{
    // Counts the slots that get an entry point. A served id missing from the library's list would
    // leave the count at 31, even though SetupDBmsFunction answers it.
    const int32_t ids[CLI_FUNC_SLOTS] = CLI_FUNC_IDS;
    int cServed = 0;
    for (int32_t id : ids) cServed += SetupDBmsFunction(id) != nullptr;
    EXPECT_EQ(cServed, 32);
}

TEST(ProcessAttach, WritesTheBuildLineThenEmptiesTheTables)
{
    // Reads the very first lines of the logs, so it holds only while nothing has cleared them
    // since the load.
    std::vector<std::string> trace = tsup::Lines(tsup::Log::kTrace);
    ASSERT_GE(trace.size(), 3u);
    EXPECT_TRUE(std::regex_match(trace[0], std::regex(R"(\| orafconf:\d{6} \| load\.\.\. Multi Thread Dll\.)")))
        << trace[0];
    EXPECT_TRUE(std::regex_match(trace[1], std::regex(R"(\| ocommon:\d{6} \| ----- ORAInitDbcInfoHandle start\.)")))
        << trace[1];
    EXPECT_TRUE(std::regex_match(trace[2], std::regex(R"(\| ocommon:\d{6} \| ----- ORAInitDbcInfoHandle end\.)")))
        << trace[2];
    std::vector<std::string> sqlLog = tsup::Lines(tsup::Log::kSqlLog);
    ASSERT_FALSE(sqlLog.empty());
    EXPECT_EQ(sqlLog[0], "| load... Multi Thread Dll.");
}

TEST(ProcessDetach, FreesBothTables)
{
    // Both tables must be null here, because the assignments below would otherwise lose the lists
    // they pointed to.
    ASSERT_EQ(pDbcInfoList, nullptr);
    ASSERT_EQ(pPoolList, nullptr);
    pDbcInfoList = CLI_ListCreate();
    CLI_ListSetData(pDbcInfoList, 3, 0, nullptr, nullptr);
    pPoolList = CLI_ListCreate();
    ORATermDbcInfoHandle();  // the nodes go (a leak under the sanitizer build otherwise)
    EXPECT_EQ(pDbcInfoList, nullptr);
    EXPECT_EQ(pPoolList, nullptr);
    // Runs the start-up work again, so that later tests in this process do not begin from the
    // terminated state.
    ORAInitDbcInfoHandle();
}

TEST(Variant, CursorMapOfTheSixteenSlotBuild)
{
    EXPECT_EQ(ORAGetProfile()->cCurSlots, 16);
    // The map has one byte per cursor slot, so its size in bytes must reach the slot count; a
    // larger array is accepted.
    EXPECT_GE(sizeof(DbcInfo::fCurMap), 16u);
}

}  // namespace
