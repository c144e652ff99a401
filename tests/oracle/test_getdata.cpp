// Fetched values into application buffers: every pair of row-buffer type and buffer
// type, the column binding matrix of SQLGetData, and SQLGetData itself (pieces,
// diagnostics, the temporary binding and the calls it refuses).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ogetdata.h"
#include "oracli.h"
#include "support/env.h"

// Whether a catalogue module is linked is asked at run time.
#pragma weak ORAGetTablesData
#pragma weak ORAGetColumnsData

namespace {

// Buffers are filled with this byte before a conversion, so that an untouched one can be told from
// a written one. It is the letter Z, so a text case whose result starts with Z would be taken for
// unchanged.
constexpr uint8_t kFill = 0x5A;

// One row-buffer element of cRows rows, owning its storage.
struct Column {
    // The row below points into these two vectors. Moving a Column keeps their storage and the
    // pointers valid, but the row of a copy would still point into the source.
    std::vector<char> vData;
    std::vector<int16_t> vInd;
    ORowData row{};

    // The extra byte leaves a zero after the last row and gives the vector some storage even when
    // the element width is 0.
    Column(int16_t fBuffType, int16_t fOraType, int32_t cbLen, int cRows = 1)
        : vData(static_cast<size_t>(cbLen) * cRows + 1, '\0'), vInd(static_cast<size_t>(cRows), 0)
    {
        row.pData = vData.data();
        row.cbLen = cbLen;
        row.fBuffType = fBuffType;
        row.fOraType = fOraType;
        row.pInd = vInd.data();
        row.fFree = 0;
    }
    // Rows lie one after the other without gaps: with a width of 6, row 2 starts at byte 12.
    char* At(int iRow) { return vData.data() + static_cast<size_t>(row.cbLen) * iRow; }
    // Fixed-width text, the rest of the width left as it is (zeros, or blanks given).
    void Text(int iRow, const std::string& s) { std::memcpy(At(iRow), s.data(), s.size()); }
    // A VARCHAR/VARRAW value: 16-bit length, then the bytes.
    void Var(int iRow, const std::string& s)
    {
        // The length is copied in the byte order of the machine, and the text starts right behind
        // it, so an element needs two bytes more than its longest value.
        const auto n = static_cast<uint16_t>(s.size());
        std::memcpy(At(iRow), &n, 2);
        std::memcpy(At(iRow) + 2, s.data(), s.size());
    }
    void Double(int iRow, double d)
    {
        // The width of the element decides between float and double. A 0.1 stored in 4 bytes
        // therefore comes back as 0.10000000149011612 when it is read as a double.
        if (row.cbLen == 4) {
            const auto f = static_cast<float>(d);
            std::memcpy(At(iRow), &f, 4);
        } else {
            std::memcpy(At(iRow), &d, 8);
        }
    }
    // Only the indicator changes and the data stays in place, so a conversion that ignored the
    // indicator would deliver the old value.
    void Null(int iRow) { vInd[static_cast<size_t>(iRow)] = -1; }
};

// A statement around a row buffer, for ORAConvertData and ORAGetData.
struct Stmt {
    // The record points to ostmt and to the vectors of this same object, so a Stmt must not be
    // copied.
    CLIStmtRec rec{};
    ORAStmt ostmt{};
    std::vector<CLIDescItem> vImp, vApp;
    std::vector<ORowData> vRows;

