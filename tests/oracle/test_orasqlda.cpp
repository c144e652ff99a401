// Bind and select descriptors: descriptor sizing, the bind SQLDA for one row and for
// arrays, rows per array fetch, the row buffer and impRow of a described select list,
// and the same steps against the run time.
#include <cstdlib>

#include "desc_fixture.h"
#include "orart_test_util.h"

using namespace desc;

namespace {

// ---- descriptor sets ------------------------------------------------------------------------

TEST_F(DescTest, SetDescSizGrowsToExactlyTheCountAndKeepsElements)
{
    // The requests 3, 5 and 2 leave capacities of 3, 5 and 5, while cDesc follows the request and
    // ends at 2. Code that walks the elements must therefore go by cDesc, because cDescMax may
    // count leftovers of a larger set.
    CLIStmtRec* p = NewStmt(1);
    ASSERT_EQ(ORASetDescSiz(3, &p->impParam, p), 0);
    EXPECT_EQ(p->impParam.cDescMax, 3);
    EXPECT_EQ(p->impParam.cDesc, 3);
    // A marker in an element that exists before the growth; finding it again after the next call
    // shows that growing carried the old contents over.
    p->impParam.pDescItem[1].fType = 7;
    ASSERT_EQ(ORASetDescSiz(5, &p->impParam, p), 0);
    EXPECT_EQ(p->impParam.cDescMax, 5);
    EXPECT_EQ(p->impParam.pDescItem[1].fType, 7);
    // Element 4 did not exist at size 3, so it shows that added elements come zeroed and not with
    // whatever the memory held.
    EXPECT_EQ(p->impParam.pDescItem[4].fType, 0);
    // The address is kept because a smaller request has to leave the memory itself in place, not
    // just the capacity figure.
    CLIDescItem* pKept = p->impParam.pDescItem;
    ASSERT_EQ(ORASetDescSiz(2, &p->impParam, p), 0);  // never shrinks
    EXPECT_EQ(p->impParam.cDescMax, 5);
    EXPECT_EQ(p->impParam.cDesc, 2);
    EXPECT_EQ(p->impParam.pDescItem, pKept);
    // A count of zero is a valid request, not an error. It goes to another descriptor of the same
    // statement, so each descriptor is sized on its own.
    ASSERT_EQ(ORASetDescSiz(0, &p->appParam, p), 0);
    EXPECT_EQ(p->appParam.cDesc, 0);
}

// ---- the bind SQLDA, one row --------------------------------------------------------------------

struct ParamCase {
    const char* what;
    SQLSMALLINT fBuf;
    SQLSMALLINT fSql;
    // One word serves as both length and indicator: SQL_NULL_DATA makes the value NULL, SQL_NTS
    // asks for the terminated length, and other accepted values are the byte count of a text.
    SQLINTEGER lenWord;
    bool fNoLengthPointer;
    int32_t L;
    int16_t T;
    int16_t ind;  // what I points at; 1: no indicator
    // When false, V must be null even though the test did pass a buffer, because a NULL without a
    // usable C type has nothing to point at.
    bool fValue;  // V is the application's buffer
};

// Text takes L from the length word, while numbers take it from the C type: a long with a length
// word of 0 still gets 4, and a NULL double keeps 8. For numbers the word matters only as an
// indicator.
TEST_F(DescTest, ParamDAOneRowByApplicationType)
{
    const ParamCase cases[] = {
        {"text of 5", SQL_C_CHAR, SQL_VARCHAR, 5, false, 5, ORART_CHAR, 0, true},
        {"empty text", SQL_C_CHAR, SQL_CHAR, 0, false, 0, ORART_CHAR, 0, true},
        {"terminated text", SQL_C_CHAR, SQL_VARCHAR, SQL_NTS, false, 11, ORART_CHAR, 0, true},
        {"null text", SQL_C_CHAR, SQL_VARCHAR, SQL_NULL_DATA, false, 0, ORART_CHAR, -1, true},
        {"binary", SQL_C_CHAR, 22, 4, false, 4, ORART_LONGRAW, 0, true},
        {"no length pointer", SQL_C_CHAR, SQL_CHAR, 0, true, 0, ORART_CHAR, 1, true},
        {"long", SQL_C_LONG, SQL_INTEGER, 0, false, 4, ORART_INTEGER, 0, true},
        {"short", SQL_C_SHORT, SQL_SMALLINT, 0, false, 2, ORART_INTEGER, 0, true},
        {"float", SQL_C_FLOAT, SQL_REAL, 0, false, 4, ORART_FLOAT, 0, true},
        {"double", SQL_C_DOUBLE, SQL_DOUBLE, 0, false, 8, ORART_FLOAT, 0, true},
        {"null double", SQL_C_DOUBLE, SQL_DOUBLE, SQL_NULL_DATA, false, 8, ORART_FLOAT, -1, true},
        {"unbound null", 0, 0, SQL_NULL_DATA, false, 0, ORART_CHAR, -1, false},
        {"default type, null", SQL_C_DEFAULT, SQL_CHAR, SQL_NULL_DATA, false, 0, ORART_CHAR, -1, false},
    };
    // Every case gets a statement of its own, so that N and F of 1 count this binding and nothing
    // left from the case before.
    for (const ParamCase& c : cases) {
        CLIStmtRec* p = NewStmt(1);
        // The text has 11 characters and the bound column size is 10. The terminated case expects
        // L to be 11, so a single row is sent at its real length and is not cut to the column
        // size.
        char value[16] = "hello world";
        SQLINTEGER len = c.lenWord;
        ASSERT_EQ(ORABindParam(p, 1, c.fBuf, c.fSql, 10, 0, value, c.fNoLengthPointer ? nullptr : &len), 0);
        SQLDA* bdp = info.bdp;
        ASSERT_EQ(ORASetParamDA(p, bdp), 0) << c.what << ": " << Message(p);
        EXPECT_EQ(bdp->N, 1) << c.what;
        EXPECT_EQ(bdp->F, 1) << c.what;
        EXPECT_EQ(bdp->L[0], c.L) << c.what;
        EXPECT_EQ(bdp->T[0], c.T) << c.what;
        EXPECT_EQ(bdp->V[0], c.fValue ? value : nullptr) << c.what;
        if (c.ind == 1) {
            EXPECT_EQ(bdp->I[0], nullptr) << c.what;
        } else {
            ASSERT_NE(bdp->I[0], nullptr) << c.what;
            // The SQLDA does not own the indicator; it points into the statement's descriptor.
            // I[0] is usable only as long as that element stays where it is.
            EXPECT_EQ(bdp->I[0], &p->appParam.pDescItem[0].fNullAble) << c.what;
            EXPECT_EQ(*bdp->I[0], c.ind) << c.what;
        }
    }
}

TEST_F(DescTest, ParamDAReadsTwoByteLengthAndIndicatorWords)
{
    CLIStmtRec* p = NewStmt(1);
    char value[8] = "abc";
    // Read as 4 little-endian bytes, the two words would give 0x7777FFFD, a huge positive length,
    // where the 2-byte read gives -3, which is SQL_NTS.
    int16_t len16[2] = {SQL_NTS, 0x7777};  // the word after must not be read
    ASSERT_EQ(ORABindParam(p, 1, SQL_C_CHAR, SQL_VARCHAR, 10, 0, value, nullptr), 0);
    CLIDescItem& app = p->appParam.pDescItem[0];
    // ORABindParam is given no length pointer here; the pointers and widths are set by hand
    // afterwards, since its own length argument is a 4-byte SQLINTEGER.
    app.pcbValue = len16;
    app.pIndicator = len16;
    app.cbLenWidth = 2;
    app.cbIndWidth = 2;
    ASSERT_EQ(ORASetParamDA(p, info.bdp), 0);
    EXPECT_EQ(info.bdp->L[0], 3);
    EXPECT_EQ(*info.bdp->I[0], 0);
    len16[0] = SQL_NULL_DATA;
    // Filling again without a new bind must pick up the changed word: the descriptor keeps the
    // address, and the value is read at each fill.
    ASSERT_EQ(ORASetParamDA(p, info.bdp), 0);
    EXPECT_EQ(info.bdp->L[0], 0);
    EXPECT_EQ(*info.bdp->I[0], -1);
}

// The length word is read once for the indicator only when both are the same word of
// the same width; an indicator of its own, or of another width, is read for itself.
TEST_F(DescTest, ParamDAIndicatorOfItsOwnOrOfAnotherWidth)
{
    // The first group shares one word between length and indicator, the second has two separate
    // words. L and ind are checked independently, because a NULL indicator need not make the
    // length 0: the counted case expects L of 2 together with -1.
    const struct {
        const char* what;
        bool fSameWord;
        uint8_t cbLen, cbInd;
        int32_t lenWord, indWord;  // for the same word only lenWord is stored
        int32_t L;
        int16_t ind;
    } cases[] = {
        {"one word, 4 bytes", true, 4, 4, SQL_NTS, 0, 3, 0},
        {"one word, 4 bytes, null", true, 4, 4, SQL_NULL_DATA, 0, 0, -1},
        {"one word, 2 bytes, null", true, 2, 2, SQL_NULL_DATA, 0, 0, -1},
        // The indicator reads the first 2 bytes of the 4-byte length word (little-endian):
        // a length of 65535 with an indicator of -1.
        {"one word, indicator 2 of 4 bytes", true, 4, 2, 0x0000FFFF, 0, 0xFFFF, -1},
        {"own indicator null, length counted", false, 4, 4, 2, SQL_NULL_DATA, 2, -1},
        {"own indicator zero, length null", false, 4, 4, SQL_NULL_DATA, 0, 0, 0},
        {"own indicator of 2 bytes", false, 4, 2, SQL_NTS, SQL_NULL_DATA, 3, -1},
    };
    for (const auto& c : cases) {
        CLIStmtRec* p = NewStmt(1);
        char value[8] = "abc";
        int32_t lenWord[2] = {0, 0x5a5a5a5a}, indWord[2] = {0, 0x5a5a5a5a};  // the words after must not be read
        ASSERT_EQ(ORABindParam(p, 1, SQL_C_CHAR, SQL_VARCHAR, 10, 0, value, nullptr), 0);
        CLIDescItem& app = p->appParam.pDescItem[0];
        // Only cbLen bytes are written and the rest of the word stays 0. For the 2-byte NULL the
        // memory reads 0x0000FFFF as 4 bytes, which is 65535 and not -1, so a read of the wrong
        // width fails the case.
        ORAStoreWord(lenWord, c.cbLen, c.lenWord);
        app.pcbValue = lenWord;
        app.cbLenWidth = c.cbLen;
        app.cbIndWidth = c.cbInd;
        if (c.fSameWord) {
            app.pIndicator = lenWord;
        } else {
            // The indicator is stored at its own width, which may differ from that of the length
            // word, as in the case with a 4-byte length and a 2-byte indicator.
            ORAStoreWord(indWord, c.cbInd, c.indWord);
            app.pIndicator = indWord;
        }
        ASSERT_EQ(ORASetParamDA(p, info.bdp), 0) << c.what << ": " << Message(p);
        EXPECT_EQ(info.bdp->L[0], c.L) << c.what;
        ASSERT_NE(info.bdp->I[0], nullptr) << c.what;
        EXPECT_EQ(*info.bdp->I[0], c.ind) << c.what;
    }
}

TEST_F(DescTest, ParamDARefusals)
{
    ::setenv("LC_ALL", "C", 1);
    struct Case {
        const char* what;
        SQLSMALLINT fBuf;
        // Unused when fBuf is 0, because that case binds without a length pointer and so has
        // nothing that could mark the value NULL.
        SQLINTEGER lenWord;
        bool fNoValue;
        const char* state;
        // Null where only the state is checked; the text is compared just for the case whose
        // message carries the parameter number.
        const char* message;
    } cases[] = {
        {"bad text length", SQL_C_CHAR, -7, false, "HY090", nullptr},
        {"unbound without indicator", 0, 0, false, "07001",
         "A value is not set for the 2 th parameter host variable."},
        {"default type with a value", SQL_C_DEFAULT, 4, false, "07001", nullptr},
        {"text without buffer", SQL_C_CHAR, 5, true, "HY009", nullptr},
        {"terminated text without buffer", SQL_C_CHAR, SQL_NTS, true, "HY009", nullptr},
        {"long without buffer", SQL_C_LONG, 0, true, "HY009", nullptr},
    };
    for (const Case& c : cases) {
        CLIStmtRec* p = NewStmt(1);
        SQLINTEGER one = 1;
        int32_t v = 5;
        SQLINTEGER len = c.lenWord;
        // Parameter 1 is valid in every case, so the refusal has to come from parameter 2. This
        // also shows that the number in the message is counted from 1 and belongs to the failing
        // parameter.
        ASSERT_EQ(ORABindParam(p, 1, SQL_C_LONG, SQL_INTEGER, 4, 0, &v, &one), 0);
        ASSERT_EQ(ORABindParam(p, 2, c.fBuf, SQL_VARCHAR, 10, 0, c.fNoValue ? nullptr : &v,
                               c.fBuf == 0 ? nullptr : &len),
                  0);
        EXPECT_EQ(ORASetParamDA(p, info.bdp), -1) << c.what;
        EXPECT_EQ(State(p), c.state) << c.what;
        if (c.message != nullptr) {
            EXPECT_EQ(Message(p), c.message);
        }
    }
    // A NULL needs no buffer.
    CLIStmtRec* p = NewStmt(1);
    SQLINTEGER nullInd = SQL_NULL_DATA;
    // The same null buffer is refused above for a long whose indicator is 0; here the NULL
    // indicator is what makes it acceptable, so the indicator has to be looked at before the
    // buffer.
    ASSERT_EQ(ORABindParam(p, 1, SQL_C_LONG, SQL_INTEGER, 4, 0, nullptr, &nullInd), 0);
    EXPECT_EQ(ORASetParamDA(p, info.bdp), 0);
}

TEST_F(DescTest, ParamDAMoreParametersThanTheSqldaHolds)
{
    ::setenv("LC_ALL", "C", 1);
    // The limit is lowered below the three parameters bound next, so that the count alone causes
    // the refusal; each binding is valid in itself.
    info.cPrmMax = 2;
    CLIStmtRec* p = NewStmt(1);
    int32_t v = 1;
    SQLINTEGER len = 4;
    for (SQLSMALLINT i = 1; i <= 3; ++i) ASSERT_EQ(ORABindParam(p, i, SQL_C_LONG, SQL_INTEGER, 4, 0, &v, &len), 0);
    EXPECT_EQ(ORASetParamDA(p, info.bdp), -1);
    EXPECT_EQ(State(p), "HY011");
    EXPECT_EQ(Message(p), "Too many parameter host variable. Must be less than 2.");
    // A set size of 5 on an ordinary statement leads to the array filler, which has to keep the
    // same limit as the one-row filler, or it would write past the arrays of the SQLDA.
    ORAStmtOf(p)->cParamSet = 5;
    EXPECT_EQ(ORASetParamDA(p, info.bdp), -1);
    EXPECT_EQ(State(p), "HY011");
}

// Which filler a parameter set size reaches: one row honours the text's length, arrays
// send every text element at the bound column size.
TEST_F(DescTest, ParamSetSizeChoosesOneRowOrArrays)
{
    // For kind 1 the sizes 0 and 1 both mean one row, 2 and more mean arrays, and a negative size
    // is refused. Kind 5 ignores the size altogether, so even -1 succeeds there.
    struct Case {
        int32_t kind;
        int32_t cParamSet;
        int rc;
        int32_t L;
        int16_t T;
    } cases[] = {
        {1, 0, 0, 3, ORART_CHAR},  {1, 1, 0, 3, ORART_CHAR}, {1, 2, 0, 10, ORART_STRING},
        {1, 100, 0, 10, ORART_STRING}, {5, 7, 0, 3, ORART_CHAR},  // a PL/SQL block binds one row
        {1, -1, -1, 0, 0},         {5, -1, 0, 3, ORART_CHAR},
    };
    for (const Case& c : cases) {
        CLIStmtRec* p = NewStmt(c.kind);
        // The buffer is smaller than the 1000 bytes that 100 elements of 10 would take. That is
        // enough here because the test only fills the descriptor and never executes with it.
        char value[128] = "abc";
        // Unlike the value, the length words are read once per row when the indicator array is
        // built, so there must be as many as the largest set size in the table, 100.
        SQLINTEGER len[100];
        for (SQLINTEGER& l : len) l = SQL_NTS;
        ASSERT_EQ(ORABindParam(p, 1, SQL_C_CHAR, SQL_VARCHAR, 10, 0, value, len), 0);
        ORAStmtOf(p)->cParamSet = c.cParamSet;
        EXPECT_EQ(ORASetParamDA(p, info.bdp), c.rc) << c.kind << "/" << c.cParamSet;
        if (c.rc != 0) {
            EXPECT_EQ(State(p), "HY092");
            // After a refusal the SQLDA contents are not part of the contract, so L and T are not
            // looked at.
            continue;
        }
        EXPECT_EQ(info.bdp->L[0], c.L) << c.kind << "/" << c.cParamSet;
        EXPECT_EQ(info.bdp->T[0], c.T) << c.kind << "/" << c.cParamSet;
    }
}

// ---- the bind SQLDA, arrays -----------------------------------------------------------------------

TEST_F(DescTest, DimParamDABuildsIndicatorArraysAndTypes)
{
    CLIStmtRec* p = NewStmt(1);
    ORAStmtOf(p)->cParamSet = 4;
    // The element width of 9 equals the column size given to the bind. It becomes L and thereby
    // the distance from one row's text to the next; if the two differed, every row after the first
    // would be read from the wrong place.
    char text[4][9] = {"a", "b", "c", "d"};
    // In an array these words decide only NULL or not NULL: the 3 and the SQL_NTS both become 0 in
    // the indicator array, and L stays 9 for every row.
    SQLINTEGER textLen[4] = {SQL_NTS, SQL_NULL_DATA, 3, SQL_NTS};
    int32_t longs[4] = {1, 2, 3, 4};
    SQLINTEGER longInd[4] = {0, -1, 0, -1};
    int16_t shorts[4] = {1, 2, 3, 4};
    int16_t shortInd[4] = {-1, 0, 0, 0};
    char raw[4][2] = {};
    char fixed[4][5] = {};
    ASSERT_EQ(ORABindParam(p, 1, SQL_C_CHAR, SQL_VARCHAR, 9, 0, text, textLen), 0);
    ASSERT_EQ(ORABindParam(p, 2, SQL_C_LONG, SQL_INTEGER, 4, 0, longs, longInd), 0);
    ASSERT_EQ(ORABindParam(p, 3, SQL_C_SHORT, SQL_SMALLINT, 2, 0, shorts, nullptr), 0);
    // The indicator is attached separately with a 2-byte width, so the filler has to step through
    // it 2 bytes at a time and not at the width of a length word.
    p->appParam.pDescItem[2].pIndicator = shortInd;
    p->appParam.pDescItem[2].cbIndWidth = 2;
    ASSERT_EQ(ORABindParam(p, 4, SQL_C_CHAR, 22, 2, 0, raw, nullptr), 0);
    ASSERT_EQ(ORABindParam(p, 5, SQL_C_CHAR, SQL_CHAR, 5, 0, fixed, nullptr), 0);

    SQLDA* bdp = info.bdp;
    ASSERT_EQ(ORASetDimParamDA(p, bdp), 0) << Message(p);
    EXPECT_EQ(bdp->N, 5);
    EXPECT_EQ(bdp->F, 5);
    struct Want {
        int32_t L;
        int16_t T;
        void* V;
        std::vector<int16_t> ind;  // empty: no indicator array
    } want[] = {
        {9, ORART_STRING, text, {0, -1, 0, 0}},
        {4, ORART_INTEGER, longs, {0, -1, 0, -1}},
        {2, ORART_INTEGER, shorts, {-1, 0, 0, 0}},
        {2, ORART_LONGRAW, raw, {}},
        {5, ORART_STRING, fixed, {}},  // character arrays end at their terminators
    };
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(bdp->L[i], want[i].L) << i;
        EXPECT_EQ(bdp->T[i], want[i].T) << i;
        EXPECT_EQ(bdp->V[i], want[i].V) << i;
        if (want[i].ind.empty()) {
            EXPECT_EQ(bdp->I[i], nullptr) << i;
            continue;
        }
        ASSERT_NE(bdp->I[i], nullptr) << i;
        // The array belongs to the implementation descriptor of the parameter, so it outlives the
        // call that built it and is still there when the statement is executed.
        EXPECT_EQ(bdp->I[i], p->impParam.pDescItem[i].pIndicator) << "kept with the statement";
        EXPECT_EQ(std::vector<int16_t>(bdp->I[i], bdp->I[i] + 4), want[i].ind) << i;
    }
    // The next array bind replaces the arrays (the old ones are freed).
    longInd[0] = -1;
    ASSERT_EQ(ORASetDimParamDA(p, bdp), 0);
    // The pointer is taken from the SQLDA again after the second fill, because the one from the
    // first fill no longer refers to live memory.
    EXPECT_EQ(bdp->I[1][0], -1);
}

