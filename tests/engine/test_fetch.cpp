// Fetching through the database library: rows served from array fetches and one at a
// time, row sets into column arrays, values of every kind into bound columns and
// through SQLGetData, statements sharing their connection's select descriptor, and the
// catalogue results. Each case runs over both engines.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine_util.h"
#include "ogetdata.h"

using namespace eng;

namespace {

constexpr int kRows = 25;

// One connection with the given rows per array fetch; a table NUMS of 25 rows (id 1..25,
// name "name-%04d", note NULL for every fourth row) made once per scene.
class EngineFetch : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { ASSERT_TRUE(scene.Ready()); }

    // A fresh session (the limits are read when a connection is the first of its kind).
    void Open(int cSelect, const char* entry = "ORADB")
    {
        h = nullptr;
        hdbc = nullptr;
        s.reset();
        scene.DriverIni("SelectSize=" + std::to_string(cSelect) + "\n");
        s.emplace();
        ASSERT_EQ(s->Connect(entry, &hdbc), SQL_SUCCESS) << Show(hdbc);
        h = s->Stmt(hdbc);
    }
    void MakeNums()
    {
        Exec(h, "create table nums (id number(5), name varchar2(12), note varchar2(8))");
        ASSERT_EQ(SQLPrepare(h, Sql("insert into nums values (?, ?, ?)"), SQL_NTS), SQL_SUCCESS) << Show(h);
        int32_t ids[kRows];
        // Elements are the column size wide.
        char names[kRows][12];
        char notes[kRows][8];
        SQLINTEGER idInd[kRows] = {}, nameLen[kRows], noteLen[kRows];
        for (int i = 0; i < kRows; ++i) {
            ids[i] = i + 1;
            std::snprintf(names[i], sizeof names[i], "name-%04d", i + 1);
            std::snprintf(notes[i], sizeof notes[i], "n%d", i + 1);
            nameLen[i] = SQL_NTS;
            noteLen[i] = (i + 1) % 4 == 0 ? SQL_NULL_DATA : SQL_NTS;
        }
        ASSERT_EQ(SQLBindParam(h, 1, SQL_C_LONG, SQL_INTEGER, 5, 0, ids, idInd), SQL_SUCCESS);
        ASSERT_EQ(SQLBindParam(h, 2, SQL_C_CHAR, SQL_VARCHAR, 12, 0, names, nameLen), SQL_SUCCESS);
        ASSERT_EQ(SQLBindParam(h, 3, SQL_C_CHAR, SQL_VARCHAR, 8, 0, notes, noteLen), SQL_SUCCESS);
        SQLUINTEGER processed = 0;
        ParamSet(h, kRows, &processed);
        ASSERT_EQ(SQLExecute(h), SQL_SUCCESS) << Show(h);
        ASSERT_EQ(SQLFreeStmt(h, SQL_RESET_PARAMS), SQL_SUCCESS);
        Exec(h, "begin commit; end;");
    }
    const ORowBuf& Buf() { return ORAStmtOf(Rec(h))->vRow; }

    Scene scene{GetParam()};
    std::optional<Session> s;
    SQLHDBC hdbc = nullptr;
    SQLHSTMT h = nullptr;
    Peek peek;
};

// Every row once, in order; after the 100 the end stays the end, and SQLGetData has no
// row to read; the cursor opened again serves the rows again.
TEST_P(EngineFetch, EveryRowOnceThenTheEndStays)
{
    struct Case {
        int cSelect;
        int cRows;
    } cases[] = {{10, 25}, {10, 23}, {10, 20}, {10, 9}, {10, 0}, {1, 3}, {1, 0}, {7, 25}};
    bool fMade = false;
    for (const Case& c : cases) {
        SCOPED_TRACE("SelectSize " + std::to_string(c.cSelect) + ", " + std::to_string(c.cRows) + " rows");
        Open(c.cSelect);
        if (!fMade) {
            MakeNums();
            fMade = true;
        }
        ASSERT_EQ(SQLPrepare(h, Sql("select id, name from nums where id <= ? order by id"), SQL_NTS), SQL_SUCCESS);
        int32_t upTo = c.cRows;
        SQLINTEGER cbUpTo = 0;
        ASSERT_EQ(SQLBindParam(h, 1, SQL_C_LONG, SQL_INTEGER, 5, 0, &upTo, &cbUpTo), SQL_SUCCESS);
        for (int pass = 0; pass < 2; ++pass) {
            ASSERT_EQ(SQLExecute(h), SQL_SUCCESS) << Show(h);
            EXPECT_EQ(Buf().cSelDim, c.cSelect);
            int32_t id = 0;
            char name[13] = {};
            SQLINTEGER cbId = 0, cbName = 0;
            ASSERT_EQ(SQLBindCol(h, 1, SQL_C_LONG, &id, 4, &cbId), SQL_SUCCESS) << Show(h);
            ASSERT_EQ(SQLBindCol(h, 2, SQL_C_CHAR, name, sizeof name, &cbName), SQL_SUCCESS) << Show(h);
            std::vector<int> ids;
            SQLRETURN rc;
            while ((rc = SQLFetch(h)) == SQL_SUCCESS) {
                ids.push_back(id);
                char want[13];
                std::snprintf(want, sizeof want, "name-%04d", id);
                EXPECT_STREQ(name, want);
                EXPECT_EQ(cbName, 9);
                EXPECT_EQ(Buf().iFetPos, (static_cast<int>(ids.size()) - 1) % c.cSelect);
                if (ids.size() > 30) break;
            }
            ASSERT_EQ(rc, SQL_NO_DATA_FOUND) << Show(h);
            std::vector<int> want(static_cast<size_t>(c.cRows));
            for (int i = 0; i < c.cRows; ++i) want[static_cast<size_t>(i)] = i + 1;
            EXPECT_EQ(ids, want);
            id = -5;
            EXPECT_EQ(SQLFetch(h), SQL_NO_DATA_FOUND) << "the end stays the end";
            EXPECT_EQ(SQLFetch(h), SQL_NO_DATA_FOUND);
            EXPECT_EQ(id, -5) << "nothing delivered after the end";
            EXPECT_EQ(Buf().iFetPos, -1);
            char buf[8];
            SQLINTEGER cb = 0;
            EXPECT_EQ(SQLGetData(h, 2, SQL_C_CHAR, buf, sizeof buf, &cb), SQL_ERROR);
            EXPECT_EQ(RowOf(h).state, "HY010");
            ASSERT_EQ(SQLFreeStmt(h, SQL_CLOSE), SQL_SUCCESS) << Show(h);
        }
    }
}

