// A private run-time database with a seeded schema for the catalogue tests: SCOTT's
// tables with NUMBER, DATE, CHAR and VARCHAR2 columns, primary and unique keys and a
// view; ADAMS's tables, one granted to PUBLIC and one to SCOTT; and a statement on a
// connected-looking connection whose catalogue results are read through ORAGetData.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "clilog.h"
#include "clidiag.h"
#include "dbc_record.h"
#include "ocatalog.h"
#include "ogetdata.h"
#include "oralink.h"
#include "orart.h"
#include "orart_test_util.h"
#include "orasqlda.h"
#include "support/env.h"

namespace catfix {

inline std::string State(const void* h) { return static_cast<const CLISqlCa*>(h)->sqlerr; }
inline std::string Message(const void* h) { return static_cast<const CLISqlCa*>(h)->sqlerrm; }

// Column iCol (from 1) of the current row read with ORAGetData as text; "~" for NULL.
inline std::string GetText(CLIStmtRec* p, int16_t iCol, SQLINTEGER cbBuf = 300, SQLRETURN* pRc = nullptr)
{
    std::vector<char> buf(static_cast<size_t>(cbBuf) + 1, '\x7f');
    SQLINTEGER cb = -99;
    if (iCol >= 1 && iCol <= p->appRow.cDescMax) p->appRow.pDescItem[iCol - 1].cbColName = 1;
    const SQLRETURN rc = ORAGetData(p, iCol, SQL_C_CHAR, buf.data(), cbBuf, &cb);
    if (pRc != nullptr) *pRc = rc;
    if (rc == SQL_ERROR) return "<error " + State(p) + ">";
    return cb == SQL_NULL_DATA ? "~" : std::string(buf.data());
}

// A numeric result column read as a 32-bit number; "~" for NULL.
inline std::string GetLong(CLIStmtRec* p, int16_t iCol)
{
    int32_t l = -7;
    SQLINTEGER cb = -99;
    if (iCol >= 1 && iCol <= p->appRow.cDescMax) p->appRow.pDescItem[iCol - 1].cbColName = 1;
    const SQLRETURN rc = ORAGetData(p, iCol, SQL_C_LONG, &l, 4, &cb);
    if (rc != SQL_SUCCESS) return "<" + std::to_string(rc) + " " + State(p) + ">";
    return cb == SQL_NULL_DATA ? "~" : std::to_string(l);
}

// The current row of a column-catalogue result, numbers as numbers, "|" between.
inline std::string ColumnRow(CLIStmtRec* p)
{
    static const bool kNumber[17] = {false, false, false, false, true,  false, true, true, true,
                                     true,  true,  false, false, true,  true,  true, false};
    std::string r;
    for (int16_t i = 1; i <= 17; ++i) r += (i > 1 ? "|" : "") + (kNumber[i - 1] ? GetLong(p, i) : GetText(p, i));
    return r;
}

// The current row of a table-catalogue result.
inline std::string TableRow(CLIStmtRec* p)
{
    std::string r;
    for (int16_t i = 1; i <= 5; ++i) r += (i > 1 ? "|" : "") + GetText(p, i);
    return r;
}

class SeededSchema : public orart_test::TwoOwners {
protected:
    void SetUp() override
    {
        TwoOwners::SetUp();
        Seed();
    }
    void Seed()
    {
        SeedScott();
        Ok("create table ACCOUNT (ACCT VARCHAR2(30) PRIMARY KEY, BALANCE NUMBER(10,2), OPENED DATE, "
           "NOTE LONG, TAG RAW(16), RATE FLOAT, SHORT_RATE FLOAT(63), N NUMBER, I INTEGER)");
        Ok("create table CODES (CODE VARCHAR2(8), LANG VARCHAR2(2), NAME VARCHAR2(20), PRIMARY KEY (CODE, LANG), "
           "UNIQUE (CODE))");
        SeedAdams();
    }
};

// A connection record, its SQLDAs and one statement, as the engine leaves them after
// connect, for running catalogue statements straight through the run time.
class CatalogRun : public SeededSchema {
protected:
    void SetUp() override
    {
        SeededSchema::SetUp();
        if (HasFatalFailure()) return;
        dbcrec::Open(&dbc, &info, 32, 4);
        dbc.dbmsid = -1;
        std::strcpy(dbc.usrname, "SCOTT");
        SQLHSTMT h = nullptr;
        ASSERT_EQ(ORAAllocStmt(&dbc, &h), 0);
        p = StmtRec(static_cast<CLIStmt*>(h));
    }
    void TearDown() override
    {
        orart_close(nullptr, &ca, nullptr, kSlot);
        if (p != nullptr) ORAFreeStmtForTest();
        dbcrec::Close(&dbc, &info);
        SeededSchema::TearDown();
    }
    // Frees the statement without SQL (its cursor was closed above).
    void ORAFreeStmtForTest()
    {
        p->curstate = CLI_CUR_CLOSED;
        EXPECT_EQ(ORAFreeStmt(p, SQL_DROP), 0);
        p = nullptr;
    }

