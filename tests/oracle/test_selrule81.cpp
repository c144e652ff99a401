// The Oracle 8.1 select-list rule, through the objects of oralink81_m: a NUMBER's scale
// -127 is tested before its precision 0, so an unconstrained NUMBER counts 8 bytes and
// is a double whatever NUMBER_2_DOUBLE says; no "ibScale"/"ibPrec" lines.
#include "desc_fixture.h"

using namespace desc;

namespace {

// Feeds made-up column descriptions to the 8.1 select-list code and checks what it derives from
// type, precision and scale. The first test fills the SQLDA by hand and calls ORASetDimSiz alone
// to get the rows per array fetch; the second goes through Describe and reads the row buffer and
// the row descriptor. The row counts fit one budget of 29900 bytes divided by the row's size:
// 29900 / 8 gives 3737, / 13 gives 2300 and / 41 gives 729. The array size caps the result, and a
// LONG or LONG RAW column makes it 1.
TEST_F(DescTest, RowsPerArrayFetchOfTheEightOneRule)
{
    struct Case {
        const char* what;
        int16_t cDimMax;
        std::vector<Item> items;
        int16_t cSelDim;
    } cases[] = {
        {"VARCHAR2(4000)", 100, {{"V", ORART_VARCHAR2, 4000}}, 7},
        {"unconstrained NUMBER", 100, {{"N", ORART_NUMBER, NumberLen(0, -127)}}, 100},
        {"unconstrained NUMBER, a large array", 5000, {{"N", ORART_NUMBER, NumberLen(0, -127)}}, 3737},
        {"REAL counts 4", 10000, {{"N", ORART_NUMBER, NumberLen(63, -127)}}, 7475},
        {"NUMBER(0,0) counts 41", 5000, {{"N", ORART_NUMBER, NumberLen(0, 0)}}, 729},
        {"NUMBER(10,2) counts 13", 5000, {{"N", ORART_NUMBER, NumberLen(10, 2)}}, 2300},
        {"a LONG stops the count", 100,
         {{"N", ORART_NUMBER, NumberLen(0, -127)}, {"L", ORART_LONG, 0}, {"W", ORART_VARCHAR2, 4000}}, 1},
        {"a LONG RAW first", 100, {{"R", Nullable(ORART_LONGRAW), 0}, {"N", ORART_NUMBER, NumberLen(0, -127)}}, 1},
        {"array size 1", 1, {{"V", ORART_VARCHAR2, 10}}, 1},
    };
    for (const Case& c : cases) {
        // A new statement for each case, so cSelDim cannot be left over from the one before.
        CLIStmtRec* p = NewStmt(2);
        info.cDimMax = c.cDimMax;
        SQLDA* sdp = info.sdp;
        for (size_t i = 0; i < c.items.size(); ++i) {
            sdp->T[i] = c.items[i].T;
            sdp->L[i] = c.items[i].L;
        }
        sdp->F = static_cast<int32_t>(c.items.size());
        ORASetDimSiz(sdp, &info, ORAStmtOf(p));
        EXPECT_EQ(ORAStmtOf(p)->vRow.cSelDim, c.cSelDim) << c.what;
    }
}

TEST_F(DescTest, NumbersOfTheEightOneRule)
{
    struct Case {
        const char* what;
        int32_t L;
        // Among these cases the option changes only NUMBER(0,0), from 41 bytes of text to a
        // double. Any other precision or scale gives the same result with it on.
        bool fNumberDouble;
        int16_t fBuffType;
        // Text buffers take the precision plus 3: 10 gives 13, and precision 0 counts as 38 and
        // gives 41.
        int32_t cbLen;
        // REAL is told apart by its precision of 63, yet is still fetched into an 8-byte buffer.
        int16_t fSqlType;
        int16_t cbPrec;
        int16_t cbScale;
    } cases[] = {
        {"unconstrained", NumberLen(0, -127), false, ORART_FLOAT, 8, SQL_DOUBLE, 38, 0},
        {"unconstrained, NUMBER_2_DOUBLE", NumberLen(0, -127), true, ORART_FLOAT, 8, SQL_DOUBLE, 38, 0},
        {"REAL", NumberLen(63, -127), false, ORART_FLOAT, 8, SQL_REAL, 63, 0},
        {"FLOAT(126)", NumberLen(126, -127), false, ORART_FLOAT, 8, SQL_DOUBLE, 126, 0},
        {"NUMBER(10,2)", NumberLen(10, 2), true, ORART_VARCHAR2, 13, SQL_NUMERIC, 10, 2},
        {"NUMBER(0,0)", NumberLen(0, 0), false, ORART_VARCHAR2, 41, SQL_NUMERIC, 38, 0},
        {"NUMBER(0,0), NUMBER_2_DOUBLE", NumberLen(0, 0), true, ORART_FLOAT, 8, SQL_DOUBLE, 38, 0},
        {"NUMBER(0,2) keeps its scale", NumberLen(0, 2), true, ORART_VARCHAR2, 41, SQL_NUMERIC, 38, 2},
    };
    for (const Case& c : cases) {
        // Assigns the whole option word, so nothing carries over from the previous case.
        info.fOpt = c.fNumberDouble ? ORA_OPT_NUMBER_DOUBLE : 0;
        CLIStmtRec* p = NewStmt(2);
        // Cleared just before Describe, so the search below sees only the lines of this call.
        seam::ClearLogLines();
        ASSERT_EQ(Describe(p, {{"N", ORART_NUMBER, c.L}}), 0) << c.what;
        const ORowData& r = ORAStmtOf(p)->vRow.pORowData[0];
        EXPECT_EQ(r.fBuffType, c.fBuffType) << c.what;
        EXPECT_EQ(r.cbLen, c.cbLen) << c.what;
        const CLIDescItem& imp = p->impRow.pDescItem[0];
        EXPECT_EQ(imp.fType, c.fSqlType) << c.what;
        // The descriptor's cbLen stays 0; the fetch length is kept in the row buffer, and
        // cbOctedLen holds the packed precision and scale unchanged.
        EXPECT_EQ(imp.cbLen, 0) << c.what;
        EXPECT_EQ(imp.cbOctedLen, c.L) << c.what;
        EXPECT_EQ(imp.cbPrec, c.cbPrec) << c.what;
        EXPECT_EQ(imp.cbScale, c.cbScale) << c.what;
        for (const std::string& line : seam::TraceLines()) {
            EXPECT_EQ(line.find("ibScale"), std::string::npos) << line;
            EXPECT_EQ(line.find("ibPrec"), std::string::npos) << line;
        }
    }
}

}  // namespace