    // The defaults describe a SELECT in the middle of fetching, positioned on the first of cSelDim
    // filled rows. Tests for refused calls start from this state and change one thing.
    explicit Stmt(int16_t cSelDim = 1)
    {
        std::memset(&rec, 0, sizeof rec);
        std::memset(&ostmt, 0, sizeof ostmt);
        rec.kind = CLI_KIND_SELECT;
        rec.curstate = CLI_CUR_FETCHING;
        rec.state = CLI_STMT_FETCHING;
        rec.pDrvStmt = &ostmt;
        ostmt.iCurId = -1;
        ostmt.vRow.cSelDim = cSelDim;
        ostmt.vRow.cSelData = cSelDim;
        ostmt.vRow.iFetPos = 0;
    }
    // Columns in order; SQL type as described (9 with a date code for dates).
    void Add(const Column& c, int16_t fSqlType, int16_t fDateType = 0)
    {
        CLIDescItem imp{};
        imp.fType = fSqlType;
        imp.fDateType = fDateType;
        vImp.push_back(imp);
        CLIDescItem app{};
        app.cbColName = 1;  // unbound: the fetch marks the value available
        vApp.push_back(app);
        // The row is copied but still points into the storage of the Column, so the Column must
        // outlive the statement. Later changes, such as a new iDataPos, appear in vRows and not in
        // the Column.
        vRows.push_back(c.row);
        Wire();
    }
    // push_back may move the vectors, so the pointers and counts have to be set again after each
    // column.
    void Wire()
    {
        const auto n = static_cast<int16_t>(vImp.size());
        rec.impRow.pDescItem = vImp.data();
        rec.impRow.cDesc = rec.impRow.cDescMax = n;
        rec.appRow.pDescItem = vApp.data();
        rec.appRow.cDesc = rec.appRow.cDescMax = n;
        ostmt.vRow.pORowData = vRows.data();
        ostmt.vRow.cDa = ostmt.vRow.cDaMax = n;
    }
    CLIStmt* h() { return &rec; }
    std::string State() const { return rec.sqlca.sqlerr; }
    std::string Message() const { return rec.sqlca.sqlerrm; }
};

// ---- one conversion -----------------------------------------------------------------
struct Out {
    int rc;
    std::string value;  // rendered buffer, "unchanged" when nothing was written
    int32_t len;        // -99: length word not written
};

// Renders the buffer by its type: text up to the terminator, numbers with a letter.
std::string Render(int16_t fType, const unsigned char* buf, int32_t cbCmp)
{
    // Only the first cbCmp bytes are compared. For text that is one byte, since an empty result
    // writes nothing but the terminator.
    bool fSame = true;
    for (int32_t i = 0; i < cbCmp; ++i) fSame = fSame && buf[i] == kFill;
    if (fSame) return "unchanged";
    char s[64];
    switch (fType) {
    case 4: {
        int32_t v;
        // Copying the bytes avoids reading the character buffer through a pointer of another type,
        // which alignment and aliasing rules do not allow.
        std::memcpy(&v, buf, 4);
        std::snprintf(s, sizeof s, "L%d", v);
        return s;
    }
    case 5: {
        int16_t v;
        std::memcpy(&v, buf, 2);
        std::snprintf(s, sizeof s, "S%d", v);
        return s;
    }
    case 7: {
        float v;
        std::memcpy(&v, buf, 4);
        // Nine significant digits are enough to tell any two floats apart; the doubles below need
        // seventeen.
        std::snprintf(s, sizeof s, "F%.9g", static_cast<double>(v));
        return s;
    }
    case 6:
    case 8: {
        double v;
        std::memcpy(&v, buf, 8);
        std::snprintf(s, sizeof s, "D%.17g", v);
        return s;
    }
    default:
        // Text is read up to its terminator, so a conversion that left it out would show fill
        // bytes after the value.
        return std::string(reinterpret_cast<const char*>(buf));
    }
}

// Runs one conversion on a fresh statement and buffer. The row element is passed by address, so a
// caller can look at its iDataPos afterwards.
Out Convert(Column& col, int16_t fType, int32_t room, int iRow = 0, uint8_t cbLenWidth = 4)
{
    // The number of indicators is the number of rows, which sets the range that iRow is checked
    // against.
    Stmt st(static_cast<int16_t>(col.vInd.size()));
    st.ostmt.vRow.iSelPos = static_cast<int16_t>(iRow);
    unsigned char buf[64];
    std::memset(buf, kFill, sizeof buf);
    int32_t len = -99;
    int16_t len16 = -99;
    CLIDescItem app{};
    app.fType = fType;
    app.rgbValue = buf;
    // The room does not count the terminator: "hello" fits a room of 5 and takes 6 bytes. The
    // largest room used in this file is 60, so the 64 bytes above are enough.
    app.cbOctedLen = room;
    // Length and indicator share one word, so the -1 of a null value is seen in the same place as
    // a length.
    app.pcbValue = app.pIndicator = cbLenWidth == 2 ? static_cast<void*>(&len16) : static_cast<void*>(&len);
    app.cbLenWidth = app.cbIndWidth = cbLenWidth;
    const int rc = ORAConvertData(&st.rec, &col.row, &app);
    // The width compared has to match the type. With more bytes, the fill behind a short would be
    // included; with fewer, part of a value could be missed.
    const int32_t cbCmp = fType == 5 ? 2 : fType == 6 || fType == 8 ? 8 : fType == 4 || fType == 7 ? 4 : 1;
    return {rc, Render(fType, buf, cbCmp), cbLenWidth == 2 ? len16 : len};
}

void ExpectOut(const Out& o, int rc, const std::string& value, int32_t len, const std::string& what = "")
{
    EXPECT_EQ(o.rc, rc) << what;
    EXPECT_EQ(o.value, value) << what;
    EXPECT_EQ(o.len, len) << what;
}

// ---- every pair of row-buffer type and buffer type -----------------------------------
struct PairCase {
    const char* what;
    int16_t fBuffType;
    int16_t fOraType;
    int32_t cbLen;
    const char* src;  // text of a text element (nullptr: the number below)
    double d;         // value of a floating-point element
    int16_t fType;
    int32_t room;
    int rc;
    const char* value;
    int32_t len;
};

// Types 9 and 15 get a length word before the text, type 4 a binary number, and the others plain
// text with zeros behind it. Returning the Column by value keeps its row pointers valid, because
// its storage is moved and not copied.
Column Make(const PairCase& c)
{
    Column col(c.fBuffType, c.fOraType, c.cbLen);
    if (c.fBuffType == 9 || c.fBuffType == 15)
        col.Var(0, c.src);
    else if (c.fBuffType == 4)
        col.Double(0, c.d);
    else if (c.src != nullptr)
        col.Text(0, c.src);
    return col;
}

// The result is 0 for a full conversion, 1 for a value delivered with loss and -1 for an overflow.
// A cut text still reports its full length: "hello" in a room of 3 gives "hel", 1 and 5. Where a
// pair of types has no conversion, the result is 0 and neither the buffer nor the length is
// written.
TEST(ConvertData, EveryPairOfRowBufferTypeAndBufferType)
{
    // Numbers held as text lose leading blanks before they lose digits: "   42" in a room of 3
    // becomes " 42" with length 3, but " 42" in a room of 1 is an overflow of length 2. The source
    // also matters for integers. The text 3.7 gives 3 and result 0, while the double -2.9 gives -2
    // and result 1. A text out of range writes 0, whereas a double out of range leaves the buffer
    // alone.
    static const PairCase cases[] = {
        // VARCHAR (9): text of its length into character buffers; nothing else converts
        {"varchar char", 9, 1, 12, "hello", 0, 1, 10, 0, "hello", 5},
        {"varchar varchar", 9, 1, 12, "hello", 0, 12, 10, 0, "hello", 5},
        {"varchar cut", 9, 1, 12, "hello", 0, 1, 3, 1, "hel", 5},
        {"varchar exact room", 9, 1, 12, "hello", 0, 12, 5, 0, "hello", 5},
        {"varchar empty", 9, 1, 12, "", 0, 1, 10, 0, "", 0},
        {"varchar long", 9, 1, 12, "42", 0, 4, 4, 0, "unchanged", -99},
        {"varchar short", 9, 1, 12, "42", 0, 5, 2, 0, "unchanged", -99},
        {"varchar float", 9, 1, 12, "42", 0, 7, 4, 0, "unchanged", -99},
        {"varchar double6", 9, 1, 12, "42", 0, 6, 8, 0, "unchanged", -99},
        {"varchar double", 9, 1, 12, "42", 0, 8, 8, 0, "unchanged", -99},
        {"varchar default", 9, 1, 12, "42", 0, 99, 8, 0, "unchanged", -99},
        // VARRAW (15): the bytes as they are, also for the default type
        {"varraw char", 15, 23, 8, "AB\x01", 0, 1, 10, 0, "AB\x01", 3},
        {"varraw varchar cut", 15, 23, 8, "ABCD", 0, 12, 2, 1, "AB", 4},
        {"varraw default", 15, 23, 8, "AB\x01", 0, 99, 10, 0, "AB\x01", 3},
        {"varraw long", 15, 23, 8, "AB", 0, 4, 4, 0, "unchanged", -99},
        {"varraw short", 15, 23, 8, "AB", 0, 5, 2, 0, "unchanged", -99},
        {"varraw float", 15, 23, 8, "AB", 0, 7, 4, 0, "unchanged", -99},
        {"varraw double", 15, 23, 8, "AB", 0, 8, 8, 0, "unchanged", -99},
        // NUMBER as text (1, NUMBER): the number keeps its digits
        {"number char", 1, 2, 13, "12345", 0, 1, 20, 0, "12345", 5},
        {"number varchar fits width", 1, 2, 13, "12345", 0, 12, 13, 0, "12345", 5},
        {"number exactly room", 1, 2, 13, "12345", 0, 1, 5, 0, "12345", 5},
        {"number overflow", 1, 2, 13, "12345", 0, 1, 3, -1, "123", 5},
        {"number blanks as needed", 1, 2, 5, "   42", 0, 1, 3, 0, " 42", 3},
        {"number blanks too few", 1, 2, 3, " 42", 0, 1, 1, -1, "4", 2},
        {"number long", 1, 2, 13, "3.7", 0, 4, 4, 0, "L3", 4},
        {"number long negative", 1, 2, 13, "-3.7", 0, 4, 4, 0, "L-3", 4},
        {"number long min", 1, 2, 13, "-2147483648", 0, 4, 4, 0, "L-2147483648", 4},
        {"number long above", 1, 2, 13, "2147483648", 0, 4, 4, -1, "L0", 4},
        {"number long ten digits", 1, 2, 13, "12345678901", 0, 4, 4, -1, "L0", 4},
        {"number short", 1, 2, 13, "-32768", 0, 5, 2, 0, "S-32768", 2},
        {"number short below", 1, 2, 13, "-32768.5", 0, 5, 2, -1, "S0", 2},
        {"number short fraction", 1, 2, 13, "-12.9", 0, 5, 2, 0, "S-12", 2},
        {"number short above", 1, 2, 13, "32768", 0, 5, 2, -1, "S0", 2},
        {"number float", 1, 2, 13, "1.5", 0, 7, 4, 0, "F1.5", 4},
        {"number float above", 1, 2, 13, "4e38", 0, 7, 4, -1, "unchanged", -99},
        {"number float below", 1, 2, 13, "-4e38", 0, 7, 4, -1, "unchanged", -99},
        {"number double", 1, 2, 13, "  -1.25e2xyz", 0, 8, 8, 0, "D-125", 8},
        {"number double6", 1, 2, 13, ".5", 0, 6, 8, 0, "D0.5", 8},
        {"number no number", 1, 2, 13, "abc", 0, 8, 8, 0, "D0", 8},
        {"number huge", 1, 2, 13, "1e999", 0, 8, 8, 0, "Dinf", 8},
        {"number tiny", 1, 2, 13, "-1e-999", 0, 8, 8, 0, "D-0", 8},
        {"number default", 1, 2, 13, "42", 0, 99, 8, 0, "unchanged", -99},
        // fixed-width text of other columns (1, 96 CHAR, 23 RAW): cut with loss
        {"char fits", 96, 96, 7, "SDUI   ", 0, 1, 10, 0, "SDUI   ", 7},
        {"char exactly room", 96, 96, 7, "SDUI   ", 0, 12, 7, 0, "SDUI   ", 7},
        {"char cut", 96, 96, 7, "SDUI   ", 0, 1, 4, 1, "SDUI", 7},
        {"char number text", 96, 2, 38, "                                    12", 0, 1, 5, 0, "   12", 5},
        {"char long", 96, 96, 7, "   12  ", 0, 4, 4, 0, "L12", 4},
        {"char short", 96, 96, 7, "-7", 0, 5, 2, 0, "S-7", 2},
        {"char float", 96, 96, 7, "0.25", 0, 7, 4, 0, "F0.25", 4},
        {"char double", 96, 96, 7, "1E3", 0, 8, 8, 0, "D1000", 8},
        {"varchar2 cut", 1, 1, 6, "abcdef", 0, 1, 2, 1, "ab", 6},
        {"raw cut", 23, 23, 4, "WXYZ", 0, 12, 3, 1, "WXY", 4},
        {"raw long", 23, 23, 4, "12", 0, 4, 4, 0, "L12", 4},
        // FLOAT (4): a 4-byte float or an 8-byte double
        {"double char", 4, 2, 8, nullptr, 123.456, 1, 20, 0, "123.456", 7},
        {"double varchar", 4, 2, 8, nullptr, 1e-11, 12, 30, 0, "1.00000000000000E-011", 21},
        {"double char cut", 4, 2, 8, nullptr, 2.5, 1, 2, -1, "2.", 3},
        {"double long", 4, 2, 8, nullptr, -2.9, 4, 4, 1, "L-2", 4},
        {"double long exact", 4, 2, 8, nullptr, 7.0, 4, 4, 0, "L7", 4},
        {"double long above", 4, 2, 8, nullptr, 3e9, 4, 4, -1, "unchanged", -99},
        {"double short", 4, 2, 8, nullptr, 1.5, 5, 2, 1, "S1", 2},
        {"double short above", 4, 2, 8, nullptr, 40000, 5, 2, -1, "unchanged", -99},
        {"double float", 4, 2, 8, nullptr, 1.5, 7, 4, 0, "F1.5", 4},
        {"double float above", 4, 2, 8, nullptr, 1e39, 7, 4, -1, "unchanged", -99},
        {"double float below", 4, 2, 8, nullptr, -1e39, 7, 4, -1, "unchanged", -99},
        {"double float largest", 4, 2, 8, nullptr, -3.4028234663852886e+38, 7, 4, 0, "F-3.40282347e+38", 4},
        {"double double", 4, 2, 8, nullptr, 0.1, 8, 8, 0, "D0.10000000000000001", 8},
        {"double double6", 4, 2, 8, nullptr, -2.5, 6, 8, 0, "D-2.5", 8},
        {"float char", 4, 2, 4, nullptr, 0.5, 1, 20, 0, "0.5", 3},
        {"float char widened", 4, 2, 4, nullptr, 0.1, 12, 20, 0, "0.100000001490116", 17},
        {"float long", 4, 2, 4, nullptr, 3.75, 4, 4, 1, "L3", 4},
        {"float short", 4, 2, 4, nullptr, -3.0, 5, 2, 0, "S-3", 2},
        {"float float", 4, 2, 4, nullptr, 0.1, 7, 4, 0, "F0.100000001", 4},
        {"float double", 4, 2, 4, nullptr, 0.1, 8, 8, 0, "D0.10000000149011612", 8},
        {"float double6", 4, 2, 4, nullptr, 2.0, 6, 8, 0, "D2", 8},
        // any other row-buffer type (LONG RAW 24): nothing converts
        {"long raw char", 24, 24, 4, "abcd", 0, 1, 10, 0, "unchanged", -99},
        {"long raw long", 24, 24, 4, "abcd", 0, 4, 4, 0, "unchanged", -99},
        {"long raw double", 24, 24, 4, "abcd", 0, 8, 8, 0, "unchanged", -99},
    };
    for (const PairCase& c : cases) {
        // Each case builds its own element, so a read position left behind by a cut text cannot
        // influence the next case.
        Column col = Make(c);
        ExpectOut(Convert(col, c.fType, c.room), c.rc, c.value, c.len, c.what);
    }
}

TEST(ConvertData, NullIsClearedByBufferTypeWithLengthMinusOne)
{
    struct Case {
        int16_t fType;
        int32_t room;
        const char* value;
    };
    // The value is cleared in the form of the buffer type: an empty string, or a zero of the right
    // width. With a room of 0 only the length word is written.
    static const Case cases[] = {
        {1, 10, ""}, {12, 10, ""}, {1, 0, "unchanged"},  // room 0: the buffer is not touched
        {4, 4, "L0"}, {5, 2, "S0"}, {7, 4, "F0"},          {6, 8, "D0"}, {8, 8, "D0"},
    };
    for (int16_t fBuffType : {9, 15, 1, 96, 4}) {
        for (const Case& c : cases) {
            // Only the second of two rows is null, so looking at the indicator of the wrong row
            // would deliver a value. The plain text put there is no valid element for types 9, 15
            // and 4, which means that the indicator has to be checked before the data.
            Column col(fBuffType, 2, 8, 2);
            col.Text(1, "123");
            col.Null(1);
            ExpectOut(Convert(col, c.fType, c.room, 1), 0, c.value, SQL_NULL_DATA,
                      std::to_string(fBuffType) + "/" + std::to_string(c.fType));
        }
    }
}

TEST(ConvertData, ReadsTheRowAtTheSelectPosition)
{
    // Three rows of different lengths make a wrong row or a wrong offset visible. Valid positions
    // are 0 to 2, so -1 and 3 are the nearest ones outside.
    Column col(1, 2, 6, 3);
    col.Text(0, "1");
    col.Text(1, "22");
    col.Text(2, "333");
    ExpectOut(Convert(col, 4, 4, 2), 0, "L333", 4);
    ExpectOut(Convert(col, 1, 10, 1), 0, "22", 2);
    // A position outside the buffer is never read.
    ExpectOut(Convert(col, 4, 4, -1), -1, "unchanged", -99);
    ExpectOut(Convert(col, 4, 4, 3), -1, "unchanged", -99);
}

TEST(ConvertData, SixteenBitLengthWordAndNoLengthPointer)
{
    Column col(9, 1, 12, 1);
    col.Var(0, "hello");
    // The length goes into a 16-bit variable here, and the value 5 is read back from that one.
    ExpectOut(Convert(col, 1, 10, 0, 2), 0, "hello", 5);

    // The second half leaves both length pointers null. It uses the same element again, which
    // works because a text delivered in full leaves the read position at its start.
    Stmt st;
    char buf[8] = {};
    CLIDescItem app{};
    app.fType = 1;
    app.rgbValue = buf;
    // Seven bytes of room in a buffer of eight leave one for the terminator.
    app.cbOctedLen = 7;
    EXPECT_EQ(ORAConvertData(&st.rec, &col.row, &app), 0);
    EXPECT_STREQ(buf, "hello");

    // Without a buffer nothing happens.
    app.rgbValue = nullptr;
    EXPECT_EQ(ORAConvertData(&st.rec, &col.row, &app), 0);
}

TEST(ConvertData, BufferWithoutRoomForTheTerminatorReceivesNothing)
{
    // Buffer type 12 with a buffer length of 0 has room -1.
    Column var(9, 1, 12);
    var.Var(0, "hello");
    // A room of -1 has no space even for an empty string, so the buffer stays as it was. The
    // result reports a cut, and the length still tells how much there is to fetch.
    ExpectOut(Convert(var, 12, -1), 1, "unchanged", 5);
    EXPECT_EQ(var.row.iDataPos, 0);  // nothing taken
    Column fixed(96, 96, 7);
    fixed.Text(0, "SDUI   ");
    ExpectOut(Convert(fixed, 12, -1), 1, "unchanged", 7);
    Column num(1, 2, 5);
    num.Text(0, "  ");  // blanks only
    // Dropping the blanks leaves a length of 0, but the terminator still does not fit, so the
    // result is an overflow.
    ExpectOut(Convert(num, 12, -1), -1, "unchanged", 0);
    Column dbl(4, 2, 8);
    dbl.Double(0, 2.5);
    // The length 3 is that of the text "2.5", so the number is turned into text before the room is
    // checked.
    ExpectOut(Convert(dbl, 12, -1), -1, "unchanged", 3);
}

TEST(ConvertData, VarcharLengthBeyondTheElementIsNotRead)
{
    // Two of the six bytes hold the length word. The value claims 500 bytes, and the answer is the
    // 4 that are really there, with result 0. The room of 60 shows that the limit comes from the
    // element and not from the buffer.
    Column col(9, 1, 6);  // room for 4 bytes
    const uint16_t n = 500;
    std::memcpy(col.At(0), &n, 2);
    std::memcpy(col.At(0) + 2, "abcd", 4);
    ExpectOut(Convert(col, 1, 60), 0, "abcd", 4);
}

TEST(ConvertData, FractionCheckWhenTheElementAsksForIt)
{
    Column col(1, 2, 6);
    col.Text(0, "3.7");
    // Without this flag the same 3.7 converts to 3 with result 0, as in the table of pairs. With
    // it the value is the same, but the lost fraction is reported as 1.
    col.row.fChkFrac = 1;
    ExpectOut(Convert(col, 4, 4), 1, "L3", 4);
    ExpectOut(Convert(col, 5, 2), 1, "S3", 2);
}

// ---- small conversions ---------------------------------------------------------------
TEST(DoubleToInteger, RangesAndFractions)
{
    // The two integer widths are listed side by side for one input. An expected value of 99 means
    // that the output was not written, because both variables start with it.
    struct Case {
        double d;
        int rcLong;
        int32_t l;
        int rcShort;
        int16_t s;
    };
    // The range is checked on the number with its fraction. 32767.5 is refused for a short
    // although cutting it would give 32767, and -32768.5 likewise. The same two values fit a long
    // and only lose their fraction. NaN and infinity are refused for both widths.
    static const Case cases[] = {
        {0.0, 0, 0, 0, 0},
        {1.5, 1, 1, 1, 1},
        {-1.5, 1, -1, 1, -1},
        {32767.0, 0, 32767, 0, 32767},
        {32767.5, 1, 32767, -1, 99},
        {-32768.0, 0, -32768, 0, -32768},
        {-32768.5, 1, -32768, -1, 99},
        {2147483647.0, 0, 2147483647, -1, 99},
        {2147483647.5, -1, 99, -1, 99},
        {-2147483648.0, 0, INT32_MIN, -1, 99},
        {-2147483649.0, -1, 99, -1, 99},
        {std::nan(""), -1, 99, -1, 99},
        {HUGE_VAL, -1, 99, -1, 99},
    };
    for (const Case& c : cases) {
        int32_t l = 99;
        int16_t s = 99;
        EXPECT_EQ(ORADoubleToLong(c.d, &l), c.rcLong) << c.d;
        EXPECT_EQ(l, c.l) << c.d;
        EXPECT_EQ(ORADoubleToShort(c.d, &s), c.rcShort) << c.d;
        EXPECT_EQ(s, c.s) << c.d;
    }
}

// The inline answer for whole numbers must be the call's, value and answer, at every
// width around the ones it takes and the digits around its limit.
TEST(TypedNumberAsIs, QuickAnswerIsTheCalls)
{
    // The values sit around the places where the answer may change: nine and ten digits, the two
    // ends of the 32-bit range, fractions, signed zeros, NaN and the infinities.
    const double values[] = {0.0, -0.0, 1.0, -1.0, 7.0, 99.0, -100.0, 12345.0, 99999999.0, 999999999.0,
                             -999999999.0, 1e9, -1e9, 1234567890.0, 2147483647.0, -2147483648.0, 3e9, 1e15,
                             0.5, -0.5, 1.0 / 3, 2.0 / 3 * 1e8, 999999999.5, 1e-7, std::nan(""), HUGE_VAL, -HUGE_VAL};
    const int32_t widths[] = {-1, 0, 1, 2, 3, 5, 8, 9, 10, 11, 12, 21, 22, 23, 30, 38, 39, 40, 44};
    for (const double v : values) {
        for (const int32_t w : widths) {
            // Both functions take the number by address, so each gets its own copy and the results
            // can be compared afterwards.
            double quick = v, call = v;
            const bool fQuick = ORATypedNumberAsIsQuick(&quick, w);
            const bool fCall = ORATypedNumberAsIs(&call, w);
            EXPECT_EQ(fQuick, fCall) << v << " in width " << w;
            // Comparing bytes also tells -0.0 from 0.0 and treats two equal NaN patterns as the
            // same, neither of which the == operator does.
            EXPECT_EQ(std::memcmp(&quick, &call, sizeof quick), 0) << v << " in width " << w;
            // The batch rows take a quick whole number into a 4-byte integer without asking.
            if (ORAQuickWhole(v, w)) {
                EXPECT_TRUE(fCall) << v << " in width " << w;
                // A number taken on the quick path must fit a 4-byte integer with result 0 whether
                // or not fractions are checked, since that path does not ask.
                for (const int32_t fChkFrac : {0, 1}) EXPECT_EQ(ORAIntegerFit<int32_t>(v, fChkFrac), 0) << v;
            }
        }
    }
}

TEST(SetNullData, WritesByIndicatorWidthOnlyWithBufferAndIndicator)
{
    char buf[4];
    int32_t ind32 = 7;
    // The second word is a guard: a 4-byte write would change it, and only the first one may
    // become -1.
    int16_t ind16[2] = {7, 7};
    CLIDescItem app{};
    app.rgbValue = buf;
    app.pIndicator = &ind32;
    app.cbIndWidth = 4;
    ORASetNullData(&app);
    EXPECT_EQ(ind32, -1);

    app.pIndicator = ind16;
    app.cbIndWidth = 2;
    ORASetNullData(&app);
    EXPECT_EQ(ind16[0], -1);
    EXPECT_EQ(ind16[1], 7);

    ind32 = 7;
    app.pIndicator = &ind32;
    app.cbIndWidth = 4;
    // A null buffer means that there is no target, so the indicator must keep its 7 even though
    // its pointer is valid.
    app.rgbValue = nullptr;
    ORASetNullData(&app);
    EXPECT_EQ(ind32, 7);
    // A null descriptor item has to be accepted without a crash.
    ORASetNullData(nullptr);
}

// ---- the column binding matrix --------------------------------------------------------
TEST(ColBindMatrix, Table)
{
    struct Case {
        int16_t fSqlType;
        int16_t fBufType;
        int32_t cbValueMax;
        // A value other than 0 is the number by which the matrix names the refusal. The mapped
        // type and the room are then not checked, and the zeros in the table are only
        // placeholders.
        int row;  // 0: allowed
        int16_t fMapped;
        int32_t cbRoom;
    };
    // Character buffers lose one byte to the terminator, so a length of 20 leaves a room of 19.
    // Type 99 is replaced by a type chosen from the column: 93 and 2 become 1, and 6 becomes 8,
    // but 22 stays 99. Its room is 18 where the result is a character type and 19 otherwise.
    // Length 1 is still allowed for text, with a room of 0, while length 0 is refused.
    static const Case cases[] = {
        {12, 1, 20, 0, 1, 19},
        {22, 12, 20, 0, 12, 19},
        {93, 1, 1, 0, 1, 0},
        {12, 1, 0, 94, 0, 0},
        {12, 12, 0, 94, 0, 0},  // no room for the terminator
        {4, 4, 4, 0, 4, 4},
        {2, 4, 0, 0, 4, 0},
        {8, 4, 4, 0, 4, 4},
        {1, 4, 4, 11, 0, 0},
        {12, 4, 4, 11, 0, 0},
        {5, 5, 2, 0, 5, 2},
        {4, 5, 2, 11, 0, 0},
        {6, 6, 8, 0, 6, 8},
        {5, 7, 4, 11, 0, 0},
        {7, 7, 4, 0, 7, 4},
        {1, 8, 8, 11, 0, 0},
        {93, 8, 8, 11, 0, 0},
        {12, 99, 20, 0, 12, 18},
        {1, 99, 20, 0, 1, 18},
        {93, 99, 20, 0, 1, 18},
        {2, 99, 20, 0, 1, 18},
        {7, 99, 20, 0, 7, 19},
        {4, 99, 20, 0, 4, 19},
        {6, 99, 20, 0, 8, 19},
        {8, 99, 20, 0, 8, 19},
        {22, 99, 20, 0, 99, 19},
        {12, 2, 20, 70, 0, 0},
        {12, 0, 20, 70, 0, 0},
    };
    for (const Case& c : cases) {
        int16_t fMapped = 0;
        int32_t cbRoom = 0;
        EXPECT_EQ(ORAColBindMatrix(c.fSqlType, c.fBufType, c.cbValueMax, &fMapped, &cbRoom), c.row)
            << c.fSqlType << "/" << c.fBufType;
        if (c.row == 0) {
            EXPECT_EQ(fMapped, c.fMapped) << c.fSqlType << "/" << c.fBufType;
            EXPECT_EQ(cbRoom, c.cbRoom) << c.fSqlType << "/" << c.fBufType;
        }
    }
}

// ---- SQLGetData -------------------------------------------------------------------------
class GetDataTest : public ::testing::Test {
protected:
    // The tests compare whole English messages, so the locale is fixed before each test body runs
    // and does not depend on the environment of the machine.
    ScopedEnv all_{"LC_ALL", "en_US.UTF-8"};
    ScopedEnv msgs_{"LC_MESSAGES", nullptr};
    ScopedEnv lang_{"LANG", nullptr};
};

// A call binds the column to the caller's buffer only while it runs. A binding left behind would
// make the next call refuse the column as bound, and a later fetch could write into a buffer that
// no longer exists.
void ExpectNoCallBinding(const CLIDescItem& app)
{
    EXPECT_EQ(app.fType, 0);
    EXPECT_EQ(app.rgbValue, nullptr);
    EXPECT_EQ(app.pcbValue, nullptr);
    EXPECT_EQ(app.pIndicator, nullptr);
    EXPECT_EQ(app.cbOctedLen, 0);
    EXPECT_EQ(app.cbIndWidth, 0);
    EXPECT_EQ(app.cbLenWidth, 0);
}

TEST_F(GetDataTest, VarcharInPiecesThenNoData)
{
    const std::string value = "ABCDEFGHIJKLMNOPQRSTUVWXY";  // 25 bytes
    Column col(9, 1, 2 + 30, 3);
    col.Var(1, value);
    Stmt st(3);
    st.Add(col, 12);
    // The fetch position and the select position differ on purpose. The value is in row 1, so the
    // call has to read the row of iFetPos and then put iSelPos back to 2.
    st.ostmt.vRow.iFetPos = 1;
    st.ostmt.vRow.iSelPos = 2;

    struct Step {
        SQLRETURN rc;
        SQLINTEGER len;
        const char* text;
        const char* state;
    };
    // A buffer of 11 has a room of 10, so 25 bytes arrive as 10, 10 and 5. The length is what was
    // left before the call: 25, 15, then 5. The fourth call finds nothing and leaves both the
    // buffer and the length alone.
    static const Step steps[] = {
        {1, 25, "ABCDEFGHIJ", "01004"},
        {1, 15, "KLMNOPQRST", "01004"},
        {0, 5, "UVWXY", ""},
        {100, -7, "", ""},
    };
    for (const Step& s : steps) {
        char buf[11];
        std::memset(buf, 0, sizeof buf);
        SQLINTEGER len = -7;
        // The state is emptied before each step, so that the last two steps prove that they set
        // none.
        st.rec.sqlca.sqlerr[0] = '\0';
        EXPECT_EQ(ORAGetData(st.h(), 1, 1, buf, sizeof buf, &len), s.rc) << s.text;
        EXPECT_EQ(len, s.len) << s.text;
        EXPECT_STREQ(buf, s.text);
        EXPECT_EQ(st.State(), s.state) << s.text;
        ExpectNoCallBinding(st.vApp[0]);
        EXPECT_EQ(st.ostmt.vRow.iSelPos, 2);  // restored after each call
    }
    // Once the value is used up, the read position is back at 0, and the mark in cbColName is
    // cleared. That mark is what makes a further call answer 100.
    EXPECT_EQ(st.vRows[0].iDataPos, 0);
    EXPECT_EQ(st.vApp[0].cbColName, 0);
}

TEST_F(GetDataTest, CutFixedTextStartsAgainFromTheBeginning)
{
    Column col(96, 96, 7);
    col.Text(0, "SDUI   ");
    Stmt st;
    st.Add(col, 12);
    char buf[5];
    SQLINTEGER len = 0;
    // Unlike type 9, a fixed-width text is not delivered in pieces. The second call returns the
    // same four bytes and again the full length 7.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(ORAGetData(st.h(), 1, 1, buf, sizeof buf, &len), 1);
        EXPECT_STREQ(buf, "SDUI");
        EXPECT_EQ(len, 7);
        EXPECT_EQ(st.State(), "01004");
    }
    char big[10];
    EXPECT_EQ(ORAGetData(st.h(), 1, 1, big, sizeof big, &len), 0);
    EXPECT_STREQ(big, "SDUI   ");
    // Only the complete delivery just before uses the value up; the two cut ones left it
    // available.
    EXPECT_EQ(ORAGetData(st.h(), 1, 1, big, sizeof big, &len), 100);
}

