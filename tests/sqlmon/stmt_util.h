// What the white-box statement tests share: a statement's columns described as an
// execution describes them, and variables attached as the first fetch attaches them.
#pragma once

#include <gtest/gtest.h>

#include "smon.h"

namespace smontest {

// Describes the statement's first cols columns and leaves it at its first column.
inline void DescribeColumns(SMONDAT* ctx, SMONHANDLE* conn, SMONSTMT* stmt, SQLHSTMT hstmt, int cols)
{
    stmt->pColCur = stmt->pColHead;
    for (int i = 0; i < cols; ++i) {
        ASSERT_EQ(SmonDescribeBindCol(ctx, conn, stmt, hstmt), SMON_SUCCESS) << i;
        stmt->pColCur = stmt->pColCur->pNext;
    }
    stmt->cResultCols = stmt->cUnboundCols = cols;
    stmt->pColCur = stmt->pColHead;
}

// Attaches a variable to the statement's current column through _SqxOBind and adapts
// the column's binding; _SqxOBind's result.
inline int16_t AttachColumn(SMONREQHEAD head, SMONDAT* ctx, SMONSTMT* stmt, int16_t h, int32_t L, void* host)
{
    SMONBIND* c = stmt->pColCur;
    const int16_t rc = _SqxOBind(head, h, 1, 1, L, 0, host);
    if (rc == SMON_SUCCESS) {
        EXPECT_EQ(SmonBindColumn(ctx, stmt, c, h, L, host), SMON_SUCCESS);
    }
    return rc;
}

}  // namespace smontest