TEST_F(DescTest, DimParamDAUnboundParameterNamesItsNumber)
{
    ::setenv("LC_ALL", "C", 1);
    CLIStmtRec* p = NewStmt(1);
    ORAStmtOf(p)->cParamSet = 3;
    int32_t v[3] = {};
    SQLINTEGER ind[3] = {SQL_NULL_DATA, SQL_NULL_DATA, SQL_NULL_DATA};
    ASSERT_EQ(ORABindParam(p, 1, SQL_C_LONG, SQL_INTEGER, 4, 0, v, nullptr), 0);
    // Binding 1 and 3 leaves a gap at 2. The descriptor still counts three parameters, so the
    // filler reaches the empty element and reports it by its number.
    ASSERT_EQ(ORABindParam(p, 3, SQL_C_LONG, SQL_INTEGER, 4, 0, v, nullptr), 0);
    EXPECT_EQ(ORASetDimParamDA(p, info.bdp), -1);
    EXPECT_EQ(Message(p), "A value is not set for the 2 th parameter host variable.");
    // Arrays of NULLs need no value array.
    ASSERT_EQ(ORABindParam(p, 2, SQL_C_LONG, SQL_INTEGER, 4, 0, nullptr, ind), 0);
    EXPECT_EQ(ORASetDimParamDA(p, info.bdp), 0);
}

