// An open cursor and its own connection's writes: the commonest shape of an Oracle program
// fetches rows and changes them on the same connection. The cursor gives each row once,
// with its values as of its open, whatever the writes do meanwhile.
#include <optional>

#include "engine_util.h"

using namespace eng;

namespace {

constexpr int kRows = 25;
constexpr int kMaxFetches = 200;   // far more than the rows: a loop that never ends stops here

// One connection per case (SelectSize is read when a connection is made), a table MK of
// keys 1..25 with v = 10 * key made once.
class EngineCursorWrites : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { ASSERT_TRUE(scene.Ready()); }
    void Open(int cSelect)
    {
        hQuery = hWrite = nullptr;
        s.reset();
        scene.DriverIni("SelectSize=" + std::to_string(cSelect) + "\n");
        s.emplace();
        ASSERT_EQ(s->Connect("ORADB", &hdbc), SQL_SUCCESS) << Show(hdbc);
        hQuery = s->Stmt(hdbc);
        hWrite = s->Stmt(hdbc);
        if (fMade)
            return;
        Exec(hQuery, "create table mk (id number(8) primary key, v number(8))");
        for (int i = 1; i <= kRows; ++i)
            Exec(hQuery, "insert into mk values (" + std::to_string(i) + ", " + std::to_string(i * 10) + ")");
        Exec(hQuery, "begin commit; end;");
        fMade = true;
    }

    Scene scene{GetParam()};
    std::optional<Session> s;
    SQLHDBC hdbc = nullptr;
    SQLHSTMT hQuery = nullptr, hWrite = nullptr;
    bool fMade = false;
};

// Each fetched key moved up by 1000 (or copied there) while fetching in key order: every
// row once, in order, with its value as of the open; a fetch of single rows, of arrays of
// the driver's select size, and of row sets.
TEST_P(EngineCursorWrites, EachRowOnceAsOfTheOpen)
{
    struct Case {
        int cSelect;
        int cRowSet;
        const char* write;
    } cases[] = {
        {1, 1, "update mk set id = id + 1000, v = v + 1 where id = ?"},
        {10, 1, "update mk set id = id + 1000, v = v + 1 where id = ?"},
        {10, 4, "update mk set id = id + 1000, v = v + 1 where id = ?"},
        {1, 3, "update mk set id = id + 1000, v = v + 1 where id = ?"},
        {1, 1, "insert into mk select id + 1000, v + 1 from mk where id = ?"},
        {7, 1, "insert into mk select id + 1000, v + 1 from mk where id = ?"},
        {1, 1, "delete from mk where id = ? + 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.write) + ", SelectSize " + std::to_string(c.cSelect) + ", row sets of " +
                     std::to_string(c.cRowSet));
        Open(c.cSelect);
        ASSERT_FALSE(HasFatalFailure());
        const size_t n = static_cast<size_t>(c.cRowSet);
        std::vector<int32_t> ids(n), vs(n);
        std::vector<SQLINTEGER> cbIds(n), cbVs(n);
        SQLUINTEGER fetched = 1;
        if (c.cRowSet > 1) {
            ASSERT_EQ(SQLSetStmtAttr(hQuery, 27, reinterpret_cast<SQLPOINTER>(static_cast<intptr_t>(c.cRowSet)), 0),
                      SQL_SUCCESS);
            ASSERT_EQ(SQLSetStmtAttr(hQuery, 26, &fetched, -4), SQL_SUCCESS);
        }
        ASSERT_EQ(SQLExecDirect(hQuery, Sql("select id, v from mk order by id"), SQL_NTS), SQL_SUCCESS)
            << Show(hQuery);
        ASSERT_EQ(SQLBindCol(hQuery, 1, SQL_C_LONG, ids.data(), 4, cbIds.data()), SQL_SUCCESS);
        ASSERT_EQ(SQLBindCol(hQuery, 2, SQL_C_LONG, vs.data(), 4, cbVs.data()), SQL_SUCCESS);
        ASSERT_EQ(SQLPrepare(hWrite, Sql(c.write), SQL_NTS), SQL_SUCCESS) << Show(hWrite);
        int32_t key = 0;
        SQLINTEGER cbKey = 0;
        ASSERT_EQ(SQLBindParam(hWrite, 1, SQL_C_LONG, SQL_INTEGER, 8, 0, &key, &cbKey), SQL_SUCCESS);
        std::vector<int32_t> seenIds, seenVs;
        SQLRETURN rc = SQL_SUCCESS;
        SQLUINTEGER before = 0;   // the count the driver keeps runs from the open
        for (int f = 0; f < kMaxFetches; ++f) {
            rc = SQLFetch(hQuery);
            if (rc != SQL_SUCCESS && (rc != SQL_NO_DATA_FOUND || c.cRowSet == 1))
                break;
            // a row set's last rows come with the end
            const SQLUINTEGER inSet = c.cRowSet > 1 ? fetched - before : 1;
            before = fetched;
            for (SQLUINTEGER r = 0; r < inSet && r < n; ++r) {
                seenIds.push_back(ids[r]);
                seenVs.push_back(vs[r]);
                key = ids[r];
                ASSERT_EQ(SQLExecute(hWrite), SQL_SUCCESS) << Show(hWrite);
            }
            if (rc == SQL_NO_DATA_FOUND)
                break;
        }
        EXPECT_EQ(rc, SQL_NO_DATA_FOUND) << Show(hQuery);
        std::vector<int32_t> wantIds, wantVs;
        for (int i = 1; i <= kRows; ++i) {
            wantIds.push_back(i);
            wantVs.push_back(i * 10);
        }
        EXPECT_EQ(seenIds, wantIds);
        EXPECT_EQ(seenVs, wantVs);
        ASSERT_EQ(SQLFreeStmt(hQuery, SQL_CLOSE), SQL_SUCCESS);
        ASSERT_EQ(SQLTransact(nullptr, hdbc, SQL_ROLLBACK), SQL_SUCCESS) << Show(hdbc);
    }
}