TEST_P(EngineFetch, RowSetsReportRunningTotals)
{
    Open(10);
    MakeNums();
    ASSERT_EQ(SQLExecDirect(h, Sql("select id, note, name from nums where id <= 23 order by id"), SQL_NTS), SQL_SUCCESS)
        << Show(h);
    constexpr int kSet = 5;
    int32_t ids[kSet];
    SQLINTEGER idInd[kSet];
    char notes[kSet][9];
    SQLINTEGER noteLen[kSet];
    char names[kSet][6];  // room for 5 characters: every name is cut
    SQLINTEGER nameLen[kSet];
    ASSERT_EQ(SQLBindCol(h, 1, SQL_C_LONG, ids, 4, idInd), SQL_SUCCESS);
    ASSERT_EQ(SQLBindCol(h, 2, SQL_C_CHAR, notes, sizeof notes[0], noteLen), SQL_SUCCESS);
    SQLUINTEGER fetched = 0;
    ASSERT_EQ(SQLSetStmtAttr(h, 27, reinterpret_cast<SQLPOINTER>(static_cast<intptr_t>(kSet)), 0), SQL_SUCCESS);
    ASSERT_EQ(SQLSetStmtAttr(h, 26, &fetched, -4), SQL_SUCCESS);

    std::vector<SQLUINTEGER> totals;
    for (int call = 0; call < 5; ++call) {
        std::memset(notes, 'x', sizeof notes);
        const SQLRETURN rc = SQLFetch(h);
        EXPECT_EQ(rc, call < 4 ? SQL_SUCCESS : SQL_NO_DATA_FOUND) << Show(h);
        totals.push_back(fetched);
        const int cRows = call < 4 ? kSet : 3;
        for (int i = 0; i < cRows; ++i) {
            const int id = call * kSet + i + 1;
            EXPECT_EQ(ids[i], id);
            EXPECT_EQ(idInd[i], 4) << "a 4-byte length, widened from Oracle's 16-bit indicator";
            if (id % 4 == 0) {
                EXPECT_EQ(noteLen[i], SQL_NULL_DATA) << id;
                EXPECT_EQ(notes[i][0], '\0') << id;
            } else {
                EXPECT_EQ(std::string(notes[i]), "n" + std::to_string(id));
                EXPECT_EQ(noteLen[i], static_cast<SQLINTEGER>(std::to_string(id).size()) + 1);
            }
        }
        if (call == 4) {
            // Past the three rows of the last set the arrays keep what the set before left.
            EXPECT_EQ(ids[3], 19);
            EXPECT_EQ(ids[4], 20);
            EXPECT_EQ(noteLen[4], SQL_NULL_DATA);
        }
    }
    EXPECT_EQ(totals, (std::vector<SQLUINTEGER>{5, 10, 15, 20, 23}));
    EXPECT_EQ(SQLFetch(h), SQL_NO_DATA_FOUND);
    EXPECT_EQ(fetched, 23u);

    // A value cut in a row set: row 3 with its column, and the full length.
    ASSERT_EQ(SQLFreeStmt(h, SQL_CLOSE), SQL_SUCCESS);
    ASSERT_EQ(SQLFreeStmt(h, SQL_UNBIND), SQL_SUCCESS);
    ASSERT_EQ(SQLExecDirect(h, Sql("select id, note, name from nums order by id"), SQL_NTS), SQL_SUCCESS);
    ASSERT_EQ(SQLSetStmtAttr(h, 27, reinterpret_cast<SQLPOINTER>(static_cast<intptr_t>(kSet)), 0), SQL_SUCCESS);
    ASSERT_EQ(SQLBindCol(h, 3, SQL_C_CHAR, names, sizeof names[0], nameLen), SQL_SUCCESS);
    EXPECT_EQ(SQLFetch(h), SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(RowOf(h).state, "01004");
    EXPECT_EQ(std::string(names[2]), "name-");
    EXPECT_EQ(nameLen[2], 9);
}

// A row-set size set while rows of a batch still wait in the row buffer is refused
// (the row set would read on from the cursor past them); once the batch is served it
// takes effect, and every row comes exactly once.
TEST_P(EngineFetch, RowSetSizeWaitsForTheBufferedRows)
{
    bool fMade = false;
    for (int cSelect : {1, 3, 10}) {
        SCOPED_TRACE("SelectSize " + std::to_string(cSelect));
        Open(cSelect);
        if (!fMade) {
            MakeNums();
            fMade = true;
        }
        ASSERT_EQ(SQLExecDirect(h, Sql("select id from nums order by id"), SQL_NTS), SQL_SUCCESS) << Show(h);
        constexpr int kSet = 4;
        int32_t ids[kSet];
        SQLINTEGER idLen[kSet];
        ASSERT_EQ(SQLBindCol(h, 1, SQL_C_LONG, ids, 4, idLen), SQL_SUCCESS) << Show(h);
        std::vector<int> got;
        ASSERT_EQ(SQLFetch(h), SQL_SUCCESS) << Show(h);
        got.push_back(ids[0]);
        int cRefused = 0;
        while (SQLSetStmtAttr(h, 27, reinterpret_cast<SQLPOINTER>(static_cast<intptr_t>(kSet)), 0) != SQL_SUCCESS) {
            EXPECT_EQ(RowOf(h).state, "HY010");
            ++cRefused;
            ASSERT_EQ(SQLFetch(h), SQL_SUCCESS) << Show(h);
            got.push_back(ids[0]);
            ASSERT_LE(cRefused, cSelect);
        }
        EXPECT_EQ(cRefused, cSelect - 1) << "refused exactly while the first batch had rows left";
        SQLRETURN rc = SQL_SUCCESS;
        while (rc == SQL_SUCCESS) {
            std::fill(std::begin(ids), std::end(ids), -1);
            rc = SQLFetch(h);
            ASSERT_TRUE(rc == SQL_SUCCESS || rc == SQL_NO_DATA_FOUND) << Show(h);
            for (int32_t id : ids)
                if (id != -1) got.push_back(id);
        }
        std::vector<int> want(kRows);
        for (int i = 0; i < kRows; ++i) want[static_cast<size_t>(i)] = i + 1;
        EXPECT_EQ(got, want);
        // A closed cursor has nothing waiting.
        ASSERT_EQ(SQLFreeStmt(h, SQL_CLOSE), SQL_SUCCESS);
        EXPECT_EQ(SQLSetStmtAttr(h, 27, reinterpret_cast<SQLPOINTER>(static_cast<intptr_t>(kSet)), 0), SQL_SUCCESS);
    }
}

// The table catalogue with a row-set size: one row per call out of its own buffer,
// whatever the row-set size asks for.
TEST_P(EngineFetch, CatalogueResultIgnoresTheRowSetSize)
{
    Open(1);
    for (const char* t : {"cat_a", "cat_b", "cat_c", "cat_d", "cat_e", "cat_f", "cat_g"})
        Exec(h, std::string("create table ") + t + " (x number)");
    ASSERT_EQ(SQLSetStmtAttr(h, 27, reinterpret_cast<SQLPOINTER>(static_cast<intptr_t>(5)), 0), SQL_SUCCESS);
    ASSERT_EQ(SQLTables(h, nullptr, 0, Sql("SCOTT"), SQL_NTS, Sql("CAT_A CAT_B CAT_C CAT_D CAT_E CAT_F CAT_G"),
                        SQL_NTS, nullptr, 0),
              SQL_SUCCESS)
        << Show(h);
    char table[33];
    SQLINTEGER cbTable = 0;
    ASSERT_EQ(SQLBindCol(h, 3, SQL_C_CHAR, table, sizeof table, &cbTable), SQL_SUCCESS) << Show(h);
    std::vector<std::string> tables;
    SQLRETURN rc;
    while ((rc = SQLFetch(h)) == SQL_SUCCESS) tables.emplace_back(table);
    EXPECT_EQ(rc, SQL_NO_DATA_FOUND) << Show(h);
    std::sort(tables.begin(), tables.end());
    std::vector<std::string> want;
    for (const char* t : {"CAT_A", "CAT_B", "CAT_C", "CAT_D", "CAT_E", "CAT_F", "CAT_G"}) want.emplace_back(t);
    EXPECT_EQ(tables, want);
    EXPECT_EQ(SQLFetch(h), SQL_NO_DATA_FOUND);

    // The column catalogue, read through SQLGetData.
    ASSERT_EQ(SQLFreeStmt(h, SQL_CLOSE), SQL_SUCCESS);
    ASSERT_EQ(SQLFreeStmt(h, SQL_UNBIND), SQL_SUCCESS);
    ASSERT_EQ(SQLColumns(h, nullptr, 0, nullptr, 0, Sql("CAT_A"), SQL_NTS, nullptr, 0), SQL_SUCCESS) << Show(h);
    ASSERT_EQ(SQLFetch(h), SQL_SUCCESS) << Show(h);
    char column[33];
    ASSERT_EQ(SQLGetData(h, 4, SQL_C_CHAR, column, sizeof column, &cbTable), SQL_SUCCESS) << Show(h);
    EXPECT_STREQ(column, "X");
    EXPECT_EQ(SQLFetch(h), SQL_NO_DATA_FOUND);
}

// Values into a character buffer, each in array fetches and in single rows.
TEST_P(EngineFetch, ValuesIntoCharacterBuffers)
{
    struct Case {
        const char* sql;
        SQLINTEGER cbBuf;
        bool fLength;   // a length pointer
        bool fVarchar;  // CLI_VARCHAR set
        SQLRETURN rc;
        const char* state;  // "" none
        std::string value;
        SQLINTEGER cb;
        int cSelect;  // 0: both 1 and 10
    } cases[] = {
        {"select v from vals where k = 1", 21, true, false, SQL_SUCCESS, "", "", SQL_NULL_DATA, 0},
        {"select v from vals where k = 2", 6, true, false, SQL_SUCCESS_WITH_INFO, "01004", "abcde", 16, 0},
        {"select c from vals where k = 2", 21, true, false, SQL_SUCCESS, "", "ab        ", 10, 0},
        {"select c from vals where k = 2", 21, true, true, SQL_SUCCESS, "", "ab", 2, 0},
        {"select c from vals where k = 2", 6, true, true, SQL_SUCCESS_WITH_INFO, "01004", "ab   ", 10, 0},
        {"select p from vals where k = 2", 21, true, false, SQL_SUCCESS, "", "12.5", 4, 0},
        {"select p from vals where k = 2", 21, false, false, SQL_SUCCESS, "", "12.5", 0, 0},
        // A number wider than the buffer: in the row buffer it does not fit (22003); fetched
        // straight into the buffer it arrives as '#' (22001).
        {"select n10 from vals where k = 2", 4, true, false, SQL_ERROR, "22003", "", 7, 10},
        {"select n10 from vals where k = 2", 4, true, false, SQL_ERROR, "22001", "###", 7, 1},
        // A FLOAT column: the driver's own text from the row buffer, Oracle's when the
        // value is fetched straight into the buffer.
        {"select f from vals where k = 2", 21, true, false, SQL_SUCCESS, "", "0.125", 5, 10},
        {"select f from vals where k = 2", 21, true, false, SQL_SUCCESS, "", ".125", 4, 1},
        {"select l from longs", 21, true, false, SQL_SUCCESS, "", "a long text", 11, 0},
    };
    bool fMade = false;
    for (const Case& c : cases) {
        for (int cSelect : {1, 10}) {
            if (c.cSelect != 0 && c.cSelect != cSelect) continue;
            SCOPED_TRACE(std::string(c.sql) + ", SelectSize " + std::to_string(cSelect) + ", buffer " +
                         std::to_string(c.cbBuf) + (c.fVarchar ? ", CLI_VARCHAR" : ""));
            std::optional<ScopedEnv> varchar;
            if (c.fVarchar) varchar.emplace("CLI_VARCHAR", "1");
            Open(cSelect);
            if (!fMade) {
                Exec(h, "create table vals (k number(2), v varchar2(20), c char(10), p number(10,2), n10 number(10), "
                        "f float)");
                Exec(h, "insert into vals values (1, null, null, null, null, null)");
                Exec(h, "insert into vals values (2, 'abcdefghijklmnop', 'ab', 12.5, 1234567, 0.125)");
                Exec(h, "create table longs (l long)");
                Exec(h, "insert into longs values ('a long text')");
                fMade = true;
            }
            ASSERT_EQ(SQLExecDirect(h, Sql(c.sql), SQL_NTS), SQL_SUCCESS) << Show(h);
            std::vector<char> buf(static_cast<size_t>(c.cbBuf) + 4, '\x7f');
            SQLINTEGER cb = -99;
            ASSERT_EQ(SQLBindCol(h, 1, SQL_C_CHAR, buf.data(), c.cbBuf, c.fLength ? &cb : nullptr), SQL_SUCCESS)
                << Show(h);
            EXPECT_EQ(SQLFetch(h), c.rc) << Show(h);
            EXPECT_EQ(RowOf(h).state, c.state);
            if (std::string(c.state) == "22003") {
                EXPECT_EQ(RowOf(h).message, "[Column 1] Overflow has occured.");
            } else if (std::string(c.state) == "22001") {
                EXPECT_EQ(RowOf(h).message, "[Column 1] String was truncated.");
                EXPECT_EQ(std::string(buf.data()), c.value);
            } else {
                EXPECT_EQ(std::string(buf.data()), c.value);
            }
            if (c.fLength) {
                EXPECT_EQ(cb, c.cb);
            }
            EXPECT_EQ(buf[static_cast<size_t>(c.cbBuf)], '\x7f') << "nothing written past the buffer";
            EXPECT_EQ(SQLFetch(h), SQL_NO_DATA_FOUND);
        }
    }
}

// Numbers into numeric buffers; unconstrained NUMBER columns described as DOUBLE when
// the registry says NUMBER_2_DOUBLE.
TEST_P(EngineFetch, NumbersIntoNumericBuffers)
{
    for (int cSelect : {1, 10}) {
        for (bool fDouble : {false, true}) {
            SCOPED_TRACE("SelectSize " + std::to_string(cSelect) + (fDouble ? ", NUMBER_2_DOUBLE" : ""));
            const std::string reg = scene.UserRegistry();
            std::filesystem::remove(reg);
            if (fDouble) {
                std::filesystem::create_directories(scene.dir() + "/home/dbgate");
                WriteFile(reg,
                          "Windows Registry Editor Version 5.00\n\n"
                          "[HKEY_CURRENT_USER\\" + scene.RegKey() + "]\n"
                          "\"NUMBER_2_DOUBLE\"=dword:00000001\n",
                          0600);
            }
            Open(cSelect);
            if (cSelect == 1 && !fDouble) {
                Exec(h, "create table nv (n10 number(10), u number, f float, s number(5), big number(12))");
                Exec(h, "insert into nv values (-123456, 2.5, -0.25, 77, 9999999999)");
            }
            ASSERT_EQ(SQLExecDirect(h, Sql("select n10, u, f, s, big from nv"), SQL_NTS), SQL_SUCCESS) << Show(h);
            SQLSMALLINT fType = 0;
            SQLCHAR name[16];
            SQLSMALLINT cbName = 0, ibScale = 0, fNullable = 0;
            SQLUINTEGER cbDef = 0;
            ASSERT_EQ(SQLDescribeCol(h, 2, name, sizeof name, &cbName, &fType, &cbDef, &ibScale, &fNullable),
                      SQL_SUCCESS)
                << Show(h);
            EXPECT_EQ(fType, fDouble || Is81(GetParam()) ? SQL_DOUBLE : SQL_NUMERIC);
            int32_t n10 = 0;
            double u = 0;
            float f = 0;
            int16_t sh = 0;
            SQLINTEGER cbN = 0, cbU = 0, cbF = 0, cbS = 0;
            ASSERT_EQ(SQLBindCol(h, 1, SQL_C_LONG, &n10, 0, &cbN), SQL_SUCCESS) << Show(h);
            ASSERT_EQ(SQLBindCol(h, 2, SQL_C_DOUBLE, &u, 8, &cbU), SQL_SUCCESS) << Show(h);
            ASSERT_EQ(SQLBindCol(h, 3, SQL_C_FLOAT, &f, 4, &cbF), SQL_SUCCESS) << Show(h);
            ASSERT_EQ(SQLBindCol(h, 4, SQL_C_SHORT, &sh, 2, &cbS), SQL_SUCCESS) << Show(h);
            ASSERT_EQ(SQLFetch(h), SQL_SUCCESS) << Show(h);
            EXPECT_EQ(n10, -123456);
            EXPECT_EQ(u, 2.5);
            EXPECT_EQ(f, -0.25f);
            EXPECT_EQ(sh, 77);
            EXPECT_EQ(cbU, 8);
            ASSERT_EQ(SQLFreeStmt(h, SQL_CLOSE), SQL_SUCCESS);

            // A value beyond the 32-bit range in column 1.
            ASSERT_EQ(SQLExecDirect(h, Sql("select big from nv"), SQL_NTS), SQL_SUCCESS) << Show(h);
            ASSERT_EQ(SQLBindCol(h, 1, SQL_C_LONG, &n10, 4, &cbN), SQL_SUCCESS) << Show(h);
            EXPECT_EQ(SQLFetch(h), SQL_ERROR);
            if (cSelect == 10) {
                EXPECT_EQ(RowOf(h).state, "22003");
                EXPECT_EQ(RowOf(h).message, "[Column 1] Overflow has occured.");
            } else {
                // Fetched straight into the 32-bit buffer, Oracle refuses the value itself.
                EXPECT_EQ(RowOf(h).native, -1455) << Show(h);
            }
        }
    }
}

// Binary columns bound with the default type arrive as their bytes; LONG values reach
// bound columns only.
TEST_P(EngineFetch, BinaryAndLongColumns)
{
    for (int cSelect : {1, 10}) {
        SCOPED_TRACE("SelectSize " + std::to_string(cSelect));
        Open(cSelect);
        if (cSelect == 1) {
            Exec(h, "create table bin (r raw(8))");
            Exec(h, "create table lbin (k number(2), lr long raw)");
            Exec(h, "create table ltxt (k number(2), l long)");
            Exec(h, "insert into ltxt values (1, 'long text')");
            ASSERT_EQ(SQLPrepare(h, Sql("insert into bin values (?)"), SQL_NTS), SQL_SUCCESS);
            char bytes[3] = {1, 0, 2};
            SQLINTEGER cbBytes = 3;
            ASSERT_EQ(SQLBindParam(h, 1, SQL_C_CHAR, 22, 8, 0, bytes, &cbBytes), SQL_SUCCESS);
            ASSERT_EQ(SQLExecute(h), SQL_SUCCESS) << Show(h);
            ASSERT_EQ(SQLPrepare(h, Sql("insert into lbin values (1, ?)"), SQL_NTS), SQL_SUCCESS);
            char lbytes[5] = {9, 8, 0, 7, 6};
            SQLINTEGER cbL = 5;
            ASSERT_EQ(SQLBindParam(h, 1, SQL_C_CHAR, 22, 5, 0, lbytes, &cbL), SQL_SUCCESS);
            ASSERT_EQ(SQLExecute(h), SQL_SUCCESS) << Show(h);
            ASSERT_EQ(SQLFreeStmt(h, SQL_RESET_PARAMS), SQL_SUCCESS);
        }
        // A wide column leaves its width and type in the connection's select descriptor.
        SQLHSTMT hWide = s->Stmt(hdbc);
        ASSERT_EQ(SQLExecDirect(hWide, Sql("select rpad('w', 3000, 'w') from dual"), SQL_NTS), SQL_SUCCESS) << Show(hWide);
        std::vector<char> wide(3001);
        SQLINTEGER cbWide = 0;
        ASSERT_EQ(SQLBindCol(hWide, 1, SQL_C_CHAR, wide.data(), 3001, &cbWide), SQL_SUCCESS);
        ASSERT_EQ(SQLFetch(hWide), SQL_SUCCESS) << Show(hWide);
        EXPECT_EQ(cbWide, 3000);

        ASSERT_EQ(SQLExecDirect(h, Sql("select r from bin"), SQL_NTS), SQL_SUCCESS) << Show(h);
        char out[9];
        std::memset(out, 'z', sizeof out);
        SQLINTEGER cbOut = 0;
        ASSERT_EQ(SQLBindCol(h, 1, SQL_C_DEFAULT, out, 8, &cbOut), SQL_SUCCESS) << Show(h);
        ASSERT_EQ(SQLFetch(h), SQL_SUCCESS) << Show(h);
        EXPECT_EQ(cbOut, 3);
        EXPECT_EQ(std::string(out, 3), std::string("\x01\x00\x02", 3));
        EXPECT_EQ(out[8], 'z');
        ASSERT_EQ(SQLFreeStmt(h, SQL_CLOSE), SQL_SUCCESS);

        // LONG RAW: fetched whole into the buffer, whose room is its length.
        ASSERT_EQ(SQLExecDirect(h, Sql("select lr, k from lbin"), SQL_NTS), SQL_SUCCESS) << Show(h);
        std::memset(out, 'z', sizeof out);
        ASSERT_EQ(SQLBindCol(h, 1, SQL_C_DEFAULT, out, 8, &cbOut), SQL_SUCCESS) << Show(h);
        ASSERT_EQ(SQLFetch(h), SQL_SUCCESS) << Show(h);
        EXPECT_EQ(std::string(out, 5), std::string("\x09\x08\x00\x07\x06", 5));
        EXPECT_EQ(cbOut, 7);
        EXPECT_EQ(out[8], 'z');
        // The unbound LONG RAW column has no buffer for SQLGetData.
        ASSERT_EQ(SQLFreeStmt(h, SQL_CLOSE), SQL_SUCCESS);
        ASSERT_EQ(SQLFreeStmt(h, SQL_UNBIND), SQL_SUCCESS);
        ASSERT_EQ(SQLExecDirect(h, Sql("select l, k from ltxt"), SQL_NTS), SQL_SUCCESS) << Show(h);
        int32_t k = 0;
        SQLINTEGER cbK = 0;
        ASSERT_EQ(SQLBindCol(h, 2, SQL_C_LONG, &k, 4, &cbK), SQL_SUCCESS) << Show(h);
        ASSERT_EQ(SQLFetch(h), SQL_SUCCESS) << Show(h);
        EXPECT_EQ(k, 1);
        char text[20];
        EXPECT_EQ(SQLGetData(h, 1, SQL_C_CHAR, text, sizeof text, &cbOut), SQL_ERROR);
        EXPECT_EQ(RowOf(h).state, "07006");
        ASSERT_EQ(SQLFreeStmt(h, SQL_DROP), SQL_SUCCESS);
        ASSERT_EQ(SQLFreeStmt(hWide, SQL_DROP), SQL_SUCCESS);
        h = s->Stmt(hdbc);
    }
}

// SQLGetData in pieces: a value of 25 characters through a buffer of 11 bytes.
TEST_P(EngineFetch, GetDataInPieces)
{
    for (int cSelect : {1, 10}) {
        SCOPED_TRACE("SelectSize " + std::to_string(cSelect));
        Open(cSelect);
        if (cSelect == 1) {
            Exec(h, "create table pieces (id number(3), t varchar2(30))");
            Exec(h, "insert into pieces values (1, 'abcdefghijklmnopqrstuvwxy')");
            Exec(h, "insert into pieces values (2, 'short')");
        }
        ASSERT_EQ(SQLExecDirect(h, Sql("select id, t from pieces order by id"), SQL_NTS), SQL_SUCCESS) << Show(h);
        int32_t id = 0;
        SQLINTEGER cbId = 0;
        ASSERT_EQ(SQLBindCol(h, 1, SQL_C_LONG, &id, 4, &cbId), SQL_SUCCESS);
        ASSERT_EQ(SQLFetch(h), SQL_SUCCESS) << Show(h);
        struct Piece {
            SQLRETURN rc;
            SQLINTEGER cb;
            const char* text;
        } pieces[] = {{SQL_SUCCESS_WITH_INFO, 25, "abcdefghij"},
                      {SQL_SUCCESS_WITH_INFO, 15, "klmnopqrst"},
                      {SQL_SUCCESS, 5, "uvwxy"},
                      {SQL_NO_DATA_FOUND, -99, ""}};
        for (const Piece& p : pieces) {
            char buf[11] = {};
            SQLINTEGER cb = -99;
            EXPECT_EQ(SQLGetData(h, 2, SQL_C_CHAR, buf, sizeof buf, &cb), p.rc) << Show(h);
            EXPECT_EQ(cb, p.cb);
            EXPECT_STREQ(buf, p.text);
        }
        char buf[11];
        SQLINTEGER cb = 0;
        EXPECT_EQ(SQLGetData(h, 1, SQL_C_CHAR, buf, sizeof buf, &cb), SQL_ERROR) << "a bound column";
        EXPECT_EQ(RowOf(h).state, "07008");
        // The next row's value is there once more.
        ASSERT_EQ(SQLFetch(h), SQL_SUCCESS) << Show(h);
        EXPECT_EQ(id, 2);
        EXPECT_EQ(SQLGetData(h, 2, SQL_C_CHAR, buf, sizeof buf, &cb), SQL_SUCCESS);
        EXPECT_STREQ(buf, "short");
        EXPECT_EQ(cb, 5);
        EXPECT_EQ(SQLFetch(h), SQL_NO_DATA_FOUND);
        ASSERT_EQ(SQLFreeStmt(h, SQL_DROP), SQL_SUCCESS);
        h = s->Stmt(hdbc);
    }
}

// Bindings dropped in the middle of a result: every column is still fetched and can be
// read with SQLGetData.
TEST_P(EngineFetch, UnboundInTheMiddleOfAResult)
{
    for (int cSelect : {1, 10}) {
        SCOPED_TRACE("SelectSize " + std::to_string(cSelect));
        Open(cSelect);
        if (cSelect == 1) MakeNums();
        ASSERT_EQ(SQLExecDirect(h, Sql("select id, name from nums order by id"), SQL_NTS), SQL_SUCCESS) << Show(h);
        int32_t id = 0;
        SQLINTEGER cbId = 0;
        ASSERT_EQ(SQLBindCol(h, 1, SQL_C_LONG, &id, 4, &cbId), SQL_SUCCESS);
        ASSERT_EQ(SQLFetch(h), SQL_SUCCESS) << Show(h);
        EXPECT_EQ(id, 1);
        ASSERT_EQ(SQLFreeStmt(h, SQL_UNBIND), SQL_SUCCESS);
        for (int want = 2; want <= 3; ++want) {
            ASSERT_EQ(SQLFetch(h), SQL_SUCCESS) << Show(h);
            EXPECT_EQ(id, 1) << "no longer bound";
            int32_t got = 0;
            char name[13] = {};
            SQLINTEGER cb = 0;
            EXPECT_EQ(SQLGetData(h, 1, SQL_C_LONG, &got, 4, &cb), SQL_SUCCESS) << Show(h);
            EXPECT_EQ(got, want);
            EXPECT_EQ(SQLGetData(h, 2, SQL_C_CHAR, name, sizeof name, &cb), SQL_SUCCESS) << Show(h);
            EXPECT_EQ(std::string(name), "name-000" + std::to_string(want));
        }
        ASSERT_EQ(SQLFreeStmt(h, SQL_DROP), SQL_SUCCESS);
        h = s->Stmt(hdbc);
    }
}

// Statements of one connection fetch in turns through its one select descriptor.
TEST_P(EngineFetch, StatementsTakeTurns)
{
    for (int cSelect : {1, 4}) {
        SCOPED_TRACE("SelectSize " + std::to_string(cSelect));
        Open(cSelect);
        if (cSelect == 1) MakeNums();
        SQLHSTMT a = s->Stmt(hdbc), b = s->Stmt(hdbc);
        ASSERT_EQ(SQLExecDirect(a, Sql("select id, name from nums order by id"), SQL_NTS), SQL_SUCCESS) << Show(a);
        ASSERT_EQ(SQLExecDirect(b, Sql("select name, id * 10 from nums order by id desc"), SQL_NTS), SQL_SUCCESS)
            << Show(b);
        int32_t idA = 0;
        char nameA[13], nameB[13];
        double tenB = 0;
        SQLINTEGER cb1 = 0, cb2 = 0, cb3 = 0, cb4 = 0;
        ASSERT_EQ(SQLBindCol(a, 1, SQL_C_LONG, &idA, 4, &cb1), SQL_SUCCESS);
        ASSERT_EQ(SQLBindCol(a, 2, SQL_C_CHAR, nameA, sizeof nameA, &cb2), SQL_SUCCESS);
        ASSERT_EQ(SQLBindCol(b, 1, SQL_C_CHAR, nameB, sizeof nameB, &cb3), SQL_SUCCESS);
        ASSERT_EQ(SQLBindCol(b, 2, SQL_C_DOUBLE, &tenB, 8, &cb4), SQL_SUCCESS);
        for (int i = 1; i <= kRows; ++i) {
            ASSERT_EQ(SQLFetch(a), SQL_SUCCESS) << Show(a);
            ASSERT_EQ(SQLFetch(b), SQL_SUCCESS) << Show(b);
            char want[24];
            std::snprintf(want, sizeof want, "name-%04d", i);
            EXPECT_EQ(idA, i);
            EXPECT_STREQ(nameA, want);
            std::snprintf(want, sizeof want, "name-%04d", kRows + 1 - i);
            EXPECT_STREQ(nameB, want);
            EXPECT_EQ(tenB, (kRows + 1 - i) * 10.0);
        }
        EXPECT_EQ(SQLFetch(a), SQL_NO_DATA_FOUND);
        EXPECT_EQ(SQLFetch(b), SQL_NO_DATA_FOUND);
    }
}

TEST_P(EngineFetch, FetchRefusals)
{
    Open(10);
    Exec(h, "create table r1 (n number)");
    EXPECT_EQ(SQLFetch(h), SQL_ERROR) << "an UPDATE-like statement has no rows";
    EXPECT_EQ(RowOf(h).state, "24000");
    EXPECT_EQ(RowOf(h).message, "SQL statement is not SELECT statement.");
    ASSERT_EQ(SQLExecDirect(h, Sql("select n from r1"), SQL_NTS), SQL_SUCCESS);
    ASSERT_EQ(SQLFreeStmt(h, SQL_CLOSE), SQL_SUCCESS);
    EXPECT_EQ(SQLFetch(h), SQL_ERROR) << "closed";
    EXPECT_EQ(RowOf(h).state, "HY010");
    // An Oracle error of the FETCH itself is the statement's row.
    Exec(h, "create table r2 (n number)");
    Exec(h, "insert into r2 values (2)");
    Exec(h, "insert into r2 values (1)");
    // The second row of the batch fails.
    ASSERT_EQ(SQLExecDirect(h, Sql("select 1 / (n - 1) from r2"), SQL_NTS), SQL_SUCCESS) << Show(h);
    EXPECT_EQ(SQLFetch(h), SQL_ERROR);
    EXPECT_EQ(RowOf(h).native, -1476) << Show(h);
}

// A NUMBER bound as a number comes into the row buffer as a double, never as text. The
// values are those its text gives; an item rebound or read as text within the same
// batch gets the text the row buffer would have held.
TEST_P(EngineFetch, NumbersInTheRowBufferWithoutText)
{
    Open(10);
    Exec(h, "create table tn (k number(3), p number(10,2), u number)");
    const char* const vals[][2] = {{"12.5", "2.5"},   {"-0.25", "-7"},     {"1234567.89", "0.1"},
                                   {"0", "1e-7"},     {"null", "null"},    {"7", "123456789012"},
                                   {"-3", "-0.0001"}, {"99999999.99", "1e20"}, {"1.23456789012345", "3.3333333333333335"},
                                   // near an integer, and too long for the item: read as its shortened text
                                   // (one batch holds every row: the last part asks that)
                                   {"-123456.0000005", "4294967296.75"}};
    const int cVals = static_cast<int>(sizeof vals / sizeof vals[0]);
    for (int i = 0; i < cVals; ++i)
        Exec(h, "insert into tn values (" + std::to_string(i) + ", " + vals[i][0] + ", " + vals[i][1] + ")");
    const char* sql = "select p, u from tn order by k";

    // The text of every value, as a character binding gets it.
    std::vector<std::string> text[2];
    std::vector<SQLINTEGER> textLen[2];
    ASSERT_EQ(SQLExecDirect(h, Sql(sql), SQL_NTS), SQL_SUCCESS) << Show(h);
    char c1[32], c2[48];
    SQLINTEGER l1 = 0, l2 = 0;
    ASSERT_EQ(SQLBindCol(h, 1, SQL_C_CHAR, c1, sizeof c1, &l1), SQL_SUCCESS);
    ASSERT_EQ(SQLBindCol(h, 2, SQL_C_CHAR, c2, sizeof c2, &l2), SQL_SUCCESS);
    SQLRETURN rc;
    while ((rc = SQLFetch(h)) == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) {
        text[0].push_back(l1 == SQL_NULL_DATA ? "<null>" : c1);
        text[1].push_back(l2 == SQL_NULL_DATA ? "<null>" : c2);
        textLen[0].push_back(l1);
        textLen[1].push_back(l2);
    }
    ASSERT_EQ(rc, SQL_NO_DATA_FOUND) << Show(h);
    ASSERT_EQ(static_cast<int>(text[0].size()), cVals);
    ASSERT_EQ(SQLFreeStmt(h, SQL_CLOSE), SQL_SUCCESS);
    ASSERT_EQ(SQLFreeStmt(h, SQL_UNBIND), SQL_SUCCESS);

    // Bound as doubles: each the number its text reads as, NULL as before.
    ASSERT_EQ(SQLExecDirect(h, Sql(sql), SQL_NTS), SQL_SUCCESS) << Show(h);
    double d[2] = {};
    SQLINTEGER ld[2] = {};
    ASSERT_EQ(SQLBindCol(h, 1, SQL_C_DOUBLE, &d[0], 8, &ld[0]), SQL_SUCCESS);
    ASSERT_EQ(SQLBindCol(h, 2, SQL_C_DOUBLE, &d[1], 8, &ld[1]), SQL_SUCCESS);
    for (int i = 0; i < cVals; ++i) {
        ASSERT_EQ(SQLFetch(h), SQL_SUCCESS) << Show(h);
        for (int j = 0; j < 2; ++j) {
            SCOPED_TRACE("row " + std::to_string(i) + ", column " + std::to_string(j + 1));
            // In 8.1 the unconstrained column is fetched as a double: its value exact.
            const bool fDoubleItem = j == 1 && Is81(GetParam());
            if (!fDoubleItem) EXPECT_EQ(ORAStmtOf(Rec(h))->vRow.pORowData[j].fNumTyped, 1);
            if (text[j][i] == "<null>") {
                EXPECT_EQ(ld[j], SQL_NULL_DATA);
                EXPECT_EQ(d[j], 0.0);
            } else {
                EXPECT_EQ(ld[j], 8);
                const char* want = fDoubleItem ? vals[i][j] : text[j][i].c_str();
                EXPECT_EQ(d[j], std::strtod(want, nullptr)) << want;
            }
        }
    }
    ASSERT_EQ(SQLFreeStmt(h, SQL_CLOSE), SQL_SUCCESS);
    ASSERT_EQ(SQLFreeStmt(h, SQL_UNBIND), SQL_SUCCESS);

    // Bound as a 4-byte integer: that number cut toward zero, negative ones too.
    ASSERT_EQ(SQLExecDirect(h, Sql(sql), SQL_NTS), SQL_SUCCESS) << Show(h);
    int32_t nAll = 0;
    SQLINTEGER lAll = 0;
    ASSERT_EQ(SQLBindCol(h, 1, SQL_C_LONG, &nAll, 4, &lAll), SQL_SUCCESS);
    for (int i = 0; i < cVals; ++i) {
        SCOPED_TRACE("row " + std::to_string(i) + ", " + text[0][i]);
        ASSERT_GE(SQLFetch(h), 0) << Show(h);
        if (text[0][i] == "<null>") {
            EXPECT_EQ(lAll, SQL_NULL_DATA);
            continue;
        }
        EXPECT_EQ(lAll, 4);
        EXPECT_EQ(nAll, static_cast<int32_t>(std::trunc(std::strtod(text[0][i].c_str(), nullptr))));
    }
    ASSERT_EQ(SQLFreeStmt(h, SQL_CLOSE), SQL_SUCCESS);
    ASSERT_EQ(SQLFreeStmt(h, SQL_UNBIND), SQL_SUCCESS);

    // Bound as numbers for the first row of the batch, then read as text: the same text.
    ASSERT_EQ(SQLExecDirect(h, Sql(sql), SQL_NTS), SQL_SUCCESS) << Show(h);
    int32_t n = 0;
    SQLINTEGER ln = 0;
    ASSERT_EQ(SQLBindCol(h, 1, SQL_C_LONG, &n, 4, &ln), SQL_SUCCESS);
    ASSERT_EQ(SQLBindCol(h, 2, SQL_C_DOUBLE, &d[1], 8, &ld[1]), SQL_SUCCESS);
    ASSERT_EQ(SQLFetch(h), SQL_SUCCESS) << Show(h);
    EXPECT_EQ(n, 12);
    ASSERT_EQ(SQLFreeStmt(h, SQL_UNBIND), SQL_SUCCESS);
    ASSERT_EQ(SQLBindCol(h, 2, SQL_C_CHAR, c2, sizeof c2, &l2), SQL_SUCCESS);
    for (int i = 1; i < cVals; ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        ASSERT_EQ(SQLFetch(h), SQL_SUCCESS) << Show(h);
        EXPECT_EQ(ORAStmtOf(Rec(h))->vRow.pORowData[0].fNumTyped, 1);
        EXPECT_EQ(l2 == SQL_NULL_DATA ? "<null>" : std::string(c2), text[1][i]);
        EXPECT_EQ(l2, textLen[1][i]);
        SQLINTEGER lg = 0;
        EXPECT_GE(SQLGetData(h, 1, SQL_C_CHAR, c1, sizeof c1, &lg), 0) << Show(h);
        EXPECT_EQ(lg == SQL_NULL_DATA ? "<null>" : std::string(c1), text[0][i]);
    }
    ASSERT_EQ(SQLFreeStmt(h, SQL_CLOSE), SQL_SUCCESS);
}

// ---- kept steps against the long way -----------------------------------------------------
// A query served one row at a time keeps the per-item steps of its fetches while its
// bindings stay. A script of rebinding, unbinding, SQLGetData and a second statement
// fetching between the rows (the two share the connection's select descriptor) runs
// once as it is and once with the steps dropped before every fetch (worked out afresh)
// and every value converted without the conversion a step names (the long way); the two
// transcripts must be the same byte for byte.

// Bytes of a buffer as hex: clearing and leftovers show as well as values.
std::string Hex(const void* p, size_t cb)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string r;
    for (size_t i = 0; i < cb; ++i) {
        const auto b = static_cast<const unsigned char*>(p)[i];
        r += kDigits[b >> 4];
        r += kDigits[b & 15];
    }
    return r;
}

