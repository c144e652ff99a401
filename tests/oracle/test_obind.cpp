// Parameter and column binding, the column binding matrix, and what ORADescribeCol,
// ORAColAttribute, ORANumResultCols and ORARowCount read back.
#include <climits>

#include "desc_fixture.h"

using namespace desc;

namespace {

// ---- parameters ---------------------------------------------------------------------------

TEST_F(DescTest, BindParamGrowsBothSetsInStepsOfEightAndKeepsEarlierBindings)
{
    CLIStmtRec* p = NewStmt(1);
    char buf9[4] = "ab";
    SQLINTEGER len9 = SQL_NTS;
    // Capacity is the number bound rounded up to a multiple of eight: 9 gives 16, 17 gives 24, and
    // 16 still fits 16. cDesc is the highest number bound so far, so binding 3 after 9 leaves it
    // at 9, and binding 1 after 17 leaves it at 17.
    struct Step {
        SQLSMALLINT iPar;
        int16_t cMax;
        int16_t cDesc;
    } steps[] = {{9, 16, 9}, {3, 16, 9}, {16, 16, 16}, {17, 24, 17}, {1, 24, 17}};
    for (const Step& s : steps) {
        void* value = s.iPar == 9 ? static_cast<void*>(buf9) : nullptr;
        ASSERT_EQ(ORABindParam(p, s.iPar, SQL_C_CHAR, SQL_VARCHAR, 2, 0, value, &len9), 0) << s.iPar;
        EXPECT_EQ(p->appParam.cDescMax, s.cMax) << s.iPar;
        EXPECT_EQ(p->impParam.cDescMax, s.cMax) << s.iPar;
        EXPECT_EQ(p->appParam.cDesc, s.cDesc) << s.iPar;
        EXPECT_EQ(p->impParam.cDesc, s.cDesc) << s.iPar;
        EXPECT_EQ(p->appParam.pDescItem[8].rgbValue, buf9) << "parameter 9 after binding " << s.iPar;
    }
    EXPECT_EQ(p->appParam.pDescItem[1].fType, 0);  // never bound: still clear
}

TEST_F(DescTest, BindParamAtTheLastNumberStaysWithinTheSixteenBitCount)
{
    CLIStmtRec* p = NewStmt(1);
    SQLINTEGER len = 4;
    SQLINTEGER v = 7;
    // Rounding 32767 up to a multiple of eight gives 32768, which as a signed 16-bit count would
    // be -32768. The capacity is expected to stop at 32767, which still covers the last element,
    // index 32766.
    ASSERT_EQ(ORABindParam(p, 32767, SQL_C_LONG, SQL_INTEGER, 4, 0, &v, &len), 0);
    EXPECT_EQ(p->appParam.cDescMax, 32767);
    EXPECT_EQ(p->impParam.cDescMax, 32767);
    EXPECT_EQ(p->appParam.pDescItem[32766].rgbValue, &v);
}

TEST_F(DescTest, BindParamFillsTheApplicationAndImplementationElements)
{
    CLIStmtRec* p = NewStmt(1);
    char text[8] = "x";
    SQLINTEGER len = SQL_NTS;
    // 70000 does not fit 16 bits: cbOctedLen keeps it whole, while cbPrec holds 70000 - 65536 =
    // 4464. Code that needs the true length of a long parameter has to read cbOctedLen.
    ASSERT_EQ(ORABindParam(p, 2, SQL_C_CHAR, SQL_VARCHAR, 70000, 3, text, &len), 0);
    const CLIDescItem& app = p->appParam.pDescItem[1];
    EXPECT_EQ(app.fType, SQL_C_CHAR);
    EXPECT_EQ(app.rgbValue, text);
    EXPECT_EQ(app.pcbValue, &len);
    EXPECT_EQ(app.pIndicator, &len);
    EXPECT_EQ(app.cbIndWidth, 4);
    EXPECT_EQ(app.cbLenWidth, 4);
    const CLIDescItem& imp = p->impParam.pDescItem[1];
    EXPECT_EQ(imp.fType, SQL_VARCHAR);
    EXPECT_EQ(imp.cbOctedLen, 70000);
    EXPECT_EQ(imp.cbPrec, 4464);  // the length in 16 bits
    EXPECT_EQ(imp.cbScale, 3);

    // A date/time buffer type makes the element type 9 whatever SQL type is passed.
    ASSERT_EQ(ORABindParam(p, 3, SQL_TIMESTAMP, SQL_CHAR, 19, 0, text, &len), 0);
    // The two elements divide the information: the implementation side holds the general code 9
    // with the exact type in fDateType, while the application side keeps the buffer type as
    // passed.
    EXPECT_EQ(p->impParam.pDescItem[2].fType, 9);
    EXPECT_EQ(p->impParam.pDescItem[2].fDateType, SQL_TIMESTAMP);
    EXPECT_EQ(p->appParam.pDescItem[2].fType, SQL_TIMESTAMP);
}

TEST_F(DescTest, BindParamSendsAnExecutedStatementBackToPrepared)
{
    // State 3 goes back to 2; 1, 2 and 4 stay as they are. Each case writes its state into a new
    // statement, so none inherits an earlier result.
    struct Case {
        int32_t state, expect;
    } cases[] = {{1, 1}, {2, 2}, {3, 2}, {4, 4}};
    for (const Case& c : cases) {
        CLIStmtRec* p = NewStmt(1);
        p->state = c.state;
        SQLINTEGER len = 0;
        ASSERT_EQ(ORABindParam(p, 1, SQL_C_LONG, SQL_INTEGER, 4, 0, &len, &len), 0);
        EXPECT_EQ(p->state, c.expect) << c.state;
    }
}

TEST_F(DescTest, BindParamBelowOneIsRefusedAndChangesNothing)
{
    CLIStmtRec* p = NewStmt(1);
    SQLINTEGER len = 0;
    // The element index is the number minus one, so 0 would address index -1, and SHRT_MIN - 1 cut
    // to 16 bits would become 32767, which looks valid. The refusal has to come before the set
    // grows, which the two zero counts show.
    for (SQLSMALLINT iPar : {0, -1, SHRT_MIN}) {
        EXPECT_EQ(ORABindParam(p, iPar, SQL_C_LONG, SQL_INTEGER, 4, 0, &len, &len), -1);
        EXPECT_EQ(State(p), "07008");
        EXPECT_EQ(p->appParam.cDescMax, 0);
        EXPECT_EQ(p->appParam.cDesc, 0);
    }
    EXPECT_EQ(ORABindParam(nullptr, 1, SQL_C_LONG, SQL_INTEGER, 4, 0, &len, &len), -1);
}

// ---- the column binding matrix -------------------------------------------------------------

const int16_t kSqlTypes[] = {1, 2, 3, 4, 5, 6, 7, 8, 12, 20, 22, 91, 92, 93};

TEST(ColBindMatrix, WhichSqlTypesEachBufferTypeAccepts)
{
    // The column types of kSqlTypes that a row does not list must be refused. cbRoomOf20 is the
    // room left of a 20-byte buffer: the two character types give up one byte for the terminator
    // and get 19, the fixed-size types get 20.
    struct Row {
        int16_t fBufType;
        std::vector<int16_t> allowed;
        int32_t cbRoomOf20;
    } rows[] = {
        {SQL_C_CHAR, {1, 2, 3, 4, 5, 6, 7, 8, 12, 20, 22, 91, 92, 93}, 19},
        {SQL_VARCHAR, {1, 2, 3, 4, 5, 6, 7, 8, 12, 20, 22, 91, 92, 93}, 19},
        {SQL_C_LONG, {2, 3, 4, 5, 6, 7, 8}, 20},
        {SQL_C_SHORT, {2, 3, 5, 6, 7, 8}, 20},
        {6, {2, 3, 6, 7, 8}, 20},
        {SQL_C_FLOAT, {2, 3, 6, 7, 8}, 20},
        {SQL_C_DOUBLE, {2, 3, 6, 7, 8}, 20},
    };
    for (const Row& r : rows) {
        for (int16_t fSql : kSqlTypes) {
            const bool fAllowed = std::find(r.allowed.begin(), r.allowed.end(), fSql) != r.allowed.end();
            int16_t fType = -9;
            int32_t cbRoom = -9;
            const int32_t row = ORAColBindType(fSql, r.fBufType, 20, &fType, &cbRoom);
            if (fAllowed) {
                EXPECT_EQ(row, 0) << r.fBufType << " x " << fSql;
                EXPECT_EQ(fType, r.fBufType) << r.fBufType << " x " << fSql;
                EXPECT_EQ(cbRoom, r.cbRoomOf20) << r.fBufType << " x " << fSql;
            } else {
                EXPECT_EQ(row, cli::ERR_BUFFER_ATTR) << r.fBufType << " x " << fSql;
                EXPECT_EQ(fType, -9) << "nothing written on a refusal";
            }
        }
    }
    // ERR_BUFFER_TYPE is for a code that is no buffer type at all, ERR_BUFFER_ATTR above for a
    // known buffer type that does not suit the column. 2 and 3 are column types in kSqlTypes and
    // still refused as buffer types. ORABindCol reports the two errors as HY003 and 07006.
    int16_t fType = 0;
    int32_t cbRoom = 0;
    for (int16_t fBuf : {0, 2, 3, 9, 91, 100, -1})
        EXPECT_EQ(ORAColBindType(SQL_VARCHAR, fBuf, 20, &fType, &cbRoom), cli::ERR_BUFFER_TYPE) << fBuf;
}

TEST(ColBindMatrix, DefaultBufferTypeFollowsTheColumn)
{
    // With SQL_C_DEFAULT the room is one byte less than for the same type named outright: 20 bytes
    // give 18 instead of 19 for characters, and 19 instead of 20 for fixed sizes. Type 22 has no
    // mapping here, so the answer is still SQL_C_DEFAULT and still a success.
    struct Case {
        int16_t fSql;
        int16_t fType;
        int32_t cbRoom;
    } cases[] = {
        {1, SQL_C_CHAR, 18},  {2, SQL_C_CHAR, 18},  {3, SQL_C_CHAR, 18},    {20, SQL_C_CHAR, 18},
        {91, SQL_C_CHAR, 18}, {92, SQL_C_CHAR, 18}, {93, SQL_C_CHAR, 18},   {12, SQL_VARCHAR, 18},
        {4, SQL_C_LONG, 19},  {5, SQL_C_SHORT, 19}, {7, SQL_C_FLOAT, 19},   {6, SQL_C_DOUBLE, 19},
        {8, SQL_C_DOUBLE, 19}, {22, SQL_C_DEFAULT, 19},
    };
    for (const Case& c : cases) {
        int16_t fType = 0;
        int32_t cbRoom = 0;
        ASSERT_EQ(ORAColBindType(c.fSql, SQL_C_DEFAULT, 20, &fType, &cbRoom), 0) << c.fSql;
        EXPECT_EQ(fType, c.fType) << c.fSql;
        EXPECT_EQ(cbRoom, c.cbRoom) << c.fSql;
    }
}

// A character buffer must hold the terminator: a room below 0 would be a negative copy.
TEST(ColBindMatrix, CharacterBufferWithoutRoomForTheTerminator)
{
    // The smallest length accepted for text is 1 when the character type is named and 2 when it
    // comes from the default, which takes off two bytes: 2 - 2 leaves 0, while 1 - 2 would leave
    // -1. A room of 0 is valid and holds the terminator alone.
    struct Case {
        int16_t fBuf;
        int16_t fSql;
        int32_t cbValueMax;
        int32_t row;
        int32_t cbRoom;
    } cases[] = {
        {SQL_C_CHAR, 12, 0, cli::ERR_BUFFER_LENGTH, 0},
        {SQL_C_CHAR, 12, -5, cli::ERR_BUFFER_LENGTH, 0},
        {SQL_C_CHAR, 12, 1, 0, 0},
        {SQL_VARCHAR, 12, 0, cli::ERR_BUFFER_LENGTH, 0},
        {SQL_VARCHAR, 12, 1, 0, 0},
        {SQL_C_DEFAULT, 12, 1, cli::ERR_BUFFER_LENGTH, 0},
        {SQL_C_DEFAULT, 1, 1, cli::ERR_BUFFER_LENGTH, 0},
        {SQL_C_DEFAULT, 93, 2, 0, 0},
        {SQL_C_LONG, 4, 0, 0, 0},  // a fixed-size buffer does not use its length
    };
    for (const Case& c : cases) {
        int16_t fType = 0;
        int32_t cbRoom = -9;
        EXPECT_EQ(ORAColBindType(c.fSql, c.fBuf, c.cbValueMax, &fType, &cbRoom), c.row)
            << c.fBuf << " x " << c.fSql << " len " << c.cbValueMax;
        if (c.row == 0) {
            EXPECT_EQ(cbRoom, c.cbRoom);
        }
    }
}

// ---- columns through the entry points --------------------------------------------------------

class ColumnTest : public DescTest {
protected:
    void SetUp() override
    {
        DescTest::SetUp();
        p = NewStmt(2);
        // The columns cover what the tests below tell apart: text, a number with precision and
        // scale, a number of scale -127 that reads back as SQL_DOUBLE, and a date. If describing
        // fails, the fatal assertion keeps gtest from running the test body.
        ASSERT_EQ(Describe(p, {{"NAME", ORART_VARCHAR2, 30},
                               {"QUANTITY", Nullable(ORART_NUMBER), NumberLen(10, 2)},
                               {"PRICE", ORART_NUMBER, NumberLen(126, -127)},
                               {"SOLD", Nullable(ORART_DATE), 7}}),
                  0);
    }
    CLIStmtRec* p = nullptr;
};

TEST_F(ColumnTest, BindColStoresTheMappedTypeAndRoom)
{
    char buf[20];
    SQLINTEGER len = 0;
    // The column is VARCHAR2, so the default becomes SQL_VARCHAR, and cbOctedLen holds the room
    // left for data, 20 - 2 = 18, not the buffer's size.
    ASSERT_EQ(ORABindCol(p, 1, SQL_C_DEFAULT, buf, sizeof buf, &len), 0);
    const CLIDescItem& a = p->appRow.pDescItem[0];
    EXPECT_EQ(a.fType, SQL_VARCHAR);
    EXPECT_EQ(a.cbOctedLen, 18);
    EXPECT_EQ(a.rgbValue, buf);
    EXPECT_EQ(a.pcbValue, &len);
    EXPECT_EQ(a.pIndicator, &len);
    EXPECT_EQ(a.cbIndWidth, 4);
    EXPECT_EQ(a.cbLenWidth, 4);

    double d = 0;
    ASSERT_EQ(ORABindCol(p, 3, SQL_C_DEFAULT, &d, sizeof d, nullptr), 0);
    EXPECT_EQ(p->appRow.pDescItem[2].fType, SQL_C_DOUBLE);  // FLOAT(126) is DOUBLE
    ASSERT_EQ(ORABindCol(p, 4, SQL_C_DEFAULT, buf, sizeof buf, &len), 0);
    EXPECT_EQ(p->appRow.pDescItem[3].fType, SQL_C_CHAR);  // the date's sub-code 93 counts
}

TEST_F(ColumnTest, BindColRefusalsLeaveTheElementAsItWas)
{
    char buf[20];
    SQLINTEGER len = 0;
    ASSERT_EQ(ORABindCol(p, 2, SQL_C_CHAR, buf, sizeof buf, &len), 0);
    const CLIDescItem before = p->appRow.pDescItem[1];
    struct Case {
        SQLSMALLINT iCol;
        SQLSMALLINT fBuf;
        SQLINTEGER cbMax;
        const char* state;
    } cases[] = {
        {2, SQL_C_LONG, 4, nullptr},        // NUMERIC accepts a 32-bit integer ...
        {4, SQL_C_SHORT, 2, "07006"},       // ... a date does not
        {1, SQL_C_DOUBLE, 8, "07006"},      // nor text a double
        {2, 2, 8, "HY003"},                 // no such buffer type
        {2, SQL_C_CHAR, 0, "HY090"},        // no room for the terminator
        {2, SQL_VARCHAR, 0, "HY090"},
        {5, SQL_C_CHAR, 8, "07009"},        // beyond the described columns
        {0, SQL_C_CHAR, 8, "07008"},
    };
    for (const Case& c : cases) {
        CLIClearError(p);
        // The row with a null state is the one that succeeds. It overwrites column 2, so the first
        // binding is made again with the same arguments to bring the element back to the copy in
        // before.
        if (c.state == nullptr) {
            EXPECT_EQ(ORABindCol(p, c.iCol, c.fBuf, buf, c.cbMax, &len), 0);
            ASSERT_EQ(ORABindCol(p, 2, SQL_C_CHAR, buf, sizeof buf, &len), 0);
            continue;
        }
        EXPECT_EQ(ORABindCol(p, c.iCol, c.fBuf, buf, c.cbMax, &len), -1) << c.iCol << "/" << c.fBuf;
        EXPECT_EQ(State(p), c.state) << c.iCol << "/" << c.fBuf;
        EXPECT_EQ(std::memcmp(&p->appRow.pDescItem[1], &before, sizeof before), 0);
    }
}

TEST_F(DescTest, BindColBeforeTheStatementIsDescribed)
{
    CLIStmtRec* p = NewStmt(2);
    char buf[8];
    // No columns are described yet, so column 1 is already beyond the last one and gets the same
    // 07009 as column 5 of four.
    EXPECT_EQ(ORABindCol(p, 1, SQL_C_CHAR, buf, sizeof buf, nullptr), -1);
    EXPECT_EQ(State(p), "07009");
}

TEST_F(ColumnTest, BindColAfterUnbindCountsTheColumnInUseAgain)
{
    char buf[20];
    // Unbinding sets the count in use to 0 but leaves the description, so columns can be bound
    // again without describing anew. Binding 2 raises the count to 2; binding 1 afterwards must
    // not lower it.
    ASSERT_EQ(ORAFreeStmt(p, SQL_UNBIND), 0);
    EXPECT_EQ(p->appRow.cDesc, 0);
    ASSERT_EQ(ORABindCol(p, 2, SQL_C_CHAR, buf, sizeof buf, nullptr), 0);
    EXPECT_EQ(p->appRow.cDesc, 2);
    ASSERT_EQ(ORABindCol(p, 1, SQL_C_CHAR, buf, sizeof buf, nullptr), 0);
    EXPECT_EQ(p->appRow.cDesc, 2);
}

// ---- describing columns -------------------------------------------------------------------

TEST_F(ColumnTest, DescribeColAnswersEachColumn)
{
    // cbColDef is the length for text, as 30 for NAME, while the date answers 0. The scale of -127
    // that PRICE is described with is not passed on: the answer is 0.
    struct Case {
        SQLSMALLINT iCol;
        const char* name;
        SQLSMALLINT fSqlType;
        SQLUINTEGER cbColDef;
        SQLSMALLINT ibScale;
        SQLSMALLINT fNullable;
    } cases[] = {
        {1, "NAME", SQL_VARCHAR, 30, 0, 0},
        {2, "QUANTITY", SQL_NUMERIC, 10, 2, 1},  // precision for the numeric types
        {3, "PRICE", SQL_DOUBLE, 126, 0, 0},
        {4, "SOLD", SQL_TIMESTAMP, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SQLCHAR name[64];
        // These starting values differ from the expected ones, so an output left unwritten fails
        // its comparison.
        SQLSMALLINT cbName = -9, fType = -9, scale = -9, nullable = -9;
        SQLUINTEGER colDef = 99;
        ASSERT_EQ(ORADescribeCol(p, c.iCol, name, sizeof name, &cbName, &fType, &colDef, &scale, &nullable), 0);
        EXPECT_STREQ(reinterpret_cast<char*>(name), c.name);
        EXPECT_EQ(cbName, static_cast<SQLSMALLINT>(std::strlen(c.name)));
        EXPECT_EQ(fType, c.fSqlType) << c.name;
        EXPECT_EQ(colDef, c.cbColDef) << c.name;
        EXPECT_EQ(scale, c.ibScale) << c.name;
        EXPECT_EQ(nullable, c.fNullable) << c.name;
    }
}

TEST_F(ColumnTest, DescribeColCutsALongNameAndToleratesNoLengthPointer)
{
    // cbMax counts the terminator. QUANTITY has 8 letters, so 9 bytes hold it whole, 8 bytes hold
    // 7 letters, and 1 byte holds an empty string. A cut name is a success with information,
    // return code 1, not an error.
    struct Case {
        SQLSMALLINT cbMax;
        const char* text;
        SQLRETURN rc;
    } cases[] = {{9, "QUANTITY", 0}, {8, "QUANTIT", 1}, {4, "QUA", 1}, {1, "", 1}};
    for (const Case& c : cases) {
        CLIClearError(p);
        SQLCHAR name[16];
        std::memset(name, '#', sizeof name);
        SQLSMALLINT cbName = -9, fType = 0, scale = 0, nullable = 0;
        SQLUINTEGER colDef = 0;
        EXPECT_EQ(ORADescribeCol(p, 2, name, c.cbMax, &cbName, &fType, &colDef, &scale, &nullable), c.rc);
        EXPECT_STREQ(reinterpret_cast<char*>(name), c.text);
        EXPECT_EQ(name[c.cbMax], '#') << "nothing past the buffer";
        // The full length is reported also when the name was cut, so a caller can size a second
        // call: 8 + 1 bytes.
        EXPECT_EQ(cbName, 8);
        EXPECT_EQ(State(p), c.rc == 1 ? "01004" : "");
    }
    // No name-length pointer: nothing is written through it, the rest is answered.
    SQLCHAR name[16];
    SQLSMALLINT fType = 0, scale = 0, nullable = 0;
    SQLUINTEGER colDef = 0;
    EXPECT_EQ(ORADescribeCol(p, 2, name, sizeof name, nullptr, &fType, &colDef, &scale, &nullable), 0);
    EXPECT_EQ(fType, SQL_NUMERIC);
    EXPECT_STREQ(reinterpret_cast<char*>(name), "QUANTITY");
    EXPECT_STREQ(p->impRow.pDescItem[1].vcColName, "QUANTITY");
}

TEST_F(ColumnTest, DescribeColRefusals)
{
    SQLCHAR name[16];
    SQLSMALLINT s = 0;
    SQLUINTEGER u = 0;
    // Each row breaks one condition and keeps the others valid, so the state belongs to that
    // condition alone: the kind, the column number, the buffer length or the null name.
    struct Case {
        int32_t kind;
        SQLSMALLINT iCol;
        SQLSMALLINT cbMax;
        bool fNullName;
        const char* state;
    } cases[] = {
        {1, 1, 16, false, "HY010"}, {5, 1, 16, false, "HY010"}, {2, 5, 16, false, "07009"},
        {2, 0, 16, false, "07008"}, {2, 1, 0, false, "HY090"},  {2, 1, 16, true, "HY009"},
    };
    for (const Case& c : cases) {
        p->kind = c.kind;
        std::memset(name, '#', sizeof name);
        EXPECT_EQ(ORADescribeCol(p, c.iCol, c.fNullName ? nullptr : name, c.cbMax, &s, &s, &u, &s, &s), -1);
        EXPECT_EQ(State(p), c.state);
        EXPECT_EQ(name[0], '#');
    }
    for (int32_t kind : {3, 4}) {
        p->kind = kind;
        EXPECT_EQ(ORADescribeCol(p, 1, name, sizeof name, &s, &s, &u, &s, &s), 0) << kind;
    }
}

TEST_F(ColumnTest, ColAttributeAnswersByFieldAsFullWords)
{
    // Field 1 is about the whole statement, so column 0 is accepted there, though it is refused
    // with 07008 for field 2. Fields 5 and 6 give 10 and 2 separately, whereas field 13 gives the
    // combined NumberLen value. Fields 4, 7 and 99 return success without an answer, so a caller
    // must preset the number to notice.
    struct Case {
        SQLSMALLINT iCol;
        SQLSMALLINT fDescType;
        SQLINTEGER answer;
    } cases[] = {
        {0, 1, 4},                       // count, whatever the column
        {2, 2, SQL_NUMERIC},   {4, 2, SQL_TIMESTAMP},
        {1, 3, 30},                      // length
        {2, 5, 10},            {2, 6, 2},  {2, 8, 1}, {1, 8, 0},
        {2, 12, 1},
        {2, 13, NumberLen(10, 2)},       // octet length: the length as described
        {1, 13, 30},
        {2, 4, -1},            {2, 7, -1}, {2, 99, -1},  // nothing written
    };
    for (const Case& c : cases) {
        SQLINTEGER n = -1;  // every bit set: a 16-bit write would leave the top half
        ASSERT_EQ(ORAColAttribute(p, c.iCol, c.fDescType, nullptr, 0, nullptr, &n), 0) << c.fDescType;
        EXPECT_EQ(n, c.answer) << "column " << c.iCol << " field " << c.fDescType;
    }
}

TEST_F(DescTest, ColAttributeKeepsTheSignOfANegativeScale)
{
    CLIStmtRec* p = NewStmt(2);
    ASSERT_EQ(Describe(p, {{"ROUNDED", ORART_NUMBER, NumberLen(5, -2)}}), 0);
    SQLINTEGER n = 0;
    // Widening has to carry the sign: the 16-bit pattern of -2 read as unsigned would answer
    // 65534.
    ASSERT_EQ(ORAColAttribute(p, 1, 6, nullptr, 0, nullptr, &n), 0);
    EXPECT_EQ(n, -2);
}

TEST_F(ColumnTest, ColAttributeNameIsCutInTheCallersBufferOnly)
{
    char text[8];
    std::memset(text, '#', sizeof text);
    SQLSMALLINT cb = 0;
    // The size passed is 4 although the buffer has 8 bytes, so text[4] can show a write past the
    // limit. QUA and its terminator fill the 4 bytes.
    EXPECT_EQ(ORAColAttribute(p, 2, 11, text, 4, &cb, nullptr), 1);
    EXPECT_STREQ(text, "QUA");
    EXPECT_EQ(text[4], '#');
    EXPECT_EQ(cb, 8);
    EXPECT_EQ(State(p), "01004");
    EXPECT_STREQ(p->impRow.pDescItem[1].vcColName, "QUANTITY");

    CLIClearError(p);
    EXPECT_EQ(ORAColAttribute(p, 4, 11, text, sizeof text, nullptr, nullptr), 0);
    EXPECT_STREQ(text, "SOLD");
    EXPECT_EQ(State(p), "");
}

TEST_F(ColumnTest, ColAttributeRefusals)
{
    char text[8];
    SQLINTEGER n = 0;
    struct Case {
        int32_t kind;
        SQLSMALLINT iCol;
        SQLSMALLINT fDescType;
        SQLSMALLINT cbMax;
        const char* state;
    } cases[] = {
        {1, 1, 1, 8, "HY010"}, {2, 5, 2, 8, "07009"}, {2, 0, 2, 8, "07008"},
        {2, 1, 11, 0, "HY090"},
    };
    for (const Case& c : cases) {
        p->kind = c.kind;
        EXPECT_EQ(ORAColAttribute(p, c.iCol, c.fDescType, text, c.cbMax, nullptr, &n), -1);
        EXPECT_EQ(State(p), c.state);
    }
    // The loop leaves kind as its last row set it, so it is set again here to keep the null name
    // buffer the one reason for refusal. Numeric fields do take a null text pointer.
    p->kind = CLI_KIND_SELECT;
    EXPECT_EQ(ORAColAttribute(p, 1, 11, nullptr, 8, nullptr, &n), -1);
    EXPECT_EQ(State(p), "HY009");
}

TEST_F(ColumnTest, NumResultColsAndRowCount)
{
    SQLSMALLINT c = -1;
    EXPECT_EQ(ORANumResultCols(p, &c), 0);
    EXPECT_EQ(c, 4);
    // The row count is read from the statement's sqlca, so a number put there by hand takes the
    // place of an execution.
    p->sqlca.count = 1234;
    SQLINTEGER n = -1;
    EXPECT_EQ(ORARowCount(p, &n), 0);
    EXPECT_EQ(n, 1234);
    EXPECT_EQ(ORANumResultCols(p, nullptr), -1);
    EXPECT_EQ(State(p), "HY009");
    EXPECT_EQ(ORARowCount(p, nullptr), -1);

    // Asking a statement that was never described is no error here: it has 0 columns.
    CLIStmtRec* q = NewStmt(1);
    EXPECT_EQ(ORANumResultCols(q, &c), 0);
    EXPECT_EQ(c, 0);
}

}  // namespace