// An error the cursor meets after its session wrote is given where the read met it, after
// the rows before it; a cursor opened again after the writes sees them.
TEST_P(EngineCursorWrites, ErrorsAndReopenAfterTheWrites)
{
    Open(1);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(SQLExecDirect(hQuery, Sql("select id, 100 / (id - 3) from mk order by id"), SQL_NTS), SQL_SUCCESS)
        << Show(hQuery);
    int32_t id = 0;
    double q = 0;
    SQLINTEGER cbId = 0, cbQ = 0;
    ASSERT_EQ(SQLBindCol(hQuery, 1, SQL_C_LONG, &id, 4, &cbId), SQL_SUCCESS);
    ASSERT_EQ(SQLBindCol(hQuery, 2, SQL_C_DOUBLE, &q, 8, &cbQ), SQL_SUCCESS);
    ASSERT_EQ(SQLFetch(hQuery), SQL_SUCCESS) << Show(hQuery);
    EXPECT_EQ(id, 1);
    Exec(hWrite, "update mk set v = 0");
    ASSERT_EQ(SQLFetch(hQuery), SQL_SUCCESS) << Show(hQuery);
    EXPECT_EQ(id, 2);
    EXPECT_EQ(SQLFetch(hQuery), SQL_ERROR);
    EXPECT_EQ(RowOf(hQuery).native, -1476) << Show(hQuery);
    ASSERT_EQ(SQLFreeStmt(hQuery, SQL_CLOSE), SQL_SUCCESS);
    ASSERT_EQ(SQLExecDirect(hQuery, Sql("select sum(v) from mk"), SQL_NTS), SQL_SUCCESS) << Show(hQuery);
    ASSERT_EQ(SQLBindCol(hQuery, 1, SQL_C_LONG, &id, 4, &cbId), SQL_SUCCESS);
    ASSERT_EQ(SQLFetch(hQuery), SQL_SUCCESS) << Show(hQuery);
    EXPECT_EQ(id, 0);
    ASSERT_EQ(SQLFreeStmt(hQuery, SQL_CLOSE), SQL_SUCCESS);
    ASSERT_EQ(SQLTransact(nullptr, hdbc, SQL_ROLLBACK), SQL_SUCCESS) << Show(hdbc);
}

ENGINE_OVER_BUILDS(EngineCursorWrites);

}  // namespace