// What a fetch leaves in the statement besides the buffers: the row positions and count,
// each row-buffer element's piece position, indicator and number form, and each bound
// element's NULL mark and SQLGetData mark. (A bound item's row-buffer value is left out:
// it is read only for the row it was fetched for, and only through its binding.)
std::string StateOf(SQLHSTMT h)
{
    const CLIStmtRec* r = Rec(h);
    const ORowBuf& v = ORAStmtOf(r)->vRow;
    std::string t = "  state " + std::to_string(v.iFetPos) + " " + std::to_string(v.iSelPos) + " " +
                    std::to_string(v.cSelData) + " " + std::to_string(v.cFetTotal) + " " + std::to_string(v.fNoData);
    for (int16_t i = 0; v.pORowData != nullptr && i < v.cDa && i < v.cDaMax; ++i) {
        const ORowData& e = v.pORowData[i];
        const bool fRow = e.pInd != nullptr && v.iFetPos >= 0 && v.iFetPos < std::max<int16_t>(v.cSelDim, 1);
        t += " [" + std::to_string(e.iDataPos) + " " + (fRow ? std::to_string(e.pInd[v.iFetPos]) : "-") + " " +
             std::to_string(e.fNumTyped) + "]";
    }
    const CLIDesc& app = r->appRow;
    for (int16_t i = 0; app.pDescItem != nullptr && i < app.cDescMax; ++i)
        t += " " + std::to_string(app.pDescItem[i].fNullAble) + "/" + std::to_string(app.pDescItem[i].cbColName);
    return t;
}