// ---- rows per array fetch -------------------------------------------------------------------------

TEST_F(DescTest, RowsPerArrayFetch)
{
    // The expected counts fit 29900 bytes divided by the width of the widest counted item, rounded
    // down and held between 1 and cDimMax. VARCHAR2(4000) counts 4004 bytes and gives 7,
    // NUMBER(10,2) counts 13 and gives 2300, and VARCHAR2(40000) would give 0 and is raised to 1.
    // A LONG or LONG RAW forces 1 whatever else is selected.
    struct Case {
        const char* what;
        int16_t cDimMax;
        std::vector<Item> items;
        int16_t cSelDim;
    } cases[] = {
        {"VARCHAR2(4000)", 100, {{"V", ORART_VARCHAR2, 4000}}, 7},
        {"a LONG stops the scan", 100, {{"V", ORART_VARCHAR2, 10}, {"L", ORART_LONG, 0}, {"W", ORART_VARCHAR2, 4000}}, 1},
        {"LONG RAW", 100, {{"R", Nullable(ORART_LONGRAW), 0}}, 1},
        {"array size 1", 1, {{"V", ORART_VARCHAR2, 10}}, 1},
        {"array size 0", 0, {{"V", ORART_VARCHAR2, 10}}, 1},
        {"array size negative", -5, {{"V", ORART_VARCHAR2, 10}}, 1},
        {"array size is the limit", 50, {{"V", ORART_VARCHAR2, 10}}, 50},
        {"unconstrained NUMBER", 10000, {{"N", ORART_NUMBER, NumberLen(0, -127)}}, 729},
        {"FLOAT(63)", 10000, {{"N", ORART_NUMBER, NumberLen(63, -127)}}, 7475},
        {"FLOAT(126)", 10000, {{"N", ORART_NUMBER, NumberLen(126, -127)}}, 3737},
        {"NUMBER(10,2)", 10000, {{"N", ORART_NUMBER, NumberLen(10, 2)}}, 2300},
        {"DATE", 10000, {{"D", ORART_DATE, 7}}, 1300},
        {"ROWID", 10000, {{"R", ORART_ROWID, 18}}, 1359},
        {"ROWID descriptor", 10000, {{"R", 104, 18}}, 1359},
        {"nullable CHAR(100)", 10000, {{"C", Nullable(ORART_CHAR), 100}}, 287},
        {"RAW(2000)", 10000, {{"R", ORART_RAW, 2000}}, 14},
        {"MLSLABEL", 10000, {{"M", 106, 100}}, 287},
        {"the widest counts", 10000, {{"D", ORART_DATE, 7}, {"V", ORART_VARCHAR2, 96}, {"N", ORART_NUMBER, 0}}, 299},
        {"wider than one fetch", 100, {{"V", ORART_VARCHAR2, 40000}}, 1},
        {"no counted item", 100, {{"I", ORART_INTEGER, 4}}, 1},
        {"no items", 100, {}, 1},
    };
    for (const Case& c : cases) {
        CLIStmtRec* p = NewStmt(2);
        info.cDimMax = c.cDimMax;
        SQLDA* sdp = info.sdp;
        for (size_t i = 0; i < c.items.size(); ++i) {
            sdp->T[i] = c.items[i].T;
            sdp->L[i] = c.items[i].L;
        }
        // F is the number of entries the scan may use; the case without items sets it to 0 and
        // still has to end with one row per fetch.
        sdp->F = static_cast<int32_t>(c.items.size());
        // Stale values from an imagined earlier fetch. Sizing must reset both, otherwise the next
        // read would take rows from a buffer that has not been filled yet.
        ORAStmtOf(p)->vRow.cSelData = 5;
        ORAStmtOf(p)->vRow.iSelPos = 3;
        ORASetDimSiz(sdp, &info, ORAStmtOf(p));
        EXPECT_EQ(ORAStmtOf(p)->vRow.cSelDim, c.cSelDim) << c.what;
        EXPECT_EQ(ORAStmtOf(p)->vRow.cSelData, 0) << c.what;
        EXPECT_EQ(ORAStmtOf(p)->vRow.iSelPos, 0) << c.what;
        if (!c.items.empty()) {
            // A type altered here would reach ORASetRowDesc, which runs after the sizing and
            // chooses the buffer by the same entry, null bit included.
            EXPECT_EQ(sdp->T[0], c.items[0].T) << "the scan works on a copy of the type";
        }
    }
}

