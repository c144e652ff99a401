// Test helpers: a private configuration and data folder per test, descriptors with
// owned buffers, and short forms of the statement calls.
#pragma once

#include "orart.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/env.h"
#include "support/files.h"

namespace orart_test {

inline std::string Msg(const sqlca& ca)
{
    return std::string(ca.sqlerrm.sqlerrmc, ca.sqlerrm.sqlerrml);
}

// The whole text of the last error of the context on the calling thread.
inline std::string FullMsg(sql_context ctx = nullptr)
{
    char buf[1024];
    size_t cb = sizeof buf, cbMsg = 0;
    orart_sqlglmt(ctx, buf, &cb, &cbMsg);
    return std::string(buf, cbMsg);
}

// A descriptor whose buffers the test owns.
struct Desc {
    SQLDA* da = nullptr;
    std::vector<std::vector<char>> bufs;
    std::vector<std::vector<int16_t>> inds;
    explicit Desc(int n = 32)
    {
        da = orart_sqlaldt(nullptr, n, 128, 8);
        bufs.resize(n);
        inds.resize(n);
        da->F = 0;
    }
    ~Desc() { orart_sqlclut(nullptr, da); }
    Desc(const Desc&) = delete;
    Desc& operator=(const Desc&) = delete;
    // Item i: type t, element length L, `rows` elements, with an indicator array.
    void Set(int i, int16_t t, int32_t L, int rows = 1, bool withInd = true)
    {
        bufs[i].assign(static_cast<size_t>(L) * rows + 1, 0);
        inds[i].assign(rows, 0);
        da->V[i] = bufs[i].data();
        da->L[i] = L;
        da->T[i] = t;
        da->I[i] = withInd ? inds[i].data() : nullptr;
        if (da->F < i + 1)
            da->F = i + 1;
    }
    char* At(int i, int row = 0) { return bufs[i].data() + static_cast<size_t>(da->L[i]) * row; }
    std::string Str(int i, int row = 0, int n = -1)
    {
        return std::string(At(i, row), n < 0 ? static_cast<size_t>(da->L[i]) : static_cast<size_t>(n));
    }
    std::string Varchar(int i, int row = 0)
    {
        uint16_t n;
        memcpy(&n, At(i, row), 2);
        return std::string(At(i, row) + 2, n);
    }
    template <typename T>
    T Num(int i, int row = 0)
    {
        T v;
        memcpy(&v, At(i, row), sizeof v);
        return v;
    }
    void Text(int i, const std::string& s, int16_t t = ORART_VARCHAR2)
    {
        Set(i, t, static_cast<int32_t>(s.size()));
        if (!s.empty())
            memcpy(bufs[i].data(), s.data(), s.size());
    }
    void Int(int i, int32_t v)
    {
        Set(i, ORART_INTEGER, 4);
        memcpy(bufs[i].data(), &v, 4);
    }
    void Null(int i)
    {
        Set(i, ORART_CHAR, 0);
        inds[i][0] = -1;
    }
};

// A fresh folder, its configuration and a default database with the account SCOTT/TIGER.
class OraTest : public ::testing::Test {
protected:
    TempDir tmp_{"orart"};
    ScopedEnv config_{"DBGATE_CONFIG_DIR", (tmp_ / "conf").c_str()};
    ScopedEnv data_{"XDG_DATA_HOME", (tmp_ / "data").c_str()};
    std::string dir;
    sqlca ca{};

    void SetUp() override
    {
        dir = tmp_.path();
        ASSERT_FALSE(dir.empty());
        std::filesystem::create_directories(dir + "/conf");
        char msg[256];
        ASSERT_EQ(orart_create_database(nullptr, "scott", "tiger", 0, msg, sizeof msg), 0) << msg;
    }