struct ScriptRun {
    std::vector<std::string> lines;
    std::vector<std::string> into;  // fetches whose kept steps held a plan for the run time to write the row by
    int cKept = 0;  // fetches that found the steps of the fetch before still kept
    int cNamed = 0;  // fetches whose kept steps named a conversion or plain text
    unsigned kinds = 0;  // bit per ORA_CONVERT_* named by a kept step
};

ScriptRun RunBindingScript(Session& s, SQLHDBC hdbc, bool fLong)
{
    ScriptRun run;
    SQLHSTMT a = s.Stmt(hdbc), b = s.Stmt(hdbc), c = s.Stmt(hdbc);
    auto line = [&](const std::string& t) { run.lines.push_back(t); };
    auto result = [&](const char* what, SQLHSTMT h, SQLRETURN rc) {
        std::string t = std::string(what) + " rc " + std::to_string(rc);
        if (rc != SQL_SUCCESS) t += " " + Show(h);
        line(t);
    };
    EXPECT_EQ(SQLExecDirect(a, Sql("select id, name, amount, created from tq order by id"), SQL_NTS), SQL_SUCCESS)
        << Show(a);
    EXPECT_EQ(SQLExecDirect(b, Sql("select created, id, name from tq order by id desc"), SQL_NTS), SQL_SUCCESS)
        << Show(b);
    // Numbers too large for a short (22003) and text without a length word or indicator.
    EXPECT_EQ(SQLExecDirect(c, Sql("select amount * 1000, name, amount, id from tq order by id"), SQL_NTS),
              SQL_SUCCESS)
        << Show(c);
    // Every buffer starts as the same pattern in both runs.
    int32_t id = 0x5a5a5a5a, amtLong = 0x5a5a5a5a;
    double amt = -1.5;
    char name[31], shortName[6], name2[31], cr[20], idText[12], crB[24], nameB[8];
    int16_t idB = 0x5a5a;
    std::memset(name, 'Z', sizeof name);
    std::memset(shortName, 'Z', sizeof shortName);
    std::memset(name2, 'Z', sizeof name2);
    std::memset(cr, 'Z', sizeof cr);
    std::memset(idText, 'Z', sizeof idText);
    std::memset(crB, 'Z', sizeof crB);
    std::memset(nameB, 'Z', sizeof nameB);
    SQLINTEGER l[4] = {7, 7, 7, 7}, lB[3] = {7, 7, 7};
    auto bind = [&](SQLHSTMT h, int col, SQLSMALLINT type, void* p, SQLINTEGER cb, SQLINTEGER* pcb) {
        result(("bind " + std::to_string(col)).c_str(), h, SQLBindCol(h, col, type, p, cb, pcb));
    };
    bind(a, 1, SQL_C_LONG, &id, 4, &l[0]);
    bind(a, 2, SQL_C_CHAR, name, sizeof name, &l[1]);
    bind(a, 3, SQL_C_DOUBLE, &amt, 8, &l[2]);
    bind(a, 4, SQL_C_CHAR, cr, sizeof cr, &l[3]);
    bind(b, 1, SQL_C_CHAR, crB, sizeof crB, &lB[0]);
    bind(b, 2, SQL_C_SHORT, &idB, 2, &lB[1]);
    bind(b, 3, SQL_C_CHAR, nameB, sizeof nameB, &lB[2]);
    int16_t bigC = 0x5a5a;
    float amtC = -2.5f;
    char nameC[10], bigText[5];
    std::memset(nameC, 'Z', sizeof nameC);
    std::memset(bigText, 'Z', sizeof bigText);
    SQLINTEGER lC[4] = {7, 7, 7, 7};
    SQLINTEGER idC = 0x5a5a5a5a;
    bind(c, 1, SQL_C_SHORT, &bigC, 2, &lC[0]);
    bind(c, 2, SQL_C_CHAR, nameC, sizeof nameC, nullptr);
    bind(c, 3, SQL_C_FLOAT, &amtC, 4, &lC[2]);
    bind(c, 4, SQL_C_LONG, &idC, 4, &lC[3]);
    auto fetch = [&](const char* what, SQLHSTMT h) {
        ORAStmt* o = ORAStmtOf(Rec(h));
        // The long way: steps worked out afresh and every value converted as without them.
        if (fLong) ORADropRowSteps(o);
        o->vSteps.fLongWay = fLong ? 1 : 0;
        if (o->vSteps.fValid != 0) ++run.cKept;
        const SQLRETURN rc = SQLFetch(h);
        result(what, h, rc);
        line(StateOf(h));
        if (!fLong && o->vSteps.fValid != 0 && o->vSteps.fInto != 0) run.into.push_back(what);
        if (!fLong && o->vSteps.fValid != 0) {
            bool fNamed = false;
            for (int16_t i = 0; i < o->vSteps.cItem; ++i) {
                run.kinds |= 1u << o->vSteps.aStep[i].fConvert;
                fNamed = fNamed || o->vSteps.aStep[i].fConvert != ORA_CONVERT_ANY || o->vSteps.aStep[i].fPlainText != 0;
            }
            if (fNamed) ++run.cNamed;
        }
        return rc;
    };
    // CHAR values padded and cut at every room near their length, a number of a
    // fraction into integers, one out of a short's range, NULL without an indicator,
    // dates in the session's formats; run again from its start at its end.
    SQLHSTMT d = s.Stmt(hdbc), e = s.Stmt(hdbc);
    const char* kTcQuery = "select code, n, made, amt, fl from tc order by n";
    result("d", d, SQLExecDirect(d, Sql(kTcQuery), SQL_NTS));
    char code[12], made[24];
    int32_t nD = 0x5a5a5a5a, nD2 = 0x5a5a5a5a;
    double amtD = -1.5;
    int32_t amtDLong = 0x5a5a5a5a;
    int16_t amtDShort = 0x5a5a;
    int32_t flLong = 0x5a5a5a5a;
    double fl = -1.5;
    std::memset(code, 'Z', sizeof code);
    std::memset(made, 'Z', sizeof made);
    SQLINTEGER lD[5] = {7, 7, 7, 7, 7};
    bind(d, 1, SQL_C_CHAR, code, 12, &lD[0]);
    bind(d, 2, SQL_C_LONG, &nD, 4, &lD[1]);
    bind(d, 3, SQL_C_CHAR, made, sizeof made, &lD[2]);
    bind(d, 4, SQL_C_DOUBLE, &amtD, 8, &lD[3]);
    bind(d, 5, SQL_C_LONG, &flLong, 4, &lD[4]);  // 3e9 does not fit: ORA-01455
    auto dateFormat = [&](const char* fmt) {
        const std::string sql = std::string("alter session set nls_date_format = '") + fmt + "'";
        result(fmt, e, SQLExecDirect(e, Sql(sql.c_str()), SQL_NTS));
    };
    // Both runs start from the same format, whatever the session had.
    dateFormat("YYYY-MM-DD HH24:MI:SS");
    auto getData = [&](int col, SQLSMALLINT type, SQLINTEGER cb) {
        char buf[40];
        std::memset(buf, 'Y', sizeof buf);
        SQLINTEGER got = 7;
        result(("getdata " + std::to_string(col)).c_str(), a, SQLGetData(a, col, type, buf, cb, &got));
        line("  " + Hex(buf, sizeof buf) + " " + std::to_string(got));
    };
    for (int k = 1; k <= 13; ++k) {
        switch (k) {
        case 2:  // a short character buffer: long names are cut
            bind(a, 2, SQL_C_CHAR, shortName, sizeof shortName, &l[1]);
            break;
        case 3:  // other buffer types for the same columns
            bind(a, 1, SQL_C_CHAR, idText, sizeof idText, &l[0]);
            bind(a, 3, SQL_C_LONG, &amtLong, 4, &l[2]);
            break;
        case 4:
            result("unbind", a, SQLFreeStmt(a, SQL_UNBIND));
            break;
        case 5:  // no length word; another buffer for a column bound before
            bind(a, 3, SQL_C_DOUBLE, &amt, 8, nullptr);
            bind(a, 2, SQL_C_CHAR, name2, sizeof name2, &l[1]);
            break;
        case 6:
            bind(a, 1, SQL_C_LONG, &id, 4, &l[0]);
            bind(a, 4, SQL_C_CHAR, cr, sizeof cr, nullptr);
            break;
        case 8:
            bind(a, 2, SQL_C_CHAR, name, sizeof name, &l[1]);
            bind(a, 4, SQL_C_CHAR, cr, 12, &l[3]);  // dates cut
            bind(b, 2, SQL_C_LONG, &amtLong, 4, &lB[1]);
            break;
        case 11:
            result("rowset", a, SQLSetStmtAttr(a, 27, reinterpret_cast<SQLPOINTER>(1), 0));
            break;
        default:
            break;
        }
        fetch(("a " + std::to_string(k)).c_str(), a);
        line("  " + Hex(&id, 4) + " " + Hex(name, sizeof name) + " " + Hex(shortName, sizeof shortName) + " " +
             Hex(name2, sizeof name2) + " " + Hex(&amt, 8) + " " + Hex(&amtLong, 4) + " " + Hex(cr, sizeof cr) + " " +
             Hex(idText, sizeof idText) + " " + Hex(l, sizeof l));
        if (k == 4 || k == 7) {
            // Unbound columns are read; a bound one is refused.
            getData(1, SQL_C_CHAR, 12);
            getData(2, SQL_C_CHAR, 10);
            getData(3, SQL_C_DOUBLE, 8);
            getData(4, SQL_C_CHAR, 40);
        }
        if (k % 3 != 0) {
            fetch(("b " + std::to_string(k)).c_str(), b);
            line("  " + Hex(crB, sizeof crB) + " " + Hex(&idB, 2) + " " + Hex(nameB, sizeof nameB) + " " +
                 Hex(&amtLong, 4) + " " + Hex(lB, sizeof lB));
        }
        if (k == 6) {  // other types for c's columns in the middle of its batch
            bind(c, 1, SQL_C_DOUBLE, &amt, 8, &lC[0]);
            bind(c, 3, SQL_C_CHAR, nameC, 4, &lC[2]);
        } else if (k == 9) {
            bind(c, 1, SQL_C_SHORT, &bigC, 2, nullptr);
            bind(c, 3, SQL_C_FLOAT, &amtC, 4, &lC[2]);
        } else if (k == 11) {  // numbers as text too long for the room: '#'
            bind(c, 1, SQL_C_CHAR, bigText, sizeof bigText, &lC[0]);
        }
        fetch(("c " + std::to_string(k)).c_str(), c);
        line("  " + Hex(&bigC, 2) + " " + Hex(nameC, sizeof nameC) + " " + Hex(&amtC, 4) + " " + Hex(&idC, 4) + " " +
             Hex(&amt, 8) + " " + Hex(bigText, sizeof bigText) + " " + Hex(lC, sizeof lC));
        switch (k) {
        case 2: bind(d, 1, SQL_C_CHAR, code, 7, &lD[0]); break;  // room 6: the padded length
        case 3: bind(d, 1, SQL_C_CHAR, code, 6, &lD[0]); break;  // room 5: padded values cut
        case 4:
            dateFormat("DD-MON-YYYY HH24:MI:SS");  // longer than the stored form
            bind(d, 4, SQL_C_LONG, &amtDLong, 4, &lD[3]);
            break;
        case 5: bind(d, 1, SQL_C_CHAR, code, 2, &lD[0]); break;  // room 1
        case 6:
            bind(d, 1, SQL_C_CHAR, code, 1, &lD[0]);  // room 0
            bind(d, 4, SQL_C_SHORT, &amtDShort, 2, &lD[3]);
            break;
        case 7:
            bind(d, 1, SQL_C_CHAR, code, 12, nullptr);
            bind(d, 3, SQL_C_CHAR, made, 11, &lD[2]);
            break;
        case 8: dateFormat("DD-MON-RR"); break;  // a fresh session's format
        case 9: bind(d, 5, SQL_C_DOUBLE, &fl, 8, nullptr); break;  // NULL without an indicator: ORA-01405
        case 10: bind(d, 2, SQL_C_LONG, &nD2, 4, &lD[1]); break;  // only the buffer moves
        case 12: bind(d, 2, SQL_C_LONG, &nD2, 4, &lD[1]); break;  // the same binding again
        case 11:
            bind(d, 3, SQL_C_CHAR, made, sizeof made, nullptr);
            bind(d, 4, SQL_C_SHORT, &amtDShort, 2, &lD[3]);  // 40000 does not fit: ORA-01455
            bind(d, 5, SQL_C_DOUBLE, &fl, 8, &lD[4]);
            dateFormat("YYYY-MM-DD HH24:MI:SS");  // dates as they are stored
            break;
        default: break;
        }
        if (fetch(("d " + std::to_string(k)).c_str(), d) == SQL_NO_DATA_FOUND) {
            result("d close", d, SQLFreeStmt(d, SQL_CLOSE));
            result("d again", d, SQLExecDirect(d, Sql(kTcQuery), SQL_NTS));
        }
        if (k == 2 || k == 5) {  // after a row written straight into the buffers: a bound column is refused
            char buf[16];
            std::memset(buf, 'Y', sizeof buf);
            SQLINTEGER got = 7;
            result("d getdata", d, SQLGetData(d, 3, SQL_C_CHAR, buf, sizeof buf, &got));
            line("  " + Hex(buf, sizeof buf) + " " + std::to_string(got));
        }
        line("  " + Hex(code, sizeof code) + " " + Hex(&nD, 4) + " " + Hex(&nD2, 4) + " " + Hex(made, sizeof made) +
             " " + Hex(&amtD, 8) + " " + Hex(&amtDLong, 4) + " " + Hex(&amtDShort, 2) + " " + Hex(&flLong, 4) + " " +
             Hex(&fl, 8) + " " + Hex(lD, sizeof lD));
    }
    dateFormat("YYYY-MM-DD HH24:MI:SS");
    EXPECT_EQ(SQLFreeStmt(d, SQL_DROP), SQL_SUCCESS);
    EXPECT_EQ(SQLFreeStmt(e, SQL_DROP), SQL_SUCCESS);
    EXPECT_EQ(SQLFreeStmt(a, SQL_DROP), SQL_SUCCESS);
    EXPECT_EQ(SQLFreeStmt(b, SQL_DROP), SQL_SUCCESS);
    EXPECT_EQ(SQLFreeStmt(c, SQL_DROP), SQL_SUCCESS);
    return run;
}