// ---- the row buffer and impRow ----------------------------------------------------------------------

struct RowCase {
    const char* what;
    Item item;
    bool fNumberDouble;
    int16_t fBuffType;
    // Bytes of one element. Text and RAW take their length plus a 2-byte count, so VARCHAR2(30)
    // needs 32, with 4 for a zero length. Numbers sent as text take their digits plus 3:
    // NUMBER(10,2) needs 13, and NUMBER without a precision counts as 38 digits and needs 41.
    int32_t cbLen;
    int16_t fSqlType;
    int32_t cbImpLen;
    int16_t cbPrec;
    int16_t cbScale;
    int16_t fDateType;
    // False for LONG and LONG RAW, which have no bounded length to reserve and therefore get
    // neither data nor indicator memory.
    bool fBuffer;
};

TEST_F(DescTest, RowDescByOracleType)
{
    const RowCase cases[] = {
        {"VARCHAR2(30)", {"C", ORART_VARCHAR2, 30}, false, ORART_VARCHAR, 32, SQL_VARCHAR, 30, 0, 0, 0, true},
        {"VARCHAR2(0)", {"C", ORART_VARCHAR2, 0}, false, ORART_VARCHAR, 4, SQL_VARCHAR, 0, 0, 0, 0, true},
        {"CHAR(10)", {"C", Nullable(ORART_CHAR), 10}, false, ORART_VARCHAR, 12, SQL_CHAR, 10, 0, 0, 0, true},
        {"MLSLABEL", {"C", 106, 20}, false, ORART_VARCHAR, 22, SQL_VARCHAR, 20, 0, 0, 0, true},
        {"NUMBER(10,2)", {"C", ORART_NUMBER, NumberLen(10, 2)}, false, ORART_VARCHAR2, 13, SQL_NUMERIC, 0, 10, 2, 0,
         true},
        {"NUMBER(5,-2)", {"C", ORART_NUMBER, NumberLen(5, -2)}, false, ORART_VARCHAR2, 8, SQL_NUMERIC, 0, 5, -2, 0,
         true},
        {"FLOAT(63)", {"C", ORART_NUMBER, NumberLen(63, -127)}, false, ORART_FLOAT, 8, SQL_REAL, 0, 63, 0, 0, true},
        {"FLOAT(126)", {"C", ORART_NUMBER, NumberLen(126, -127)}, true, ORART_FLOAT, 8, SQL_DOUBLE, 0, 126, 0, 0,
         true},
        {"NUMBER", {"C", ORART_NUMBER, NumberLen(0, -127)}, false, ORART_VARCHAR2, 41, SQL_NUMERIC, 0, 38, 0, 0,
         true},
        {"NUMBER, scale ignored", {"C", ORART_NUMBER, NumberLen(0, 5)}, false, ORART_VARCHAR2, 41, SQL_NUMERIC, 0, 38,
         0, 0, true},
        {"NUMBER as DOUBLE", {"C", ORART_NUMBER, NumberLen(0, -127)}, true, ORART_FLOAT, 8, SQL_DOUBLE, 0, 38, 0, 0,
         true},
        {"LONG", {"C", ORART_LONG, 0}, false, ORART_VARCHAR2, 0, SQL_VARCHAR, 0, 0, 0, 0, false},
        {"ROWID", {"C", ORART_ROWID, 18}, false, ORART_VARCHAR, 20, SQL_VARCHAR, 18, 0, 0, 0, true},
        {"ROWID descriptor", {"C", 104, 18}, false, ORART_VARCHAR, 20, SQL_VARCHAR, 18, 0, 0, 0, true},
        {"DATE", {"C", Nullable(ORART_DATE), 7}, false, ORART_VARCHAR, 22, 9, 0, 0, 0, SQL_TIMESTAMP, true},
        {"RAW(16)", {"C", ORART_RAW, 16}, false, ORART_VARRAW, 18, 22, 16, 0, 0, 0, true},
        {"RAW(0)", {"C", ORART_RAW, 0}, false, ORART_VARRAW, 4, 22, 0, 0, 0, 0, true},
        {"LONG RAW", {"C", ORART_LONGRAW, 0}, false, ORART_LONGRAW, 0, 22, 0, 0, 0, 0, false},
    };
    for (const RowCase& c : cases) {
        // The option changes only what a plain NUMBER turns into: 41 bytes of text without it, an
        // 8-byte float with it. It is set for every case, so no case inherits it from the one
        // before.
        info.fOpt = c.fNumberDouble ? ORA_OPT_NUMBER_DOUBLE : 0;
        CLIStmtRec* p = NewStmt(2);
        // The top bit of the described type marks a nullable column. It is masked off for the
        // comparison and checked separately through fNullAble below.
        const auto t = static_cast<int16_t>(c.item.T & 0x7FFF);
        ASSERT_EQ(Describe(p, {c.item}), 0) << c.what;
        EXPECT_EQ(info.sdp->T[0], t) << c.what << ": the null bit is cleared in sdp";
        const ORowBuf& v = ORAStmtOf(p)->vRow;
        ASSERT_EQ(v.cDa, 1);
        const ORowData& r = v.pORowData[0];
        EXPECT_EQ(r.fBuffType, c.fBuffType) << c.what;
        EXPECT_EQ(r.cbLen, c.cbLen) << c.what;
        EXPECT_EQ(r.fOraType, t) << c.what;
        EXPECT_EQ(r.fChkFrac, 0) << c.what;
        if (c.fBuffer) {
            ASSERT_EQ(r.fFree, 0) << c.what;
            ASSERT_NE(r.pData, nullptr);
            ASSERT_NE(r.pInd, nullptr);
            // Every byte the fetch may write is there (the sanitizer build checks it).
            const size_t cb = static_cast<size_t>(r.cbLen) * static_cast<size_t>(v.cSelDim) +
                              (r.fBuffType == ORART_VARCHAR2 || r.fBuffType == ORART_CHAR ? 1 : 0);
            // Writing the full extent turns an allocation that is too small into a sanitizer
            // report. For NUMBER(10,2) that is 13 bytes per row plus one byte for the whole
            // buffer; types with a leading count get no extra byte.
            std::memset(r.pData, 0x41, cb);
            std::memset(r.pInd, 0xFF, static_cast<size_t>(v.cSelDim) * 2);
        } else {
            EXPECT_EQ(r.fFree, ORA_ROW_FREE) << c.what;
            EXPECT_EQ(r.pData, nullptr) << c.what;
            EXPECT_EQ(r.pInd, nullptr) << c.what;
        }
        const CLIDescItem& imp = p->impRow.pDescItem[0];
        EXPECT_EQ(imp.fType, c.fSqlType) << c.what;
        EXPECT_EQ(imp.cbLen, c.cbImpLen) << c.what;
        // cbOctedLen keeps the described length unchanged, which for a NUMBER is the packed
        // precision and scale and not a size in bytes.
        EXPECT_EQ(imp.cbOctedLen, c.item.L) << c.what;
        EXPECT_EQ(imp.cbPrec, c.cbPrec) << c.what;
        EXPECT_EQ(imp.cbScale, c.cbScale) << c.what;
        EXPECT_EQ(imp.fDateType, c.fDateType) << c.what;
        EXPECT_EQ(imp.fNullAble, (c.item.T & 0x8000) ? 1 : 0) << c.what;
        EXPECT_STREQ(imp.vcColName, "C");
    }
}

