// The library's side of the fetch benchmarks: the query into four bound columns, one
// SQLFetch per row.
#pragma once

#include "bench_util.h"
#include "dbgate/sqlcli.h"

namespace bench {

// Each iteration runs kQuery into bound columns (integer, text, double, text) and
// fetches to the end. A pass that ends otherwise than at the end of the data after
// kRows rows is reported as failed with pszShort; the last pass's row count.
inline long BoundFetch(benchmark::State& state, SQLHSTMT hstmt, const char* pszShort)
{
    int32_t id = 0;
    char name[31];
    double amount = 0;
    char created[20];
    SQLINTEGER cbId = 0, cbName = 0, cbAmount = 0, cbCreated = 0;
    long rows = 0;
    SQLRETURN rc = SQL_SUCCESS;
    for (auto _ : state) {
        rows = 0;
        if (SQLExecDirect(hstmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(kQuery)), SQL_NTS) != SQL_SUCCESS) {
            state.SkipWithError("the query failed");
            break;
        }
        SQLBindCol(hstmt, 1, SQL_C_LONG, &id, 4, &cbId);
        SQLBindCol(hstmt, 2, SQL_C_CHAR, name, sizeof name, &cbName);
        SQLBindCol(hstmt, 3, SQL_C_DOUBLE, &amount, 8, &cbAmount);
        SQLBindCol(hstmt, 4, SQL_C_CHAR, created, sizeof created, &cbCreated);
        while ((rc = SQLFetch(hstmt)) == SQL_SUCCESS) {
            benchmark::DoNotOptimize(id);
            ++rows;
        }
        SQLFreeStmt(hstmt, SQL_CLOSE);
    }
    if (rc != SQL_NO_DATA_FOUND || rows != kRows) state.SkipWithError(pszShort);
    return rows;
}

}  // namespace bench