TEST_P(EngineFetch, KeptStepsServeAsTheLongWay)
{
    // The last run: one row at a time with CLI_VARCHAR, whose trimming only the long way does.
    for (const int cRun : {1, 100, 3, 0}) {
        const int cSelect = cRun == 0 ? 1 : cRun;
        SCOPED_TRACE("SelectSize " + std::to_string(cSelect) + (cRun == 0 ? ", CLI_VARCHAR" : ""));
        std::optional<ScopedEnv> varchar;
        if (cRun == 0) varchar.emplace("CLI_VARCHAR", "1");
        Open(cSelect);
        if (cRun == 1) {
            Exec(h, "create table tq (id number(10), name varchar2(30), amount number(10,2), created date)");
            for (int i = 1; i <= 12; ++i) {
                if (i % 5 == 4) {
                    Exec(h, "insert into tq values (" + std::to_string(i) + ", null, null, null)");
                    continue;
                }
                const std::string nm(static_cast<size_t>(i * 5 / 2), static_cast<char>('a' + i));
                Exec(h, "insert into tq values (" + std::to_string(i) + ", '" + nm + "', " + std::to_string(i) +
                            ".25 * " + std::to_string(i) + ", to_date('2024-0" + std::to_string(i % 9 + 1) + "-1" +
                            std::to_string(i % 10) + " 0" + std::to_string(i % 10) +
                            ":30:45', 'YYYY-MM-DD HH24:MI:SS'))");
            }
            Exec(h, "create table tc (code char(6), n number(5), made date, amt number(7,2), fl float)");
            Exec(h, "insert into tc values ('ab', 1, to_date('2024-03-04 05:06:07', 'YYYY-MM-DD HH24:MI:SS'), 2.5, "
                    "0.5)");
            Exec(h, "insert into tc values ('abcdef', 2, to_date('1999-12-31 23:59:59', 'YYYY-MM-DD HH24:MI:SS'), "
                    "-3.75, -2.75)");
            Exec(h, "insert into tc values (null, 3, null, null, null)");
            Exec(h, "insert into tc values ('abc', 4, to_date('2030-01-01 00:00:00', 'YYYY-MM-DD HH24:MI:SS'), "
                    "40000, 3000000000)");
            Exec(h, "insert into tc values ('abcde', 5, to_date('2024-02-29 12:00:00', 'YYYY-MM-DD HH24:MI:SS'), 0, "
                    "1e300)");
            Exec(h, "insert into tc values ('a', 6, to_date('2001-09-10 10:11:12', 'YYYY-MM-DD HH24:MI:SS'), 7, -7)");
            Exec(h, "begin commit; end;");
        }
        const ScriptRun kept = RunBindingScript(*s, hdbc, false);
        const ScriptRun longWay = RunBindingScript(*s, hdbc, true);
        EXPECT_EQ(kept.lines, longWay.lines);
        EXPECT_EQ(longWay.cKept, 0);
        EXPECT_TRUE(longWay.into.empty());
        if (cSelect == 1) {
            EXPECT_GT(kept.cKept, 6) << "the steps were kept between unchanged fetches";
        }
        if (cRun == 1) {
            EXPECT_GT(kept.into.size(), 12u) << "rows were written straight into the bound buffers";
            // Rows the run time declined (numbers out of range, a NULL number without an
            // indicator) went the long way under a plan.
            for (const char* what : {"d 4", "d 10", "d 11", "d 12", "a 1", "b 1", "d 2", "d 6"})
                EXPECT_NE(std::find(kept.into.begin(), kept.into.end(), what), kept.into.end()) << what;
        }
        // The script reached what it means to show: cut names and dates, NULL rows, the
        // bound-column refusal of SQLGetData, and the end of the rows.
        const std::string all = [&] {
            std::string t;
            for (const std::string& x : kept.lines) t += x + "\n";
            return t;
        }();
        EXPECT_NE(all.find("a 3 rc 1 01004"), std::string::npos) << all;
        EXPECT_NE(all.find("a 8 rc 1 01004"), std::string::npos) << all;
        EXPECT_NE(all.find("a 13 rc 100"), std::string::npos) << all;
        EXPECT_NE(all.find("getdata 4 rc -1"), std::string::npos) << all;
        EXPECT_NE(all.find(" ffffffff"), std::string::npos) << "a NULL's length word";
        EXPECT_NE(all.find("22003"), std::string::npos) << all;
        // Numbers out of range, a NULL number without an indicator, cut padded values.
        for (const char* seen : {"d 4 rc -1 22003 [-1455]", "d 10 rc -1 HYZZZ [-1405]", "d 11 rc -1 22003 [-1455]",
                                 "d 6 rc 1 01004", "d 7 rc 100"}) {
            if (cSelect == 1) {
                EXPECT_NE(all.find(seen), std::string::npos) << seen;
            }
        }
        EXPECT_GT(kept.cNamed, 6) << "the kept steps named their conversions";
        // Each named conversion was taken: text in pieces, and in the row buffer of
        // array fetches numbers as text and as doubles.
        EXPECT_NE(kept.kinds & (1u << ORA_CONVERT_PIECES), 0u);
        if (cSelect > 1) {
            EXPECT_NE(kept.kinds & (1u << ORA_CONVERT_TEXT), 0u);
            EXPECT_NE(kept.kinds & (1u << ORA_CONVERT_TYPED_NUMBER), 0u);
        }
    }
}

// ---- buffered rows by the kept plan against the long way -----------------------------------
// Rows of a batch whose columns are all bound as numbers (LONG, SHORT, DOUBLE) or plain
// text go by the kept plan: checked whole in the row buffer, then written. A script of
// cuts at every room, NULLs, numbers out of range or with a fraction checked, rebinding
// within a batch, unbinding, SQLGetData, a second statement between the rows and the
// query run again runs with the plan and the long way; the transcripts must be the same.

struct BatchRun {
    std::vector<std::string> lines;
    uint32_t cPlanned = 0;  // rows the plan served
};

BatchRun RunBatchScript(Session& s, SQLHDBC hdbc, bool fLong)
{
    BatchRun run;
    SQLHSTMT a = s.Stmt(hdbc), b = s.Stmt(hdbc);
    auto line = [&](const std::string& t) { run.lines.push_back(t); };
    auto result = [&](const std::string& what, SQLHSTMT h, SQLRETURN rc) {
        std::string t = what + " rc " + std::to_string(rc);
        if (rc != SQL_SUCCESS) t += " " + Show(h);
        line(t);
    };
    const char* kQuery = "select id, name, amt, big, made from tb order by id";
    result("a", a, SQLExecDirect(a, Sql(kQuery), SQL_NTS));
    result("b", b, SQLExecDirect(b, Sql("select name, id from tb order by id desc"), SQL_NTS));
    // Every buffer starts as the same pattern in both runs.
    int32_t id = 0x5a5a5a5a, amtLong = 0x5a5a5a5a, bigLong = 0x5a5a5a5a, idB = 0x5a5a5a5a;
    int16_t big = 0x5a5a;
    double amt = -1.5;
    float amtFloat = -2.5f;
    char name[14], made[24], nameB[5], bigText[8];
    std::memset(name, 'Z', sizeof name);
    std::memset(bigText, 'Z', sizeof bigText);
    std::memset(made, 'Z', sizeof made);
    std::memset(nameB, 'Z', sizeof nameB);
    SQLINTEGER l[6] = {7, 7, 7, 7, 7, 7}, lB[2] = {7, 7};
    auto bind = [&](SQLHSTMT h, int col, SQLSMALLINT type, void* p, SQLINTEGER cb, SQLINTEGER* pcb) {
        result("bind " + std::to_string(col), h, SQLBindCol(h, col, type, p, cb, pcb));
    };
    bind(a, 1, SQL_C_LONG, &id, 4, &l[0]);
    bind(a, 2, SQL_C_CHAR, name, 4, &l[1]);  // room 3: longer names are cut
    bind(a, 3, SQL_C_DOUBLE, &amt, 8, &l[2]);
    bind(a, 4, SQL_C_SHORT, &big, 2, &l[3]);  // 40000 and 3e9 do not fit
    bind(a, 5, SQL_C_CHAR, made, sizeof made, &l[4]);
    bind(b, 1, SQL_C_CHAR, nameB, sizeof nameB, &lB[0]);
    bind(b, 2, SQL_C_LONG, &idB, 4, &lB[1]);
    ORAStmt* o = ORAStmtOf(Rec(a));
    auto show = [&] {
        line("  " + Hex(&id, 4) + " " + Hex(name, sizeof name) + " " + Hex(&amt, 8) + " " + Hex(&amtLong, 4) + " " +
             Hex(&amtFloat, 4) + " " + Hex(&big, 2) + " " + Hex(&bigLong, 4) + " " + Hex(bigText, sizeof bigText) + " " + Hex(made, sizeof made) + " " +
             Hex(l, sizeof l));
    };
    auto fetch = [&](const std::string& what, SQLHSTMT h) {
        ORAStmt* p = ORAStmtOf(Rec(h));
        if (fLong) ORADropRowSteps(p);
        p->vSteps.fLongWay = fLong ? 1 : 0;
        const SQLRETURN rc = SQLFetch(h);
        result(what, h, rc);
        std::string t = StateOf(h);
        // What a cut leaves of a text's length word in the row buffer.
        const ORowBuf& v = p->vRow;
        for (int16_t i = 0; v.iFetPos >= 0 && i < v.cDa && i < v.cDaMax; ++i)
            if (v.pORowData[i].fBuffType == ORART_VARCHAR && v.pORowData[i].pData != nullptr)
                t += " " + Hex(static_cast<char*>(v.pORowData[i].pData) + v.iFetPos * v.pORowData[i].cbLen, 2);
        line(t);
        return rc;
    };
    auto getData = [&](int col, SQLSMALLINT type, SQLINTEGER cb) {
        char buf[16];
        std::memset(buf, 'Y', sizeof buf);
        SQLINTEGER got = 7;
        result("getdata " + std::to_string(col), a, SQLGetData(a, col, type, buf, cb, &got));
        line("  " + Hex(buf, sizeof buf) + " " + std::to_string(got));
    };
    auto rebind = [&] {
        bind(a, 1, SQL_C_LONG, &id, 4, &l[0]);
        bind(a, 2, SQL_C_CHAR, name, 3, &l[1]);
        bind(a, 3, SQL_C_DOUBLE, &amt, 8, &l[5]);
        bind(a, 4, SQL_C_SHORT, &big, 2, &l[3]);
        bind(a, 5, SQL_C_CHAR, made, 11, &l[4]);  // dates cut
    };
    const uint32_t cBefore = o->vSteps.cBatchRows + ORAStmtOf(Rec(b))->vSteps.cBatchRows;
    for (int k = 1; k <= 40; ++k) {
        switch (k) {
        case 3: bind(a, 2, SQL_C_CHAR, name, 13, &l[1]); break;  // room 12: the longest name exactly
        case 4: bind(a, 2, SQL_C_CHAR, name, 1, &l[1]); break;   // room 0
        case 5: bind(a, 2, SQL_C_CHAR, name, 2, &l[1]); break;   // room 1
        case 6:  // integers: a fraction dropped, 3e9 out of range
            bind(a, 3, SQL_C_LONG, &amtLong, 4, &l[2]);
            bind(a, 4, SQL_C_LONG, &bigLong, 4, &l[3]);
            bind(a, 2, SQL_C_CHAR, name, 5, &l[1]);
            break;
        case 8: o->vRow.pORowData[2].fChkFrac = 1; break;  // a fraction is reported
        case 10:
            o->vRow.pORowData[2].fChkFrac = 0;
            bind(a, 3, SQL_C_DOUBLE, &amt, 8, nullptr);  // a NULL without an indicator
            bind(a, 5, SQL_C_CHAR, made, sizeof made, nullptr);
            break;
        case 12:  // unbound columns, read by SQLGetData
            result("unbind", a, SQLFreeStmt(a, SQL_UNBIND));
            bind(a, 1, SQL_C_LONG, &id, 4, &l[0]);
            bind(a, 3, SQL_C_FLOAT, &amtFloat, 4, &l[2]);  // a type the plan does not take
            break;
        case 14: rebind(); break;
        case 15:
            bind(a, 3, SQL_C_DOUBLE, &amt, 8, nullptr);  // row 2: a NULL without an indicator
            bind(a, 4, SQL_C_CHAR, bigText, sizeof bigText, &l[3]);  // the batch holds the number's text
            break;
        case 16: bind(a, 3, SQL_C_DOUBLE, &amt, 8, &l[5]); break;
        case 17: bind(a, 4, SQL_C_LONG, &bigLong, 4, &l[3]); break;  // a number again, within that batch
        case 20: bind(a, 5, SQL_C_CHAR, made, sizeof made, &l[4]); break;
        default: break;
        }
        const SQLRETURN rc = fetch("a " + std::to_string(k), a);
        show();
        if (k == 12 || k == 13) {
            getData(2, SQL_C_CHAR, 3);
            getData(2, SQL_C_CHAR, 16);
            getData(5, SQL_C_CHAR, 16);
            getData(4, SQL_C_LONG, 4);
        }
        if (k == 18 || k == 25) {  // a cut value bound when served has no rest for SQLGetData
            result("unbind", a, SQLFreeStmt(a, SQL_UNBIND));
            getData(2, SQL_C_CHAR, 16);
            getData(5, SQL_C_CHAR, 16);
            rebind();
        }
        if (k % 2 == 0 || k == 9) {
            fetch("b " + std::to_string(k), b);
            line("  " + Hex(nameB, sizeof nameB) + " " + Hex(&idB, 4) + " " + Hex(lB, sizeof lB));
        }
        if (rc == SQL_NO_DATA_FOUND) {
            if (k > 30) break;
            result("close", a, SQLFreeStmt(a, SQL_CLOSE));
            result("again", a, SQLExecDirect(a, Sql(kQuery), SQL_NTS));
        }
    }
    run.cPlanned = o->vSteps.cBatchRows + ORAStmtOf(Rec(b))->vSteps.cBatchRows - cBefore;
    EXPECT_EQ(SQLFreeStmt(a, SQL_DROP), SQL_SUCCESS);
    EXPECT_EQ(SQLFreeStmt(b, SQL_DROP), SQL_SUCCESS);
    return run;
}