TEST_F(GetDataTest, OverflowNamesTheColumn)
{
    Column name(9, 1, 12);
    name.Var(0, "x");
    Column num(1, 2, 13);  // NUMBER(10) as text
    num.Text(0, "12345");
    Stmt st;
    st.Add(name, 12);
    st.Add(num, 2);
    // Three digits and a terminator fit, but the number has five. Cut digits would be a wrong
    // number, so this is an overflow and not a truncation.
    char buf[4];
    SQLINTEGER len = 0;
    EXPECT_EQ(ORAGetData(st.h(), 2, 1, buf, sizeof buf, &len), -1);
    EXPECT_EQ(st.State(), "22003");
    EXPECT_EQ(st.Message(), "[Column 2] Overflow has occured.");
    EXPECT_EQ(len, 5);
    // The value counts as taken.
    EXPECT_EQ(ORAGetData(st.h(), 2, 1, buf, sizeof buf, &len), 100);
}

TEST_F(GetDataTest, NumbersFromTextAndFromDoubles)
{
    Column text(1, 2, 13);
    text.Text(0, "3.7");
    Column big(1, 2, 13);
    big.Text(0, "9876543210");
    Column dbl(4, 2, 8);
    dbl.Double(0, 1.5);
    Column neg(4, 2, 8);
    neg.Double(0, -1e39);
    Stmt st;
    st.Add(text, 2);
    st.Add(big, 2);
    st.Add(dbl, 8);
    st.Add(neg, 8);

    int32_t l = 99;
    SQLINTEGER len = 0;
    // The lost fraction of a number held as text gives no warning. The double 1.5 further down
    // does give one, with state 01004.
    EXPECT_EQ(ORAGetData(st.h(), 1, 4, &l, 4, &len), 0);
    EXPECT_EQ(l, 3);
    EXPECT_EQ(len, 4);

    l = 99;
    EXPECT_EQ(ORAGetData(st.h(), 2, 4, &l, 4, &len), -1);
    // 9876543210 is above the 32-bit range. For a number held as text, the target is set to 0 in
    // that case.
    EXPECT_EQ(l, 0);
    EXPECT_EQ(st.Message(), "[Column 2] Overflow has occured.");

    int16_t s = 99;
    EXPECT_EQ(ORAGetData(st.h(), 3, 5, &s, 2, &len), 1);
    EXPECT_EQ(s, 1);
    EXPECT_EQ(st.State(), "01004");

    // A double beyond the float range on the negative side is an overflow too.
    float f = 99;
    EXPECT_EQ(ORAGetData(st.h(), 4, 7, &f, 4, &len), -1);
    // With a double as the source, the target is not written on overflow, so it still holds its
    // start value.
    EXPECT_EQ(f, 99.0f);
    EXPECT_EQ(st.Message(), "[Column 4] Overflow has occured.");
}