    void Connect(sql_context ctx = nullptr, const char* at = nullptr, const char* user = "SCOTT",
                 const char* pw = "TIGER", const char* usingText = nullptr)
    {
        orart_connect(ctx, &ca, user, pw, at, usingText);
        ASSERT_EQ(ca.sqlcode, 0) << Msg(ca);
    }
    void Release(sql_context ctx = nullptr, const char* at = nullptr)
    {
        orart_commit(ctx, &ca, at, 1);
        EXPECT_EQ(ca.sqlcode, 0) << Msg(ca);
    }
    int Exec(const char* sql, sql_context ctx = nullptr, const char* at = nullptr)
    {
        orart_execute_immediate(ctx, &ca, at, sql);
        return ca.sqlcode;
    }
    void Ok(const char* sql, sql_context ctx = nullptr, const char* at = nullptr)
    {
        ASSERT_EQ(Exec(sql, ctx, at), 0) << sql << ": " << Msg(ca);
    }
    // Prepares, opens and describes a query in slot 0; the select descriptor gets
    // VARCHAR (type 9) buffers of 200 bytes per column.
    int Query(Desc& sel, const char* sql, SQLDA* bind = nullptr, sql_context ctx = nullptr,
              const char* at = nullptr, int slot = 0)
    {
        orart_prepare(ctx, &ca, at, slot, sql);
        if (ca.sqlcode)
            return ca.sqlcode;
        orart_open(ctx, &ca, at, slot, bind);
        if (ca.sqlcode)
            return ca.sqlcode;
        sel.da->N = 32;
        orart_describe_select(ctx, &ca, at, slot, sel.da);
        if (ca.sqlcode)
            return ca.sqlcode;
        sel.da->N = sel.da->F;
        for (int i = 0; i < sel.da->F; ++i)
            sel.Set(i, ORART_VARCHAR, 202);
        return 0;
    }
    // All rows of an open query in slot 0 as text, "|" between columns, NULL as "~".
    std::vector<std::string> Rows(Desc& sel, sql_context ctx = nullptr, const char* at = nullptr, int slot = 0)
    {
        std::vector<std::string> out;
        for (;;) {
            orart_fetch(ctx, &ca, at, slot, 1, sel.da);
            if (ca.sqlcode != 0)
                break;
            std::string r;
            for (int i = 0; i < sel.da->N; ++i) {
                if (i)
                    r += "|";
                r += sel.inds[i][0] == -1 ? "~" : sel.Varchar(i);
            }
            out.push_back(r);
        }
        EXPECT_EQ(ca.sqlcode, 1403) << Msg(ca);
        return out;
    }
    std::vector<std::string> Select(const char* sql, sql_context ctx = nullptr, const char* at = nullptr)
    {
        Desc sel;
        int rc = Query(sel, sql, nullptr, ctx, at);
        EXPECT_EQ(rc, 0) << sql << ": " << Msg(ca);
        if (rc)
            return {};
        return Rows(sel, ctx, at);
    }
    std::string One(const char* sql, sql_context ctx = nullptr, const char* at = nullptr)
    {
        auto r = Select(sql, ctx, at);
        return r.size() == 1 ? r[0] : "<" + std::to_string(r.size()) + " rows>";
    }
    // The committed content of the default database as SQLite itself reads it, past the
    // run time's guard: the first column of every row, one line each.
    std::string Stored(const char* sql) const
    {
        sqlite3* db = nullptr;
        std::string all;
        std::string path = dir + "/data/dbgate/orart.db";
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* p = nullptr;
            if (sqlite3_prepare_v2(db, sql, -1, &p, nullptr) != SQLITE_OK)
                all = std::string("<") + sqlite3_errmsg(db) + ">";
            while (p && sqlite3_step(p) == SQLITE_ROW) {
                const unsigned char* v = sqlite3_column_text(p, 0);
                all += (v ? reinterpret_cast<const char*>(v) : "~") + std::string("\n");
            }
            sqlite3_finalize(p);
        }
        sqlite3_close(db);
        return all;
    }
};

// SCOTT's session and ADAMS's account, the session's dates as text with their time;
// the tables of both owners made on demand: SCOTT's DEPT and EMP with keys and the
// view EMPV, ADAMS's tables (a second session at "A"), one granted to PUBLIC and one
// to SCOTT.
class TwoOwners : public OraTest {
protected:
    void SetUp() override
    {
        OraTest::SetUp();
        char msg[256];
        ASSERT_EQ(orart_add_account(nullptr, "ADAMS", "WOOD", 0, msg, sizeof msg), 0) << msg;
        Connect();
        Ok("alter session set nls_date_format='yyyy-mm-dd hh24:mi:ss'");
    }
    void TearDown() override
    {
        orart_rollback(nullptr, &ca, nullptr, 1);
        orart_rollback(nullptr, &ca, "A", 1);
        OraTest::TearDown();
    }
    void SeedScott()
    {
        Ok("create table DEPT (DEPTNO NUMBER(2) PRIMARY KEY, DNAME VARCHAR2(14), LOC VARCHAR2(13))");
        Ok("create table EMP (EMPNO NUMBER(4) NOT NULL, ENAME VARCHAR2(10), HIREDATE DATE, SAL NUMBER(7,2), "
           "DEPTNO NUMBER(2) REFERENCES DEPT(DEPTNO), CODE CHAR(3), PRIMARY KEY (EMPNO, CODE), UNIQUE (EMPNO))");
        Ok("create view EMPV as select empno, ename from emp");
    }
    void SeedAdams()
    {
        Connect(nullptr, "A", "ADAMS", "WOOD");
        Ok("create table BONUS (ENAME VARCHAR2(10), AMOUNT FLOAT)", nullptr, "A");
        Ok("grant select on bonus to public", nullptr, "A");
        Ok("create table PRIV2 (X NUMBER)", nullptr, "A");
        Ok("grant select, insert on priv2 to scott", nullptr, "A");
        Ok("create table HIDDEN (Y INTEGER)", nullptr, "A");
    }
};

}  // namespace orart_test