TEST_F(DescTest, RowDescRefusesAnUnsupportedTypeAfterTheItemsBeforeIt)
{
    CLIStmtRec* p = NewStmt(2);
    // The refused item stands in the middle, so the test sees what happens both before and after
    // it: the first item keeps its buffer, and the third is never reached although its type is
    // supported.
    EXPECT_EQ(Describe(p, {{"OK", ORART_VARCHAR2, 5}, {"BLOB", 113, 4000}, {"LATER", ORART_DATE, 7}}), -1);
    EXPECT_EQ(State(p), "24000");
    const ORowBuf& v = ORAStmtOf(p)->vRow;
    EXPECT_EQ(v.pORowData[0].fFree, 0);
    // The refused and the unreached entries must be marked as having no buffer, so that a later
    // describe or free does not release memory they never had.
    EXPECT_EQ(v.pORowData[1].fFree, ORA_ROW_FREE);
    EXPECT_EQ(v.pORowData[2].fFree, ORA_ROW_FREE);
    EXPECT_STREQ(p->impRow.pDescItem[0].vcColName, "OK");
    // The name is still null because the refusal comes before the column name is stored for that
    // item.
    EXPECT_EQ(p->impRow.pDescItem[1].vcColName, nullptr);
}

TEST_F(DescTest, ColumnNameBuffersAreThirtyTwoBytesOrTheNameAndReused)
{
    CLIStmtRec* p = NewStmt(2);
    const std::string forty(40, 'N');
    // The size includes the terminator: 31 characters fill the 32-byte minimum exactly, 32
    // characters need 33 bytes, and 40 need 41. A buffer once enlarged stays, so the short last
    // name still reports 41.
    struct Step {
        std::string name;
        int16_t cbColName;
        bool fSameBuffer;
    } steps[] = {
        {"SHORT", 32, false},
        {"A_LONGER_NAME", 32, true},
        {std::string(31, 'X'), 32, true},
        {std::string(32, 'Y'), 33, false},
        {forty, 41, false},
        {"AGAIN", 41, true},
    };
    const char* pLast = nullptr;
    for (const Step& s : steps) {
        ASSERT_EQ(Describe(p, {{s.name.c_str(), ORART_VARCHAR2, 10}}), 0);
        const CLIDescItem& imp = p->impRow.pDescItem[0];
        EXPECT_EQ(imp.vcColName, s.name) << s.name;
        EXPECT_EQ(imp.cbColName, s.cbColName) << s.name;
        if (pLast != nullptr) {
            // Only the addresses are compared; pLast is not read through, since the buffer it
            // names may have been released by the describe. The first step has nothing to compare
            // with.
            EXPECT_EQ(imp.vcColName == pLast, s.fSameBuffer) << s.name;
        }
        pLast = imp.vcColName;
    }
}