TEST_F(GetDataTest, BufferTypeSixActsAsEight)
{
    // The same steps run for both type numbers. The numbers -0.5 and 0.25 are exact in binary, so
    // they can be compared with == even after the 4-byte float is widened.
    for (int16_t fType : {6, 8}) {
        Column text(1, 2, 13);
        text.Text(0, "-0.5");
        Column dbl(4, 2, 4);
        dbl.Double(0, 0.25);
        Stmt st;
        st.Add(text, 2);
        st.Add(dbl, 7);
        double d = 0;
        SQLINTEGER len = 0;
        EXPECT_EQ(ORAGetData(st.h(), 1, fType, &d, 8, &len), 0);
        EXPECT_EQ(d, -0.5);
        EXPECT_EQ(len, 8);
        EXPECT_EQ(ORAGetData(st.h(), 2, fType, &d, 8, &len), 0);
        EXPECT_EQ(d, 0.25);
    }
}

TEST_F(GetDataTest, NullGivesEmptyTextAndMinusOne)
{
    Column col(9, 1, 12);
    // The element holds a real text under the null indicator, so delivering "abc" would show that
    // the indicator was not looked at first.
    col.Var(0, "abc");
    col.Null(0);
    Stmt st;
    st.Add(col, 12);
    char buf[8] = "zzz";
    SQLINTEGER len = 0;
    EXPECT_EQ(ORAGetData(st.h(), 1, 1, buf, sizeof buf, &len), 0);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(len, SQL_NULL_DATA);
    // A null counts as a delivered value, so the next call answers 100 and does not repeat it.
    EXPECT_EQ(ORAGetData(st.h(), 1, 1, buf, sizeof buf, &len), 100);
}