    // Builds the lists of a call as ORAColumns / ORATables do.
    ORACatLists Lists(const char* vcSchema, const char* vcTable, const char* vcThird, const char* vcDefault = nullptr)
    {
        ORACatLists l;
        auto P = [](const char* s) { return reinterpret_cast<const SQLCHAR*>(s); };
        EXPECT_EQ(ORACatMakeLists(p, SQL_NTS, P(vcSchema), SQL_NTS, P(vcTable), SQL_NTS, P(vcThird), SQL_NTS,
                                  vcDefault, &l),
                  0)
            << Message(p);
        return l;
    }

    // Prepares, opens and describes a catalogue statement of kind 3 or 4 in the
    // statement's slot and makes its row buffer and result columns ready, as the engine
    // does after ORAColumns / ORATables prepared it.
    int Open(const char* sql, int kind)
    {
        orart_close(nullptr, &ca, nullptr, kSlot);
        orart_prepare(nullptr, &ca, nullptr, kSlot, sql);
        if (ca.sqlcode != 0) return ca.sqlcode;
        orart_open(nullptr, &ca, nullptr, kSlot, nullptr);
        if (ca.sqlcode != 0) return ca.sqlcode;
        info.sdp->N = info.cPrmMax;
        orart_describe_select(nullptr, &ca, nullptr, kSlot, info.sdp);
        if (ca.sqlcode != 0) return ca.sqlcode;
        info.sdp->N = info.sdp->F;
        const int16_t cRes = kind == 4 ? ORA_COLS_RESULT : ORA_TABLES_RESULT;
        EXPECT_EQ(ORASetDescSiz(cRes, &p->appRow, p), 0);
        EXPECT_EQ(ORASetDescSiz(cRes, &p->impRow, p), 0);
        EXPECT_EQ(kind == 4 ? ORAColsDescribe(p) : ORATablesDescribe(p), 0);
        p->kind = kind;
        EXPECT_EQ(ORASetLocalDescSiz(p, info.sdp), 0);
        ORASetDimSiz(info.sdp, &info, ORAStmtOf(p));
        if (kind == 4) ORAStmtOf(p)->vRow.cSelDim = 1;
        EXPECT_EQ(ORASetRowDesc(p, info.sdp), 0) << Message(p);
        ORowBuf& v = ORAStmtOf(p)->vRow;
        p->state = CLI_STMT_EXECUTED;
        p->curstate = CLI_CUR_OPEN;
        v.iFetPos = -1;
        v.cSelData = 0;
        v.iSelPos = 0;
        ORAStmtOf(p)->iCurId = kSlot;  // the cursor the engine's fetch reads
        return 0;
    }

    // The next row through the engine's fetch; false at the end.
    bool Next()
    {
        const SQLRETURN rc = ORAFetch(p);
        EXPECT_NE(rc, SQL_ERROR) << Message(p);
        return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
    }

    std::string Get(int16_t iCol, SQLINTEGER cbBuf = 300, SQLRETURN* pRc = nullptr)
    {
        return GetText(p, iCol, cbBuf, pRc);
    }
    // Every column of every remaining row, "|" between columns.
    std::vector<std::string> All(int16_t cCol)
    {
        std::vector<std::string> rows;
        while (Next()) {
            std::string r;
            for (int16_t i = 1; i <= cCol; ++i) r += (i > 1 ? "|" : "") + Get(i);
            rows.push_back(r);
        }
        return rows;
    }

    static constexpr int kSlot = 0;
    CLIDbc dbc;
    DbcInfo info;
    CLIStmtRec* p = nullptr;
    ScopedEnv lang_{"LC_ALL", "C"};
};

}  // namespace catfix