TEST_F(DescTest, RedescribingFreesTheOldBuffersAndTheArraysOnlyGrow)
{
    CLIStmtRec* p = NewStmt(2);
    ASSERT_EQ(Describe(p, {{"A", ORART_VARCHAR2, 10}, {"B", ORART_NUMBER, NumberLen(5, 0)}, {"C", ORART_DATE, 7}}), 0);
    ORowBuf& v = ORAStmtOf(p)->vRow;
    EXPECT_EQ(v.cDaMax, 3);
    EXPECT_EQ(p->impRow.cDescMax, 3);
    ASSERT_EQ(Describe(p, {{"X", ORART_LONG, 0}}), 0);
    EXPECT_EQ(v.cDa, 1);
    EXPECT_EQ(v.cDaMax, 3);
    EXPECT_EQ(v.cSelDim, 1);
    // Entries 1 and 2 lie beyond the new count of 1, yet they held buffers from the first
    // describe. They must be released as well, so the clean-up has to cover the old count and not
    // the new one.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(v.pORowData[i].fFree, ORA_ROW_FREE) << i;
    EXPECT_EQ(p->impRow.cDesc, 1);
    EXPECT_EQ(p->impRow.cDescMax, 3);
}

TEST_F(DescTest, CatalogueResultsKeepTheirOwnImpRow)
{
    CLIStmtRec* p = NewStmt(3);
    ASSERT_EQ(ORASetDescSiz(2, &p->impRow, p), 0);
    // A marker for a descriptor that was filled by someone other than the describe; kind 3 has to
    // leave it alone, while the row buffer is still built from the select list.
    p->impRow.pDescItem[0].fType = 12;
    ASSERT_EQ(Describe(p, {{"TABLE_NAME", ORART_CHAR, 30}, {"N", ORART_NUMBER, NumberLen(5, 0)}}), 0);
    EXPECT_EQ(p->impRow.pDescItem[0].fType, 12);
    EXPECT_EQ(p->impRow.pDescItem[0].vcColName, nullptr);
    EXPECT_EQ(ORAStmtOf(p)->vRow.pORowData[0].fBuffType, ORART_VARCHAR);
    EXPECT_EQ(ORAStmtOf(p)->vRow.pORowData[1].fFree, 0);
}