TEST_F(GetDataTest, DefaultTypeMapsByColumnAndDeliversBinaryAsBytes)
{
    Column var(9, 1, 2 + 30);
    var.Var(0, "0123456789012345678");  // 19 characters
    Column real(4, 2, 4);
    real.Double(0, 2.5);
    Column raw(15, 23, 2 + 4);
    // The length is given explicitly because the value starts with a zero byte, at which a string
    // built from the literal alone would end.
    raw.Var(0, std::string("\x00\x7F\xFF\x10", 4));
    Stmt st;
    st.Add(var, 12);
    st.Add(real, 7);
    st.Add(raw, 22);

    char buf[20];
    SQLINTEGER len = 0;
    // Type 99 on a text column becomes type 12 with two bytes less than the buffer length: 20
    // gives 18, so one of the 19 characters is cut.
    EXPECT_EQ(ORAGetData(st.h(), 1, 99, buf, 20, &len), 1);  // type 12, room 18
    EXPECT_STREQ(buf, "012345678901234567");
    EXPECT_EQ(len, 19);

    float f = 0;
    // A float takes its own 4 bytes whatever buffer length is given, so the 20 here does not lead
    // to a larger write.
    EXPECT_EQ(ORAGetData(st.h(), 2, 99, &f, 20, &len), 0);  // type 7
    EXPECT_EQ(f, 2.5f);

    unsigned char bytes[8];
    // The first expected byte is zero, so the buffer starts with another value to prove that this
    // byte was written.
    std::memset(bytes, 0xEE, sizeof bytes);
    EXPECT_EQ(ORAGetData(st.h(), 3, 99, bytes, sizeof bytes, &len), 0);  // stays 99: bytes
    EXPECT_EQ(len, 4);
    EXPECT_EQ(std::memcmp(bytes, "\x00\x7F\xFF\x10", 4), 0);
}