TEST_P(EngineFetch, BatchRowsServeAsTheLongWay)
{
    // The last run with CLI_VARCHAR, whose trimming only the long way does.
    for (const int cRun : {3, 100, 2, 0}) {
        const int cSelect = cRun == 0 ? 3 : cRun;
        SCOPED_TRACE("SelectSize " + std::to_string(cSelect) + (cRun == 0 ? ", CLI_VARCHAR" : ""));
        std::optional<ScopedEnv> varchar;
        if (cRun == 0) varchar.emplace("CLI_VARCHAR", "1");
        Open(cSelect);
        if (cRun == 3) {
            Exec(h, "create table tb (id number(10), name varchar2(12), amt number(12,2), big number(12), made date)");
            const char* rows[] = {
                "1, 'a', 1.25, 7, to_date('2024-01-02 03:04:05', 'YYYY-MM-DD HH24:MI:SS')",
                "2, null, null, null, null",
                "3, 'abc', -2.5, 40000, to_date('1999-12-31 23:59:59', 'YYYY-MM-DD HH24:MI:SS')",
                "4, 'abcd', 0, -32768, null",
                "5, 'hello world!', 3.75, 3000000000, to_date('2030-06-30 12:00:00', 'YYYY-MM-DD HH24:MI:SS')",
                "6, 'xy ', -0.5, -40000, null",
                "7, 'abcdefghijk', 1000000000.5, 2147483647, null",
                "8, 'q', 9999999999.99, -2147483648, to_date('2001-09-10 10:11:12', 'YYYY-MM-DD HH24:MI:SS')",
                "9, 'zz', 0.01, 32767, null",
                "10, null, 12, 5, null",
                "11, 'last one', 5, 6, to_date('2024-02-29 00:00:00', 'YYYY-MM-DD HH24:MI:SS')",
                "12, 'm', -7, -8, null",
                "13, 'twelve chars', -1.75, 9, null",
            };
            for (const char* r : rows) Exec(h, std::string("insert into tb values (") + r + ")");
            Exec(h, "begin commit; end;");
        }
        const BatchRun planned = RunBatchScript(*s, hdbc, false);
        const BatchRun longWay = RunBatchScript(*s, hdbc, true);
        EXPECT_EQ(planned.lines, longWay.lines);
        EXPECT_EQ(longWay.cPlanned, 0u);
        if (cRun == 0) {
            EXPECT_EQ(planned.cPlanned, 0u);
        } else {
            EXPECT_GT(planned.cPlanned, 25u) << "rows went by the plan";
        }
        // The script reached its edges: cuts, NULLs, numbers out of range and with a
        // fraction reported, SQLGetData on unbound columns and the end of the rows.
        std::string all;
        for (const std::string& x : planned.lines) all += x + "\n";
        for (const char* seen : {" rc 1 01004", " rc -1 22003", "getdata 2 rc 1 01004", "getdata 5 rc 0",
                                 " rc 100", " ffffffff", "getdata 2 rc 100"})
            EXPECT_NE(all.find(seen), std::string::npos) << seen << "\n" << all;
    }
}

// ---- kept select list against the long way ------------------------------------------------
// A query executed again keeps its row buffer and column descriptions while DESCRIBE
// gives the same items. A script of re-executes with changes between them (other
// parameter values, rebinding, unbinding, another statement on the connection, tables
// dropped and made again with other columns by this or another session, a view made
// again, a failing execute, new prepares) runs as it is (the kept select list stands in
// for DESCRIBE when OPEN says the statement's columns are as last described), with
// DESCRIBE on every execute, and with everything kept dropped before every execute (the
// long way); the transcripts must be the same byte for byte.

enum class ShapeWay { Kept, DescribeEach, Long };

struct ShapeRun {
    std::vector<std::string> lines;
    int cKept = 0;  // executes that found the select list of the execute before still kept
    std::vector<std::string> describedKept;  // executes whose DESCRIBE the kept list answered
};

ShapeRun RunShapeScript(Session& s, SQLHDBC hdbc, ShapeWay way)
{
    ShapeRun run;
    SQLHSTMT a = s.Stmt(hdbc), b = s.Stmt(hdbc), c = s.Stmt(hdbc);
    // Another session of the same database.
    SQLHDBC hdbcOther = nullptr;
    EXPECT_EQ(s.Connect("ORADB", &hdbcOther), SQL_SUCCESS) << Show(hdbcOther);
    SQLHSTMT d = s.Stmt(hdbcOther);
    auto line = [&](const std::string& t) { run.lines.push_back(t); };
    auto result = [&](const std::string& what, SQLHSTMT h, SQLRETURN rc) {
        std::string t = what + " rc " + std::to_string(rc);
        if (rc != SQL_SUCCESS) t += " " + Show(h);
        line(t);
    };
    auto make = [&](const char* cols, std::vector<const char*> rows, SQLHSTMT by = nullptr) {
        if (by == nullptr) by = c;
        Exec(by, std::string("create table tshape ") + cols);
        for (const char* r : rows) Exec(by, std::string("insert into tshape values ") + r);
        Exec(by, "begin commit; end;");
    };
    const char* kFirst = "(id number(10), name varchar2(30), amount number(10,2))";
    const std::vector<const char*> kFirstRows = {"(1, 'first', 1.25)", "(2, null, null)",
                                                 "(3, 'a name longer than six', 30.5)"};
    make(kFirst, kFirstRows);
    const char* kQuery = "select * from tshape where id >= ? order by id";
    result("prepare", a, SQLPrepare(a, Sql(kQuery), SQL_NTS));
    int32_t from = 1;
    SQLINTEGER fromInd = 0;
    result("param", a, SQLBindParam(a, 1, SQL_C_LONG, SQL_INTEGER, 10, 0, &from, &fromInd));
    int32_t id = 0x5a5a5a5a;
    double amt = -1.5;
    char name[31], shortName[6];
    std::memset(name, 'Z', sizeof name);
    std::memset(shortName, 'Z', sizeof shortName);
    SQLINTEGER l[3] = {7, 7, 7};
    auto bind = [&](int col, SQLSMALLINT type, void* p, SQLINTEGER cb, SQLINTEGER* pcb) {
        result("bind " + std::to_string(col), a, SQLBindCol(a, col, type, p, cb, pcb));
    };
    auto execute = [&](const std::string& what) {
        ORAStmt* o = ORAStmtOf(Rec(a));
        if (way == ShapeWay::Long) ORADropRowSteps(o);
        o->fDescribeEach = way == ShapeWay::DescribeEach ? 1 : 0;
        if (o->vShape.fValid != 0) ++run.cKept;
        const SQLRETURN rc = SQLExecute(a);
        result("execute " + what, a, rc);
        if (rc == SQL_ERROR) return;
        if (o->fDescribeKept != 0) run.describedKept.push_back(what);
        SQLSMALLINT cCol = 0;
        result("cols", a, SQLNumResultCols(a, &cCol));
        for (SQLSMALLINT i = 1; i <= cCol; ++i) {
            char colName[40] = {};
            SQLSMALLINT cbName = 0, fType = 0, ibScale = 0, fNullable = 0;
            SQLUINTEGER cbDef = 0;
            result("describe", a,
                   SQLDescribeCol(a, i, reinterpret_cast<SQLCHAR*>(colName), sizeof colName, &cbName, &fType, &cbDef,
                                  &ibScale, &fNullable));
            line("  " + std::string(colName) + " " + std::to_string(fType) + " " + std::to_string(cbDef) + " " +
                 std::to_string(ibScale) + " " + std::to_string(fNullable));
        }
        for (int r = 0; r < 6; ++r) {
            const SQLRETURN rcFetch = SQLFetch(a);
            result("fetch", a, rcFetch);
            if (rcFetch == SQL_NO_DATA_FOUND || rcFetch == SQL_ERROR) break;
            line("  " + Hex(&id, 4) + " " + Hex(name, sizeof name) + " " + Hex(shortName, sizeof shortName) + " " +
                 Hex(&amt, 8) + " " + Hex(l, sizeof l));
            // Every column through SQLGetData as well: bound ones are refused.
            for (SQLSMALLINT i = 1; i <= cCol; ++i) {
                char buf[40];
                std::memset(buf, 'Y', sizeof buf);
                SQLINTEGER got = 7;
                result("getdata " + std::to_string(i), a, SQLGetData(a, i, SQL_C_CHAR, buf, sizeof buf, &got));
                line("  " + Hex(buf, sizeof buf) + " " + std::to_string(got));
            }
        }
    };
    auto close = [&] { result("close", a, SQLFreeStmt(a, SQL_CLOSE)); };
    // Columns are bound once the statement is described.
    execute("0");
    close();
    bind(1, SQL_C_LONG, &id, 4, &l[0]);
    bind(2, SQL_C_CHAR, name, sizeof name, &l[1]);
    bind(3, SQL_C_DOUBLE, &amt, 8, &l[2]);
    for (int k = 1; k <= 20; ++k) {
        switch (k) {
        case 2:  // other parameter values only
            from = 2;
            break;
        case 3:  // a short character buffer: long names are cut
            bind(2, SQL_C_CHAR, shortName, sizeof shortName, &l[1]);
            break;
        case 4:
            result("unbind", a, SQLFreeStmt(a, SQL_UNBIND));
            break;
        case 5:  // other types; another statement uses the connection's select descriptor
            bind(1, SQL_C_DOUBLE, &amt, 8, &l[0]);
            bind(3, SQL_C_LONG, &id, 4, nullptr);
            result("other", b, SQLExecDirect(b, Sql("select amount, name, id, id from tshape order by id desc"),
                                             SQL_NTS));
            result("other fetch", b, SQLFetch(b));
            result("other close", b, SQLFreeStmt(b, SQL_CLOSE));
            break;
        case 6:  // the same columns, one of them narrower
            Exec(c, "drop table tshape");
            make("(id number(10), name varchar2(8), amount number(10,2))", {"(3, 'third', 2.5)", "(4, null, 4)"});
            break;
        case 7:  // the same columns of other types, then fewer columns
            Exec(c, "drop table tshape");
            make("(id number(10), name varchar2(40), amount varchar2(9))", {"(3, 'third row', 'x')", "(4, 'fourth', null)"});
            execute("other types");
            close();
            Exec(c, "drop table tshape");
            make("(id number(10), name char(4))", {"(5, 'ab')"});
            break;
        case 8:  // no table: the execute fails
            Exec(c, "drop table tshape");
            Exec(c, "create table tshape_other (x number)");
            break;
        case 9:  // the first table again; bound as at the start
            Exec(c, "drop table tshape_other");
            make(kFirst, kFirstRows);
            from = 1;
            bind(1, SQL_C_LONG, &id, 4, &l[0]);
            bind(2, SQL_C_CHAR, name, sizeof name, &l[1]);
            bind(3, SQL_C_DOUBLE, &amt, 8, &l[2]);
            break;
        case 10:  // executed again while its cursor is open
            execute("open");
            break;
        case 11:  // the same text prepared again
            result("prepare", a, SQLPrepare(a, Sql(kQuery), SQL_NTS));
            break;
        case 12:  // another query on the statement, then the first one again
            result("prepare", a, SQLPrepare(a, Sql("select name, id from tshape where id >= ?"), SQL_NTS));
            execute("other query");
            close();
            result("prepare", a, SQLPrepare(a, Sql(kQuery), SQL_NTS));
            break;
        case 13:  // bound again exactly as before: nothing to make again
            bind(1, SQL_C_LONG, &id, 4, &l[0]);
            bind(2, SQL_C_CHAR, name, sizeof name, &l[1]);
            bind(3, SQL_C_DOUBLE, &amt, 8, &l[2]);
            from = 2;
            break;
        case 15:  // another session adds a column (this one lets its write lock go first)
            Exec(c, "commit");
            Exec(d, "alter table tshape add extra number");
            break;
        case 17:  // another session makes the table again with the same columns
            Exec(d, "drop table tshape");
            make(kFirst, kFirstRows, d);
            Exec(d, "commit");
            break;
        case 18:  // a view of another session
            Exec(d, "create view vshape as select id, name, amount from tshape");
            result("prepare", a, SQLPrepare(a, Sql("select * from vshape where id >= ?"), SQL_NTS));
            break;
        case 20:  // the view made again by another session, with other columns
            Exec(d, "drop view vshape");
            Exec(d, "create view vshape as select amount, id from tshape");
            break;
        default:
            break;
        }
        execute(std::to_string(k));
        close();
    }
    Exec(d, "drop view vshape");
    EXPECT_EQ(SQLFreeStmt(d, SQL_DROP), SQL_SUCCESS);
    EXPECT_EQ(s.Disconnect(hdbcOther), SQL_SUCCESS);
    EXPECT_EQ(SQLFreeStmt(a, SQL_DROP), SQL_SUCCESS);
    EXPECT_EQ(SQLFreeStmt(b, SQL_DROP), SQL_SUCCESS);
    Exec(c, "drop table tshape");
    EXPECT_EQ(SQLFreeStmt(c, SQL_DROP), SQL_SUCCESS);
    return run;
}

TEST_P(EngineFetch, KeptSelectListServesAsTheLongWay)
{
    for (int cSelect : {1, 100}) {
        SCOPED_TRACE("SelectSize " + std::to_string(cSelect));
        Open(cSelect);
        const ShapeRun kept = RunShapeScript(*s, hdbc, ShapeWay::Kept);
        const ShapeRun each = RunShapeScript(*s, hdbc, ShapeWay::DescribeEach);
        const ShapeRun longWay = RunShapeScript(*s, hdbc, ShapeWay::Long);
        EXPECT_EQ(kept.lines, longWay.lines);
        EXPECT_EQ(each.lines, longWay.lines);
        EXPECT_EQ(longWay.cKept, 0);
        EXPECT_GT(kept.cKept, 4) << "the select list was kept between unchanged executes";
        EXPECT_EQ(each.cKept, kept.cKept);
        // DESCRIBE is left out only where nothing could change the columns since the
        // execute before: never after a new prepare, a rebinding or DDL of any session.
        EXPECT_EQ(kept.describedKept, (std::vector<std::string>{"2", "open", "14", "16", "19"}));
        EXPECT_TRUE(each.describedKept.empty());
        EXPECT_TRUE(longWay.describedKept.empty());
        std::string all;
        for (const std::string& x : kept.lines) all += x + "\n";
        // The script reached what it means to show: cut names, a failing execute, an
        // execute over an open cursor, and the shorter select list.
        EXPECT_NE(all.find("execute 8 rc -1"), std::string::npos) << all;
        EXPECT_NE(all.find("execute 10 rc -1 24000"), std::string::npos) << all;
        EXPECT_NE(all.find("fetch rc 1 01004"), std::string::npos) << all;
        EXPECT_NE(all.find("  NAME 1 4 0 1"), std::string::npos) << all;
    }
}