TEST_F(DescTest, LocalDescSizGivesAStatementWithoutOracleItsOwnPart)
{
    SQLHSTMT h = nullptr;
    ASSERT_EQ(CLINewStmt(&dbc, &h), 0);  // a record without its Oracle part
    CLIStmtRec* p = StmtRec(static_cast<CLIStmt*>(h));
    Fill({{"A", ORART_VARCHAR2, 10}, {"B", ORART_VARCHAR2, 10}});
    ASSERT_EQ(ORASetLocalDescSiz(p, info.sdp), 0);
    ASSERT_NE(ORAStmtOf(p), nullptr);
    // A newly made Oracle part starts with no cursor, shown by -1, and its entries start without
    // buffers, so freeing the statement at once is harmless to them.
    EXPECT_EQ(ORAStmtOf(p)->iCurId, -1);
    EXPECT_EQ(ORAStmtOf(p)->vRow.cDa, 2);
    EXPECT_EQ(ORAStmtOf(p)->vRow.cDaMax, 2);
    EXPECT_EQ(ORAStmtOf(p)->vRow.pORowData[1].fFree, ORA_ROW_FREE);
}

// ---- against the run time ----------------------------------------------------------------------------

class RunTimeDesc : public orart_test::OraTest {
protected:
    void SetUp() override
    {
        // The base class comes first here and last in TearDown, because the connection records and
        // the statement are built on what it prepares.
        OraTest::SetUp();
        seam::Reset();
        dbcrec::Open(&dbc, &info, 16, 4);
        Connect();
        // Fixes the text form of DATE columns to 19 characters. With the 2-byte count that is 21
        // bytes, which fits the 22-byte element; the size check in the fetch test depends on this
        // format.
        Ok("alter session set nls_date_format='yyyy-mm-dd hh24:mi:ss'");
        Ok("create table t (id number(10), name varchar2(20), code char(4), price float, "
           "made date, note long)");
        SQLHSTMT h = nullptr;
        ASSERT_EQ(ORAAllocStmt(&dbc, &h), 0);
        p = StmtRec(static_cast<CLIStmt*>(h));
    }
    void TearDown() override
    {
        // The statement goes before the connection it was allocated on, and the rollback drops the
        // inserted rows so that nothing is left pending when the connection records are closed.
        EXPECT_EQ(ORAFreeStmt(p, SQL_DROP), 0);
        orart_rollback(nullptr, &ca, nullptr, 1);
        dbcrec::Close(&dbc, &info);
        OraTest::TearDown();
    }
    // Execute of a prepared statement with the bind SQLDA the driver filled.
    int Execute(const char* sql)
    {
        orart_prepare(nullptr, &ca, nullptr, 0, sql);
        if (ca.sqlcode != 0) return ca.sqlcode;
        p->kind = CLI_KIND_ORDINARY;
        // A value kept apart from the run time's codes, so that a failed fill can be told from a
        // failed execute. Message(p) explains the former, ca the latter.
        if (ORASetParamDA(p, info.bdp) != 0) return -99999;
        const int32_t cSet = ORAStmtOf(p)->cParamSet;
        // A set size of 0 still means one execution. The descriptor is passed only if parameters
        // are bound, as the SQLDA could otherwise hold entries from an earlier statement.
        orart_execute(nullptr, &ca, nullptr, 0, cSet > 0 ? static_cast<uint32_t>(cSet) : 1,
                      p->appParam.cDesc != 0 ? info.bdp : nullptr);
        return ca.sqlcode;
    }
    // Open, describe and make the row buffer ready, as the engine does for a query.
    void Open(const char* sql)
    {
        orart_prepare(nullptr, &ca, nullptr, 1, sql);
        // A failed ASSERT leaves only this helper, and the calling test runs on; that is also why
        // the function returns void.
        ASSERT_EQ(ca.sqlcode, 0) << orart_test::Msg(ca);
        orart_open(nullptr, &ca, nullptr, 1, nullptr);
        ASSERT_EQ(ca.sqlcode, 0) << orart_test::Msg(ca);
        p->kind = CLI_KIND_SELECT;
        // N goes in as the capacity and F comes back as the number of select items. N is lowered
        // to F afterwards so that the fetch deals with exactly the described items.
        info.sdp->N = info.cPrmMax;
        orart_describe_select(nullptr, &ca, nullptr, 1, info.sdp);
        ASSERT_EQ(ca.sqlcode, 0) << orart_test::Msg(ca);
        info.sdp->N = info.sdp->F;
        const auto n = static_cast<int16_t>(info.sdp->F);
        ASSERT_EQ(ORASetDescSiz(n, &p->impRow, p), 0);
        ASSERT_EQ(ORASetDescSiz(n, &p->appRow, p), 0);
        ASSERT_EQ(ORASetLocalDescSiz(p, info.sdp), 0);
        // The number of rows has to be known before ORASetRowDesc allocates, because each buffer
        // holds cbLen times cSelDim bytes. The Oracle part must exist and be sized before both.
        ORASetDimSiz(info.sdp, &info, ORAStmtOf(p));
        ASSERT_EQ(ORASetRowDesc(p, info.sdp), 0) << Message(p);
        // What the fetch preparation does with buffered rows: each item at its element.
        const ORowBuf& v = ORAStmtOf(p)->vRow;
        for (int16_t i = 0; i < v.cDa; ++i) {
            // The described type and length are replaced by those of the buffer, so a NUMBER(10)
            // is fetched as text of 13 bytes. A LONG has a null pData and needs a buffer from
            // elsewhere before any fetch.
            info.sdp->V[i] = static_cast<char*>(v.pORowData[i].pData);
            info.sdp->L[i] = v.pORowData[i].cbLen;
            info.sdp->T[i] = v.pORowData[i].fBuffType;
            info.sdp->I[i] = v.pORowData[i].pInd;
        }
    }
    std::string Varchar(int16_t i, int row) const
    {
        const ORowData& r = ORAStmtOf(p)->vRow.pORowData[i];
        // Elements lie cbLen bytes apart: for a VARCHAR2(20) that is 22, so row 3 starts at byte
        // 66. Rows count from 0.
        const char* at = static_cast<const char*>(r.pData) + static_cast<size_t>(r.cbLen) * row;
        uint16_t n;
        // The count is copied out because an element may start at an odd address; the text behind
        // it has no terminator and is taken by that count.
        std::memcpy(&n, at, 2);
        return std::string(at + 2, n);
    }
    seam::EngineCalls engine_;
    CLIDbc dbc;
    DbcInfo info;
    CLIStmtRec* p = nullptr;
};