TEST_F(GetDataTest, RefusedCalls)
{
    struct Case {
        const char* what;
        SQLSMALLINT iCol;
        SQLSMALLINT fType;
        bool fBuffer;
        SQLINTEGER cbValueMax;
        const char* state;
    };
    // The statement has two columns, of types 1 and 4, so column 3 is the first above the count.
    // The last four cases each differ from an allowed call only in the length, the column or the
    // buffer type.
    static const Case cases[] = {
        {"column above the count", 3, 1, true, 8, "07009"},
        {"column 0", 0, 1, true, 8, "07008"},
        {"negative column", -1, 1, true, 8, "07008"},
        {"null buffer", 1, 1, false, 8, "HY009"},
        {"character buffer of length 0", 1, 1, true, 0, "HY090"},
        {"short against INTEGER", 2, 5, true, 2, "07006"},
        {"double against CHAR", 1, 8, true, 8, "07006"},
        {"unknown buffer type", 1, 2, true, 8, "HY003"},
    };
    Column name(9, 1, 12);
    name.Var(0, "x");
    Column num(1, 2, 13);
    num.Text(0, "1");
    for (const Case& c : cases) {
        // Each case gets a new statement, so a state or a binding left by one refusal cannot hide
        // in the next.
        Stmt st;
        st.Add(name, 1);
        st.Add(num, 4);
        char buf[8];
        SQLINTEGER len = -7;
        EXPECT_EQ(ORAGetData(st.h(), c.iCol, c.fType, c.fBuffer ? buf : nullptr, c.cbValueMax, &len), -1) << c.what;
        EXPECT_EQ(st.State(), c.state) << c.what;
        // A refused call leaves the length word at its start value. The column also stays marked
        // as available, so a correct call can still fetch it.
        EXPECT_EQ(len, -7) << c.what;
        for (const CLIDescItem& app : st.vApp) {
            ExpectNoCallBinding(app);
            EXPECT_EQ(app.cbColName, 1) << c.what;
        }
    }
}