// The kept select list holds the described names in a room of its own: a list whose
// names need more is made again on every execute and answers the same.
TEST_P(EngineFetch, KeptNamesStayWithinTheirRoom)
{
    Open(1);
    Exec(h, "create table tlong (id number(5))");
    Exec(h, "insert into tlong values (7)");
    Exec(h, "begin commit; end;");
    std::string expr = "id";
    while (expr.size() < 110) expr += " + 0";
    for (int cCols : {2, 4, 5, 8}) {
        SCOPED_TRACE(std::to_string(cCols) + " columns");
        std::string sql = "select " + expr;
        for (int i = 1; i < cCols; ++i) sql += ", " + expr;
        sql += " from tlong";
        ASSERT_EQ(SQLPrepare(h, Sql(sql.c_str()), SQL_NTS), SQL_SUCCESS) << Show(h);
        for (int round = 0; round < 2; ++round) {
            ASSERT_EQ(SQLExecute(h), SQL_SUCCESS) << Show(h);
            size_t cbNames = 0;
            for (SQLSMALLINT i = 1; i <= cCols; ++i) {
                char name[200] = {};
                SQLSMALLINT cbName = 0, fType = 0, ibScale = 0, fNullable = 0;
                SQLUINTEGER cbDef = 0;
                ASSERT_EQ(SQLDescribeCol(h, i, reinterpret_cast<SQLCHAR*>(name), sizeof name, &cbName, &fType,
                                         &cbDef, &ibScale, &fNullable),
                          SQL_SUCCESS);
                EXPECT_GT(cbName, 100);
                cbNames += static_cast<size_t>(cbName);
            }
            EXPECT_EQ(ORAStmtOf(Rec(h))->vShape.fValid != 0, cbNames <= ORA_SHAPE_NAMES) << cbNames;
            char v[8] = {};
            SQLINTEGER cb = 0;
            ASSERT_EQ(SQLFetch(h), SQL_SUCCESS) << Show(h);
            ASSERT_EQ(SQLGetData(h, static_cast<SQLUSMALLINT>(cCols), SQL_C_CHAR, v, sizeof v, &cb), SQL_SUCCESS);
            EXPECT_STREQ(v, "7");
            EXPECT_EQ(SQLFetch(h), SQL_NO_DATA_FOUND);
            ASSERT_EQ(SQLFreeStmt(h, SQL_CLOSE), SQL_SUCCESS);
        }
    }
    Exec(h, "drop table tlong");
}

// ---- the close of an ended cursor against the long way ------------------------------------
// A CLOSE whose cursor's FETCH answered the end of the rows leaves the run time's cursor
// to the next OPEN while nothing changed the run time's sessions since the open. A script
// of prepared-once cycles (execute, bind, fetch, close) with changes between them runs
// as it is and with every CLOSE reaching the run time; the transcripts must be the same
// byte for byte. After every close another session writes and commits and this session
// writes: a cursor left open would hold its old snapshot and refuse that write.

enum class CloseWay { Quick, Long };

struct CloseRun {
    std::vector<std::string> lines;
    int cQuick = 0;  // closes that left an ended cursor to the next open
};

// What happens to the session of a connection from outside the driver.
enum class Loss { Released, ContextFreed };

void LoseSession(SQLHDBC hdbc, Loss how)
{
    DbcInfo* p = Info(hdbc);
    sqlca ca{};
    if (how == Loss::ContextFreed) {
        orart_context* ctx = p->context;
        orart_context_free(&ca, &ctx);
    } else {
        orart_commit(p->context, &ca, p->iConId > 0 ? p->dbname : nullptr, 1);
    }
    EXPECT_EQ(ca.sqlcode, 0) << ca.sqlerrm.sqlerrmc;
}

CloseRun RunCloseScript(Session& s, SQLHDBC hdbc, CloseWay way, bool fOwnContext)
{
    CloseRun run;
    SQLHSTMT a = s.Stmt(hdbc), b = s.Stmt(hdbc), c = s.Stmt(hdbc);
    for (SQLHSTMT h : {a, b}) ORAStmtOf(Rec(h))->fCloseEach = way == CloseWay::Long ? 1 : 0;
    SQLHDBC hdbcOther = nullptr;
    EXPECT_EQ(s.Connect("ORADB", &hdbcOther), SQL_SUCCESS) << Show(hdbcOther);
    SQLHSTMT d = s.Stmt(hdbcOther);
    auto line = [&](const std::string& t) { run.lines.push_back(t); };
    auto result = [&](const std::string& what, SQLHSTMT h, SQLRETURN rc) {
        std::string t = what + " rc " + std::to_string(rc);
        if (rc != SQL_SUCCESS) t += " " + Show(h);
        line(t);
        return rc;
    };
    auto make = [&] {
        Exec(c, "create table tcyc (id number(10), name varchar2(20))");
        for (int i = 1; i <= 5; ++i)
            Exec(c, "insert into tcyc values (" + std::to_string(i) + ", 'name " + std::to_string(i) + "')");
        Exec(c, "commit");
    };
    make();
    Exec(c, "create table tprobe (n number)");
    Exec(c, "commit");
    auto prepare = [&](SQLHSTMT h, const char* sql) { result("prepare", h, SQLPrepare(h, Sql(sql), SQL_NTS)); };
    const char* kQuery = "select id, name from tcyc where id >= ? order by id";
    prepare(a, kQuery);
    int32_t key = 1;
    SQLINTEGER keyInd = 0;
    result("param", a, SQLBindParam(a, 1, SQL_C_LONG, SQL_INTEGER, 10, 0, &key, &keyInd));
    int32_t id = 0, id2 = 0;
    double dbl = 0;
    char name[21], shortName[4];
    SQLINTEGER l[3] = {7, 7, 7};
    int cProbe = 0;
    auto show = [&] {
        line("  " + Hex(&id, 4) + " " + Hex(&id2, 4) + " " + Hex(&dbl, 8) + " " + Hex(name, sizeof name) + " " +
             Hex(shortName, sizeof shortName) + " " + Hex(l, sizeof l));
    };
    auto fetch = [&](SQLHSTMT h, int n) {
        for (int r = 0; r < n; ++r) {
            const SQLRETURN rc = result("fetch", h, SQLFetch(h));
            if (rc == SQL_ERROR) break;
            show();
        }
    };
    auto close = [&](SQLHSTMT h) {
        result("close", h, SQLFreeStmt(h, SQL_CLOSE));
        if (ORAStmtOf(Rec(h))->fClosedEnded != 0) ++run.cQuick;
        // Another session writes; then this one, which an open snapshot would refuse.
        const std::string ins = "insert into tprobe values (" + std::to_string(++cProbe) + ")";
        result("other write", d, SQLExecDirect(d, Sql(ins.c_str()), SQL_NTS));
        result("other commit", d, SQLExecDirect(d, Sql("commit"), SQL_NTS));
        result("write", c, SQLExecDirect(c, Sql(ins.c_str()), SQL_NTS));
        result("commit", c, SQLExecDirect(c, Sql("commit"), SQL_NTS));
    };
    auto bindAll = [&] {
        result("bind 1", a, SQLBindCol(a, 1, SQL_C_LONG, &id, 4, &l[0]));
        result("bind 2", a, SQLBindCol(a, 2, SQL_C_CHAR, name, sizeof name, &l[1]));
    };
    struct Case {
        const char* what;
        int32_t key;
        int cFetch;
    };
    // key 5 has one row, key 1 five, key 9 none; a cursor ends at the FETCH that finds no
    // row after the last (at once for a batch of more rows than remain).
    const Case cases[] = {
        {"one row fetched once", 5, 1},
        {"one row to the end", 5, 2},
        {"rows left", 1, 1},
        {"every row to the end", 1, 7},
        {"no rows", 9, 1},
        {"the same binding again", 5, 2},
        {"another buffer", 5, 2},
        {"another type", 4, 2},
        {"another length", 3, 2},
        {"another indicator", 3, 2},
        {"unbound between", 2, 2},
        {"bound again", 2, 2},
        {"another statement between", 5, 2},
        {"failed execute", 5, 2},
        {"table again", 5, 2},
        {"closed twice", 5, 2},
        {"executed again without a close", 5, 2},
        {"commit between", 5, 2},
        {"prepared again", 5, 2},
    };
    for (const Case& k : cases) {
        const std::string what = k.what;
        line("-- " + what);
        std::memset(name, 'Z', sizeof name);
        std::memset(shortName, 'Z', sizeof shortName);
        id = id2 = 0x5a5a5a5a;
        key = k.key;
        if (what == "failed execute") {
            Exec(c, "drop table tcyc");
            Exec(c, "commit");
        }
        if (what == "table again") make();
        if (what == "prepared again") prepare(a, kQuery);
        const SQLRETURN rcExec = result("execute", a, SQLExecute(a));
        if (what == "another buffer") {
            result("bind 1", a, SQLBindCol(a, 1, SQL_C_LONG, &id2, 4, &l[0]));
        } else if (what == "another type") {
            result("bind 1", a, SQLBindCol(a, 1, SQL_C_DOUBLE, &dbl, 8, &l[0]));
        } else if (what == "another length") {
            result("bind 2", a, SQLBindCol(a, 2, SQL_C_CHAR, shortName, sizeof shortName, &l[1]));
        } else if (what == "another indicator") {
            result("bind 2", a, SQLBindCol(a, 2, SQL_C_CHAR, name, sizeof name, &l[2]));
        } else if (what == "unbound between") {
            result("unbind", a, SQLFreeStmt(a, SQL_UNBIND));
        } else {
            bindAll();
        }
        if (rcExec != SQL_ERROR) fetch(a, k.cFetch);
        if (what == "another statement between" || what == "another statement between numbers") {
            result("other", b, SQLExecDirect(b, Sql("select name, id from tcyc order by id desc"), SQL_NTS));
            fetch(b, 1);
            close(b);
        }
        if (what == "commit between") result("transact", a, SQLTransact(s.henv, hdbc, SQL_COMMIT));
        if (what == "executed again without a close") {
            result("execute", a, SQLExecute(a));
            fetch(a, 1);
        }
        close(a);
        if (what == "closed twice") close(a);
        if (what == "failed execute" || what == "another buffer" || what == "another type") bindAll();
    }
    // The session lost after the end of the rows: the CLOSE reports it, then the execute.
    key = 5;
    result("execute", a, SQLExecute(a));
    bindAll();
    fetch(a, 2);
    LoseSession(hdbc, fOwnContext ? Loss::ContextFreed : Loss::Released);
    result("close", a, SQLFreeStmt(a, SQL_CLOSE));
    if (ORAStmtOf(Rec(a))->fClosedEnded != 0) ++run.cQuick;
    result("close", a, SQLFreeStmt(a, SQL_CLOSE));
    result("execute", a, SQLExecute(a));
    Exec(d, "drop table tcyc");
    Exec(d, "drop table tprobe");
    Exec(d, "commit");
    EXPECT_EQ(s.Disconnect(hdbcOther), SQL_SUCCESS);
    return run;
}

TEST_P(EngineFetch, CloseOfAnEndedCursorAnswersAsTheLongWay)
{
    for (int cSelect : {1, 100}) {
        std::vector<std::string> want;
        for (CloseWay way : {CloseWay::Long, CloseWay::Quick}) {
            SCOPED_TRACE("SelectSize " + std::to_string(cSelect) + (way == CloseWay::Long ? ", long way" : ""));
            Open(cSelect);
            const bool fOwnContext = Info(hdbc)->context != nullptr;
            const CloseRun run = RunCloseScript(*s, hdbc, way, fOwnContext);
            if (way == CloseWay::Long) {
                EXPECT_EQ(run.cQuick, 0);
                want = run.lines;
                continue;
            }
            EXPECT_EQ(run.lines, want);
            EXPECT_GT(run.cQuick, 5) << "ended cursors were left to the next open";
            if (getenv("SHOW_CLOSE_SCRIPT") != nullptr)
                for (const std::string& x : run.lines) std::printf("%s\n", x.c_str());
            std::string all;
            for (const std::string& x : run.lines) all += x + "\n";
            // The script reached what it means to show: a failing execute, the session
            // lost and reported by the close, every write after a close taken.
            EXPECT_NE(all.find("execute rc -1"), std::string::npos) << all;
            EXPECT_EQ(all.find("write rc -1"), std::string::npos) << all;
            EXPECT_NE(all.find("close rc -1"), std::string::npos) << all;
        }
    }
}

// ---- a query executed again against the long way ------------------------------------------
// An execute of the same prepared query clears only the rows of the kept row buffer that
// the FETCHes since it was cleared could have written, takes the kept select list and
// the kept row buffer in one pass, puts the default cursor name made before back, and a
// column bound again exactly as before is left as it is. A script of such cycles with
// changes between them runs both ways (ORAStmt::fExecLongWay); the transcripts, with the
// whole row buffer, the connection's select descriptor and impRow after every execute,
// must be the same byte for byte.

struct AgainRun {
    std::vector<std::string> lines;
    int cReused = 0;  // executes that took the kept select list and row buffer
    uint32_t cBatchRows = 0;  // rows served by a batch's plan
};

// The row buffer whole (every row of every element and its indicators), its counters,
// impRow's described fields and what the select descriptor holds of the items.
std::string BufferOf(SQLHSTMT h)
{
    const CLIStmtRec* r = Rec(h);
    const ORowBuf& v = ORAStmtOf(r)->vRow;
    std::string t = "  rows " + std::to_string(v.cSelDim) + " " + std::to_string(v.cSelData) + " " +
                    std::to_string(v.iSelPos) + " " + std::to_string(v.cFetTotal) + " " + std::to_string(v.fNoData);
    for (int16_t i = 0; v.pORowData != nullptr && i < v.cDa; ++i) {
        const ORowData& e = v.pORowData[i];
        if (e.fFree != 0 || e.pData == nullptr) {
            t += " [free]";
            continue;
        }
        size_t cbRow = static_cast<size_t>(std::max(e.cbLen, 0));
        if (e.fOraType == ORART_NUMBER && e.fBuffType == ORART_VARCHAR2) cbRow = std::max<size_t>(cbRow, 8);
        const size_t cbTail = e.fBuffType == ORART_VARCHAR2 || e.fBuffType == ORART_CHAR ? 1 : 0;
        t += " [" + std::to_string(e.iDataPos) + " " + std::to_string(e.fChkFrac) + " " + std::to_string(e.fNumTyped) +
             " " + Hex(e.pData, cbRow * static_cast<size_t>(v.cSelDim) + cbTail) + " " +
             Hex(e.pInd, static_cast<size_t>(v.cSelDim) * sizeof(int16_t)) + "]";
    }
    for (int16_t i = 0; r->impRow.pDescItem != nullptr && i < r->impRow.cDesc; ++i) {
        const CLIDescItem& d = r->impRow.pDescItem[i];
        t += " {" + std::to_string(d.fType) + " " + std::to_string(d.cbLen) + " " + std::to_string(d.cbOctedLen) + " " +
             std::to_string(d.cbPrec) + " " + std::to_string(d.cbScale) + " " + std::to_string(d.fDateType) + " " +
             std::to_string(d.fNullAble) + " " + (d.vcColName != nullptr ? d.vcColName : "-") + "}";
    }
    // The bound set's counts: the long way sizes it with impRow.
    t += " app " + std::to_string(r->appRow.cDesc) + " " + std::to_string(r->appRow.cDescMax);
    const SQLDA* sdp = static_cast<const DbcInfo*>(r->parent->dbcinfo)->sdp;
    t += " sdp " + std::to_string(sdp->N) + " " + std::to_string(sdp->F);
    for (int32_t i = 0; i < sdp->F && i < sdp->N; ++i)
        t += " <" + std::to_string(sdp->L[i]) + " " + std::to_string(sdp->T[i]) + " " + std::to_string(sdp->C[i]) + " " +
             std::string(sdp->S[i], static_cast<size_t>(std::clamp<int16_t>(sdp->C[i], 0, sdp->M[i]))) + ">";
    // The parameters as the execute handed them over: each value's bytes, type and NULL mark.
    const SQLDA* bdp = static_cast<const DbcInfo*>(r->parent->dbcinfo)->bdp;
    t += " bdp " + std::to_string(bdp->N) + " " + std::to_string(bdp->F);
    for (int32_t i = 0; i < bdp->F && i < bdp->N; ++i) {
        const CLIDescItem* pApp = i < r->appParam.cDesc ? &r->appParam.pDescItem[i] : nullptr;
        t += " (" + std::to_string(bdp->L[i]) + " " + std::to_string(bdp->T[i]) + " " +
             (bdp->V[i] == nullptr ? std::string("-") : Hex(bdp->V[i], static_cast<size_t>(std::max(bdp->L[i], 0)))) +
             (bdp->V[i] != nullptr && pApp != nullptr && bdp->V[i] == pApp->rgbValue ? " app" : "") + " " +
             (bdp->I[i] == nullptr ? std::string("-") : std::to_string(*bdp->I[i])) +
             (pApp != nullptr && bdp->I[i] == &pApp->fNullAble ? " app" : "") + ")";
    }
    return t;
}