TEST_F(RunTimeDesc, BoundParametersReachTheTableAndComeBackThroughTheRowBuffer)
{
    int32_t id = 1;
    SQLINTEGER idLen = 4;
    char name[21] = "first";
    SQLINTEGER nameLen = SQL_NTS;
    char code[5] = "AB";
    SQLINTEGER codeLen = 2;
    double price = 2.5;
    SQLINTEGER priceLen = 8;
    ASSERT_EQ(ORABindParam(p, 1, SQL_C_LONG, SQL_INTEGER, 10, 0, &id, &idLen), 0);
    ASSERT_EQ(ORABindParam(p, 2, SQL_C_CHAR, SQL_VARCHAR, 20, 0, name, &nameLen), 0);
    ASSERT_EQ(ORABindParam(p, 3, SQL_C_CHAR, SQL_CHAR, 4, 0, code, &codeLen), 0);
    ASSERT_EQ(ORABindParam(p, 4, SQL_C_DOUBLE, SQL_DOUBLE, 15, 0, &price, &priceLen), 0);
    ASSERT_EQ(Execute("insert into t (id, name, code, price, made) values (:A0, :A1, :A2, :A3, sysdate)"), 0)
        << orart_test::Msg(ca);

    // An array of five rows, the second name NULL.
    int32_t ids[5] = {2, 3, 4, 5, 6};
    char names[5][21] = {"two", "", "four", "five", "six"};
    SQLINTEGER nameInd[5] = {SQL_NTS, SQL_NULL_DATA, SQL_NTS, SQL_NTS, SQL_NTS};
    // Drops the four earlier bindings. Without this, parameters 3 and 4 would still be counted for
    // a statement that has only two.
    ASSERT_EQ(ORAFreeStmt(p, SQL_RESET_PARAMS), 0);
    ASSERT_EQ(ORABindParam(p, 1, SQL_C_LONG, SQL_INTEGER, 10, 0, ids, nullptr), 0);
    // The column size is 21, not the 20 of the table column, since it has to match the row width
    // of the names array, terminator included.
    ASSERT_EQ(ORABindParam(p, 2, SQL_C_CHAR, SQL_VARCHAR, 21, 0, names, nameInd), 0);
    ORAStmtOf(p)->cParamSet = 5;
    ASSERT_EQ(Execute("insert into t (id, name) values (:A0, :A1)"), 0) << orart_test::Msg(ca);
    // The run time's count of rows processed: all five rows went in with a single execute, the one
    // with the NULL name included.
    EXPECT_EQ(ca.sqlerrd[2], 5);

    Open("select id, name, code, price, made from t order by id");
    const ORowBuf& v = ORAStmtOf(p)->vRow;
    EXPECT_EQ(v.cSelDim, 4);  // the array size
    // Six rows are waiting and four are asked for, so the fetch fills the buffer completely and
    // reports 0 instead of running out of data. The rows seen are ids 1 to 4.
    orart_fetch(nullptr, &ca, nullptr, 1, static_cast<uint32_t>(v.cSelDim), info.sdp);
    ASSERT_EQ(ca.sqlcode, 0) << orart_test::Msg(ca);
    const ORowData* r = v.pORowData;
    // NUMBER(10) arrives as text in its 13 bytes.
    EXPECT_EQ(r[0].cbLen, 13);
    EXPECT_STREQ(static_cast<char*>(r[0].pData), "1");
    EXPECT_EQ(Varchar(1, 0), "first");
    // The column is CHAR(4), so the two characters that were bound come back padded with blanks to
    // the full width.
    EXPECT_EQ(Varchar(2, 0), "AB  ");
    double d = 0;
    std::memcpy(&d, r[3].pData, 8);
    EXPECT_EQ(d, 2.5);
    EXPECT_EQ(Varchar(4, 0).size(), 19u);  // yyyy-mm-dd hh24:mi:ss
    EXPECT_EQ(Varchar(1, 1), "two");
    EXPECT_EQ(r[1].pInd[2], -1);  // id 3: NULL name
    EXPECT_EQ(Varchar(1, 3), "four");
    // Row 1 is id 2, from the array insert that named only id and name, so its price was never
    // given and is NULL.
    EXPECT_EQ(r[3].pInd[1], -1);

    const CLIDescItem* imp = p->impRow.pDescItem;
    EXPECT_EQ(imp[0].fType, SQL_NUMERIC);
    EXPECT_EQ(imp[1].fType, SQL_VARCHAR);
    EXPECT_EQ(imp[2].fType, SQL_CHAR);
    EXPECT_EQ(imp[3].fType, SQL_DOUBLE);
    EXPECT_EQ(imp[4].fType, 9);
    EXPECT_EQ(imp[4].fDateType, SQL_TIMESTAMP);
    EXPECT_STREQ(imp[1].vcColName, "NAME");
    orart_close(nullptr, &ca, nullptr, 1);
}

TEST_F(RunTimeDesc, AResultWithALongIsFetchedRowByRow)
{
    Ok("insert into t (id, note) values (1, 'x')");
    Open("select id, note from t");
    // The connection allows 4 rows per fetch, but the LONG brings it down to 1. The test closes
    // without fetching, as the LONG column has no buffer to fetch into.
    EXPECT_EQ(ORAStmtOf(p)->vRow.cSelDim, 1);
    EXPECT_EQ(ORAStmtOf(p)->vRow.pORowData[1].fFree, ORA_ROW_FREE);
    orart_close(nullptr, &ca, nullptr, 1);
}

}  // namespace
