// A connected-looking connection with its connection-info record and SQLDAs, and
// statements on it, for the tests of binding, descriptors and error translation.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "clilog.h"
#include "clidiag.h"
#include "dbc_record.h"
#include "obind.h"
#include "oracli.h"
#include "orart.h"
#include "orasqlda.h"
#include "seams.h"

namespace desc {

inline std::string State(const void* handle) { return static_cast<const CLISqlCa*>(handle)->sqlerr; }
inline std::string Message(const void* handle) { return static_cast<const CLISqlCa*>(handle)->sqlerrm; }

// Described length of a NUMBER item as DESCRIBE leaves it.
constexpr int32_t NumberLen(int prec, int scale) { return (prec << 8) | (scale & 0xFF); }
constexpr int16_t Nullable(int16_t t) { return static_cast<int16_t>(t | 0x8000); }

// One select-list item as DESCRIBE leaves it in the select SQLDA.
struct Item {
    const char* vcName;
    int16_t T;
    int32_t L;
};

class DescTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        seam::Reset();
        dbcrec::Open(&dbc, &info, 256, 100);
        ASSERT_NE(info.bdp, nullptr);
        ASSERT_NE(info.sdp, nullptr);
    }
    void TearDown() override
    {
        for (int16_t i = 0; i < dbc.cStmt; ++i)
            if (dbc.pStmtLst[i] != nullptr) {
                EXPECT_EQ(ORAFreeStmt(dbc.pStmtLst[i], SQL_DROP), 0);
            }
        dbcrec::Close(&dbc, &info);
        seam::Reset();
    }

    // A statement of the given kind (2 query, 1 other, 5 PL/SQL block), prepared.
    CLIStmtRec* NewStmt(int32_t kind = 2)
    {
        SQLHSTMT h = nullptr;
        EXPECT_EQ(ORAAllocStmt(&dbc, &h), 0);
        CLIStmtRec* p = StmtRec(static_cast<CLIStmt*>(h));
        p->state = CLI_STMT_PREPARED;
        p->kind = kind;
        return p;
    }

    // Puts the items into sdp as DESCRIBE would.
    void Fill(std::initializer_list<Item> items)
    {
        SQLDA* sdp = info.sdp;
        int16_t i = 0;
        for (const Item& it : items) {
            sdp->T[i] = it.T;
            sdp->L[i] = it.L;
            const size_t n = std::min<size_t>(std::strlen(it.vcName), static_cast<size_t>(sdp->M[i]));
            std::memcpy(sdp->S[i], it.vcName, n);
            sdp->C[i] = static_cast<int16_t>(n);
            ++i;
        }
        sdp->F = i;
        sdp->N = i;
    }

    // The engine's steps after DESCRIBE: sets, row-buffer elements, rows per fetch,
    // row buffer. The result of ORASetRowDesc.
    int Describe(CLIStmtRec* p, std::initializer_list<Item> items)
    {
        Fill(items);
        const auto n = static_cast<int16_t>(info.sdp->F);
        if (p->kind == 2) {
            EXPECT_EQ(ORASetDescSiz(n, &p->impRow, p), 0);
            EXPECT_EQ(ORASetDescSiz(n, &p->appRow, p), 0);
        }
        EXPECT_EQ(ORASetLocalDescSiz(p, info.sdp), 0);
        ORASetDimSiz(info.sdp, &info, ORAStmtOf(p));
        return ORASetRowDesc(p, info.sdp);
    }

    seam::EngineCalls engine_;
    CLIDbc dbc;
    DbcInfo info;
};

}  // namespace desc