TEST_F(GetDataTest, RefusedByStatementState)
{
    Column col(9, 1, 12, 2);
    col.Var(0, "abc");
    char buf[8];
    SQLINTEGER len = 0;
    {
        Stmt st(2);
        st.Add(col, 12);
        // A statement that is not a SELECT has no cursor to read from, which gives a state of its
        // own and not the sequence error of the blocks below.
        st.rec.kind = CLI_KIND_ORDINARY;
        EXPECT_EQ(ORAGetData(st.h(), 1, 1, buf, sizeof buf, &len), -1);
        EXPECT_EQ(st.State(), "24000");
    }
    {
        Stmt st(2);  // executed, not fetched
        st.Add(col, 12);
        st.rec.curstate = CLI_CUR_OPEN;
        EXPECT_EQ(ORAGetData(st.h(), 1, 1, buf, sizeof buf, &len), -1);
        EXPECT_EQ(st.State(), "HY010");
    }
    {
        Stmt st(2);  // after the 100 that ended the result: no current row
        st.Add(col, 12);
        st.ostmt.vRow.iFetPos = -1;
        EXPECT_EQ(ORAGetData(st.h(), 1, 1, buf, sizeof buf, &len), -1);
        EXPECT_EQ(st.State(), "HY010");
        // The buffer has two rows, at positions 0 and 1, so 2 is the first position past the end.
        // Both sides of the range are refused in the same way.
        st.ostmt.vRow.iFetPos = 2;
        EXPECT_EQ(ORAGetData(st.h(), 1, 1, buf, sizeof buf, &len), -1);
        EXPECT_EQ(st.State(), "HY010");
    }
    {
        Stmt st(2);  // a bound column
        st.Add(col, 12);
        char bound[4];
        st.vApp[0].rgbValue = bound;
        EXPECT_EQ(ORAGetData(st.h(), 1, 1, buf, sizeof buf, &len), -1);
        EXPECT_EQ(st.State(), "07008");
        // The refusal must leave the application's own binding in place. Clearing it, as is done
        // for a temporary one, would silently unbind the column.
        EXPECT_EQ(st.vApp[0].rgbValue, bound);
    }
}