AgainRun RunAgainScript(Session& s, SQLHDBC hdbc, bool fLong)
{
    AgainRun run;
    SQLHSTMT a = s.Stmt(hdbc), b = s.Stmt(hdbc), c = s.Stmt(hdbc);
    const uint32_t cBatchBefore = ORAStmtOf(Rec(a))->vSteps.cBatchRows + ORAStmtOf(Rec(b))->vSteps.cBatchRows;
    auto line = [&](const std::string& t) { run.lines.push_back(t); };
    auto result = [&](const std::string& what, SQLHSTMT h, SQLRETURN rc) {
        std::string t = what + " rc " + std::to_string(rc);
        if (rc != SQL_SUCCESS) t += " " + Show(h);
        line(t);
        return rc;
    };
    auto make = [&](const char* nameType, const char* amountType = "number(10,2)") {
        Exec(c, std::string("create table tagain (id number(10), name ") + nameType + ", amount " + amountType + ")");
        for (int i = 1; i <= 6; ++i)
            Exec(c, "insert into tagain values (" + std::to_string(i) + ", 'row number " + std::to_string(i) + "', " +
                        (i % 3 == 0 ? std::string("null") : std::to_string(i) + ".5") + ")");
        Exec(c, "begin commit; end;");
    };
    make("varchar2(20)");
    // The step to the row whose id is the third parameter fails (the rows come in the
    // order they were inserted; an ORDER BY would make SQLite read them all at OPEN).
    const char* kQuery =
        "select id, name, amount from tagain "
        "where id >= ? and id <= ? and abs(case when id = ? then -9223372036854775807 - 1 else 0 end) >= 0";
    auto prepare = [&] { result("prepare", a, SQLPrepare(a, Sql(kQuery), SQL_NTS)); };
    prepare();
    int32_t errId = 0, lo = 1;
    double loDouble = 1;
    char hi[8] = "6";
    int32_t hiNum = 0;
    SQLINTEGER errInd = 0, loInd = 0, hiLen = SQL_NTS, hiNumInd = 0;
    result("param 1", a, SQLBindParam(a, 1, SQL_C_LONG, SQL_INTEGER, 10, 0, &lo, &loInd));
    result("param 2", a, SQLBindParam(a, 2, SQL_C_CHAR, SQL_VARCHAR, 7, 0, hi, &hiLen));
    result("param 3", a, SQLBindParam(a, 3, SQL_C_LONG, SQL_INTEGER, 10, 0, &errId, &errInd));
    int32_t id = 0;
    double dbl = 0, amt = 0;
    char name[21], shortName[5];
    SQLINTEGER l[3] = {7, 7, 7};
    auto show = [&] {
        line("  " + Hex(&id, 4) + " " + Hex(&dbl, 8) + " " + Hex(&amt, 8) + " " + Hex(name, sizeof name) + " " +
             Hex(shortName, sizeof shortName) + " " + Hex(l, sizeof l) + StateOf(a));
    };
    auto bindAll = [&] {
        result("bind 1", a, SQLBindCol(a, 1, SQL_C_LONG, &id, 4, &l[0]));
        result("bind 2", a, SQLBindCol(a, 2, SQL_C_CHAR, name, sizeof name, &l[1]));
        result("bind 3", a, SQLBindCol(a, 3, SQL_C_DOUBLE, &amt, 8, &l[2]));
    };
    auto execute = [&](SQLHSTMT h) {
        for (SQLHSTMT x : {a, b}) {
            ORAStmtOf(Rec(x))->fExecLongWay = fLong ? 1 : 0;
            // The batches' rows the long way too: a new batch's steps checked once serve
            // across the script's edges as the steps checked each time.
            ORAStmtOf(Rec(x))->vSteps.fLongWay = fLong ? 1 : 0;
        }
        const SQLRETURN rc = result("execute", h, SQLExecute(h));
        char cur[40] = {};
        SQLSMALLINT cbCur = 0;
        result("cursor name", h, SQLGetCursorName(h, reinterpret_cast<SQLCHAR*>(cur), sizeof cur, &cbCur));
        line("  " + std::string(cur) + " " + std::to_string(cbCur));
        if (rc != SQL_ERROR) {
            line(BufferOf(h));
            if (h == a && ORAStmtOf(Rec(a))->fDescribeKept != 0) ++run.cReused;
        }
        return rc;
    };
    auto fetch = [&](int n) {
        for (int r = 0; r < n; ++r) {
            const SQLRETURN rc = result("fetch", a, SQLFetch(a));
            if (rc == SQL_ERROR || rc == SQL_NO_DATA_FOUND) break;
            show();
            // Unbound columns through SQLGetData (bound ones are refused).
            for (SQLSMALLINT i = 1; i <= 3; ++i) {
                char buf[24];
                std::memset(buf, 'Y', sizeof buf);
                SQLINTEGER got = 7;
                if (SQLGetData(a, i, SQL_C_CHAR, buf, sizeof buf, &got) == SQL_SUCCESS)
                    line("  getdata " + std::to_string(i) + " " + Hex(buf, sizeof buf) + " " + std::to_string(got));
            }
        }
    };
    auto close = [&](SQLHSTMT h) { result("close", h, SQLFreeStmt(h, SQL_CLOSE)); };
    struct Case {
        const char* what;
        int32_t lo;
        const char* hi;
        int cFetch;
    };
    const Case cases[] = {
        {"every row", 1, "6", 8},
        {"one row", 3, "3", 2},
        {"two of five rows", 1, "5", 2},
        {"the last row", 6, "6", 2},
        {"NULL parameter", 1, nullptr, 2},
        {"a parameter text cut by its length", 2, "45", 4},
        {"a parameter of another type", 2, "3", 3},
        {"every parameter a number", 1, "5", 3},
        {"the same numbers, other values", 2, "4", 3},
        {"a number parameter NULL", 2, "4", 2},
        {"another statement between numbers", 3, "6", 2},
        {"the numbers after it", 1, "2", 3},
        {"the text parameter back", 1, "6", 2},
        {"bindings changed", 1, "4", 5},
        {"bound the same again", 1, "4", 5},
        {"another statement between", 2, "6", 2},
        {"a FETCH fails in mid batch", 1, "6", 6},
        {"after the failed FETCH", 5, "5", 2},
        {"a cursor name set", 1, "2", 3},
        {"unbound before the execute", 2, "5", 2},
        {"a NULL left in the row buffer", 3, "3", 2},
        {"the NULL left again", 3, "3", 2},
        {"after the NULL", 1, "2", 3},
        {"a catalog between", 1, "4", 3},
        {"prepared again", 1, "3", 4},
        {"the table made again", 1, "6", 3},
        {"the execute fails", 1, "6", 2},
        {"the table back", 2, "4", 4},
        {"a bound column of another type", 1, "3", 4},
        {"the first types again", 2, "4", 4},
        {"executed again while open", 1, "6", 1},
        {"the end", 1, "6", 8},
    };
    for (const Case& k : cases) {
        const std::string what = k.what;
        line("-- " + what);
        std::memset(name, 'Z', sizeof name);
        std::memset(shortName, 'Z', sizeof shortName);
        id = 0x5a5a5a5a;
        dbl = amt = -2.5;
        errId = 0;
        lo = k.lo;
        loDouble = k.lo;
        loInd = 0;
        hiLen = SQL_NTS;
        if (k.hi == nullptr) {
            hiLen = SQL_NULL_DATA;
        } else {
            std::snprintf(hi, sizeof hi, "%s", k.hi);
            hiNum = std::atoi(k.hi);
        }
        if (what == "every parameter a number") {
            result("param 1", a, SQLBindParam(a, 1, SQL_C_LONG, SQL_INTEGER, 10, 0, &lo, &loInd));
            result("param 2", a, SQLBindParam(a, 2, SQL_C_LONG, SQL_INTEGER, 10, 0, &hiNum, &hiNumInd));
        }
        if (what == "a number parameter NULL") loInd = SQL_NULL_DATA;
        if (what == "the text parameter back")
            result("param 2", a, SQLBindParam(a, 2, SQL_C_CHAR, SQL_VARCHAR, 7, 0, hi, &hiLen));
        if (what == "a parameter text cut by its length") hiLen = 1;
        if (what == "a parameter of another type")
            result("param 1", a, SQLBindParam(a, 1, SQL_C_DOUBLE, SQL_DOUBLE, 15, 0, &loDouble, &loInd));
        if (what == "bindings changed") {
            result("param 1", a, SQLBindParam(a, 1, SQL_C_LONG, SQL_INTEGER, 10, 0, &lo, &loInd));
            result("unbind", a, SQLFreeStmt(a, SQL_UNBIND));
            result("bind 1", a, SQLBindCol(a, 1, SQL_C_DOUBLE, &dbl, 8, &l[0]));
            result("bind 2", a, SQLBindCol(a, 2, SQL_C_CHAR, shortName, sizeof shortName, &l[1]));
        }
        if (what == "bound the same again") {
            result("unbind", a, SQLFreeStmt(a, SQL_UNBIND));
            bindAll();
            result("bind 3", a, SQLBindCol(a, 3, SQL_C_DOUBLE, &amt, 8, &l[2]));
        }
        if (what == "a FETCH fails in mid batch") errId = 4;
        if (what == "a cursor name set") result("name", a, SQLSetCursorName(a, Sql("MYCURSOR"), SQL_NTS));
        if (what == "unbound before the execute") result("unbind", a, SQLFreeStmt(a, SQL_UNBIND));
        // The third column unbound: its NULL is fetched into the row buffer and stays
        // there for the next execute to clear (the second time with the bindings as the
        // execute before left them, so that the next one takes the kept list).
        const bool fNullLeft = what == "a NULL left in the row buffer" || what == "the NULL left again";
        if (what == "a NULL left in the row buffer") result("unbind", a, SQLFreeStmt(a, SQL_UNBIND));
        if (what == "a catalog between") {
            // Another result on the same statement sizes its sets anew.
            result("tables", a, SQLTables(a, nullptr, 0, nullptr, 0, Sql("TAGAIN"), SQL_NTS, nullptr, 0));
            close(a);
            prepare();
        }
        if (what == "prepared again") prepare();
        if (what == "the table made again") {
            Exec(c, "drop table tagain");
            make("varchar2(12)");
        }
        if (what == "the execute fails") Exec(c, "drop table tagain");
        if (what == "the table back") make("varchar2(20)");
        if (what == "a bound column of another type" || what == "the first types again") {
            Exec(c, "drop table tagain");
            make("varchar2(20)", what == "the first types again" ? "number(10,2)" : "varchar2(9)");
        }
        const SQLRETURN rcExec = execute(a);
        // The loop binds again after every execute, as an application does.
        if (what == "bindings changed") {
            result("bind 1", a, SQLBindCol(a, 1, SQL_C_DOUBLE, &dbl, 8, &l[0]));
            result("bind 2", a, SQLBindCol(a, 2, SQL_C_CHAR, shortName, sizeof shortName, &l[1]));
        } else if (fNullLeft) {
            result("bind 1", a, SQLBindCol(a, 1, SQL_C_LONG, &id, 4, &l[0]));
            result("bind 2", a, SQLBindCol(a, 2, SQL_C_CHAR, name, sizeof name, &l[1]));
        } else {
            bindAll();
        }
        if (what == "the end") result("bind 3", a, SQLBindCol(a, 3, SQL_C_CHAR, name, 0, &l[2]));
        if (rcExec != SQL_ERROR) fetch(k.cFetch);
        if (what == "another statement between" || what == "another statement between numbers") {
            result("other", b, SQLExecDirect(b, Sql("select amount, name, id from tagain order by id desc"), SQL_NTS));
            result("other fetch", b, SQLFetch(b));
            close(b);
            fetch(1);
        }
        if (what == "executed again while open") execute(a);
        close(a);
        if (what == "bindings changed") bindAll();
    }
    run.cBatchRows = ORAStmtOf(Rec(a))->vSteps.cBatchRows + ORAStmtOf(Rec(b))->vSteps.cBatchRows - cBatchBefore;
    EXPECT_EQ(SQLFreeStmt(a, SQL_DROP), SQL_SUCCESS);
    EXPECT_EQ(SQLFreeStmt(b, SQL_DROP), SQL_SUCCESS);
    Exec(c, "drop table tagain");
    EXPECT_EQ(SQLFreeStmt(c, SQL_DROP), SQL_SUCCESS);
    return run;
}

TEST_P(EngineFetch, QueryExecutedAgainAnswersAsTheLongWay)
{
    for (int cSelect : {1, 100}) {
        SCOPED_TRACE("SelectSize " + std::to_string(cSelect));
        Open(cSelect);
        const AgainRun quick = RunAgainScript(*s, hdbc, false);
        const AgainRun longWay = RunAgainScript(*s, hdbc, true);
        ASSERT_EQ(quick.lines.size(), longWay.lines.size());
        for (size_t i = 0; i < quick.lines.size(); ++i) EXPECT_EQ(quick.lines[i], longWay.lines[i]) << "line " << i;
        if (getenv("SHOW_AGAIN_SCRIPT") != nullptr)
            for (const std::string& x : quick.lines) std::printf("%s\n", x.c_str());
        EXPECT_GT(quick.cReused, 8) << "executes took the kept select list";
        EXPECT_EQ(longWay.cBatchRows, 0u);
        if (cSelect > 1) { EXPECT_GT(quick.cBatchRows, 5u) << "rows went by the batch plan"; }
        std::string all;
        for (const std::string& x : quick.lines) all += x + "\n";
        // The script reached what it means to show.
        EXPECT_NE(all.find("fetch rc -1"), std::string::npos) << all;      // the FETCH failing in mid batch
        EXPECT_NE(all.find("fetch rc 1 01004"), std::string::npos) << all;  // a cut column
        EXPECT_NE(all.find("execute rc -1"), std::string::npos) << all;     // no table
        EXPECT_NE(all.find("MYCURSOR"), std::string::npos) << all;
        EXPECT_NE(all.find("SQLCUR"), std::string::npos) << all;
        EXPECT_NE(all.find("getdata 3"), std::string::npos) << all;
        EXPECT_NE(all.find("bind 3 rc -1 07006"), std::string::npos) << all;  // a double for a text column
    }
}

ENGINE_OVER_BUILDS(EngineFetch);

}  // namespace
