// The close steps of the XA engine on the XA build's objects, the cursor close
// replaced: a statement prepared again while open closes first, and a close that
// fails fails the prepare, the statement keeping its slot and its cursor; release
// closes a query that ran, whatever that close answers.
#include <gtest/gtest.h>

#include <cstring>

#include "oracle/seams.h"
#include "xa_util.h"
#include "xatm.h"

namespace {

class XaClose : public ::testing::Test {
protected:
    void SetUp() override
    {
        xatm_reset();
        info.fOpt = ORA_OPT_XA;
        info.cPrmMax = 16;
        dbc.dbcinfo = &info;
        dbc.state = CLI_DBC_CONNECTED;
        s.rec.parent = &dbc;
        ASSERT_GT(xatm_begin(), 0);
    }
    void TearDown() override
    {
        ORAResetCurByTrn(s.get());
        CLIFreeMemory(s.rec.vcSqlStmt);
        CLIFreeMemory(s.rec.impParam.pDescItem);
        CLIFreeMemory(s.rec.appParam.pDescItem);
        xatm_rollback();
    }
    CLIStmt* Head() { return static_cast<CLIStmt*>(s.get()); }
    seam::EngineCalls engine_{seam::EngineCalls::kStandIn, seam::EngineCalls::kCloseCur};
    DbcInfo info{};
    CLIDbc dbc{};
    xa::Stmt s;
};

TEST_F(XaClose, PreparedAgainAnOpenCursorIsClosedFirst)
{
    ASSERT_EQ(ORASetCurByTrn(s.get()), 0);
    s.rec.state = CLI_STMT_EXECUTED;
    s.rec.curstate = CLI_CUR_OPEN;
    // The close fails: the prepare fails with its row, the slot and the cursor stay.
    seam::CloseCurResult() = -1;
    EXPECT_EQ(ORAPrepare(Head(), reinterpret_cast<SQLCHAR*>(const_cast<char*>("select 1 from dual")), SQL_NTS),
              SQL_ERROR);
    EXPECT_EQ(seam::CloseCurCalls().size(), 1u);
    EXPECT_STREQ(s.rec.sqlca.sqlerr, "HYC00");
    EXPECT_EQ(s.ora.iCurId, 0);
    EXPECT_NE(s.ora.iTrnId, -1);
    EXPECT_EQ(s.rec.curstate, CLI_CUR_OPEN);
    EXPECT_EQ(s.rec.state, CLI_STMT_EXECUTED);
    // The close succeeds: the cursor is closed before the slot is given back.
    seam::CloseCurResult() = 0;
    seam::CloseCurCalls().clear();
    ORAPrepare(Head(), reinterpret_cast<SQLCHAR*>(const_cast<char*>("select 1 from dual")), SQL_NTS);
    EXPECT_EQ(seam::CloseCurCalls().size(), 1u);
    EXPECT_EQ(s.rec.curstate, CLI_CUR_CLOSED);
    // Not open: nothing to close.
    seam::CloseCurCalls().clear();
    ORAPrepare(Head(), reinterpret_cast<SQLCHAR*>(const_cast<char*>("select 1 from dual")), SQL_NTS);
    EXPECT_TRUE(seam::CloseCurCalls().empty());
}

// Release of a query that ran: closed again, a failure not counting; a statement
// only allocated, or not a query, runs no close.
TEST_F(XaClose, ReleaseClosesAQueryThatRanWhateverTheCloseAnswers)
{
    struct Case {
        int32_t kind, state, curstate;
        int closeResult;
        size_t cClosed;
        SQLRETURN rc;
    } cases[] = {
        {CLI_KIND_SELECT, CLI_STMT_PREPARED, CLI_CUR_CLOSED, -1, 1, SQL_SUCCESS},
        {CLI_KIND_SELECT, CLI_STMT_EXECUTED, CLI_CUR_NO_RESULT, -1, 1, SQL_SUCCESS},
        {CLI_KIND_SELECT, CLI_STMT_ALLOCATED, CLI_CUR_CLOSED, 0, 0, SQL_SUCCESS},
        {CLI_KIND_ORDINARY, CLI_STMT_EXECUTED, CLI_CUR_NO_RESULT, 0, 0, SQL_SUCCESS},
        {CLI_KIND_SELECT, CLI_STMT_EXECUTED, CLI_CUR_OPEN, -1, 1, SQL_ERROR},
        {CLI_KIND_SELECT, CLI_STMT_FETCHING, CLI_CUR_FETCHING, 0, 1, SQL_SUCCESS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + std::to_string(c.state) + " " + std::to_string(c.curstate));
        s.rec.kind = c.kind;
        s.rec.state = c.state;
        s.rec.curstate = c.curstate;
        seam::CloseCurResult() = c.closeResult;
        seam::CloseCurCalls().clear();
        EXPECT_EQ(ORAFreeStmt(Head(), SQL_CLOSE), c.rc);
        EXPECT_EQ(seam::CloseCurCalls().size(), c.cClosed);
        EXPECT_EQ(s.rec.curstate, c.rc == SQL_SUCCESS ? CLI_CUR_CLOSED : c.curstate);
    }
}

}  // namespace