TEST_F(GetDataTest, LongColumnWithoutBufferIsRefused)
{
    Column col(1, 8, 0);
    // The element has neither data nor indicators, so the refusal must come before either pointer
    // is read. The vectors of the Column still own their storage, so nothing leaks.
    col.row.pData = nullptr;
    col.row.pInd = nullptr;
    col.row.fFree = ORA_ROW_FREE;
    Stmt st;
    st.Add(col, 12);
    char buf[8];
    SQLINTEGER len = -7;
    EXPECT_EQ(ORAGetData(st.h(), 1, 1, buf, sizeof buf, &len), -1);
    EXPECT_EQ(st.State(), "07006");
    EXPECT_EQ(len, -7);
    ExpectNoCallBinding(st.vApp[0]);
}

TEST_F(GetDataTest, CatalogueWithoutItsModuleIsNotImplemented)
{
    // A weak function that is not linked has a null address, which is what is tested here. One
    // linked module is enough to skip, since the loop needs both to be absent.
    if (&ORAGetTablesData != nullptr || &ORAGetColumnsData != nullptr)
        GTEST_SKIP() << "the catalogue modules are linked; their own tests cover them";
    for (int32_t kind : {3, 4}) {
        Column col(96, 96, 7);
        Stmt st;
        st.Add(col, 12);
        // Everything else about the statement is fit for fetching, so the refusal depends on the
        // kind alone. The temporary binding must be gone after this error as well.
        st.rec.kind = kind;
        char buf[8];
        SQLINTEGER len = 0;
        EXPECT_EQ(ORAGetData(st.h(), 1, 1, buf, sizeof buf, &len), -1);
        EXPECT_EQ(st.State(), "HYC00");
        ExpectNoCallBinding(st.vApp[0]);
    }
}

}  // namespace
