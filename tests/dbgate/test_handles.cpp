// Environment and connection handles: lifecycle, numbering, growth and threads.
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

#include "cli_internal.h"
#include "support/diag.h"
#include "support/env.h"

namespace {

// Checks how environment and connection handles are created, numbered, refused and released, by
// calling the exports and then reading the records behind the handles. The fixture opens one
// environment per test and remembers the connections made through Alloc, because SQLFreeEnv
// refuses while a connection remains. A test that edits the child list or a connection's state
// must put it back before TearDown runs. The tests with two environments or several threads manage
// their own handles.
class Handles : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(SQLAllocEnv(&henv_), SQL_SUCCESS); }
    void TearDown() override
    {
        // Results are not checked in this loop, but a connection that could not be freed makes the
        // SQLFreeEnv below fail.
        for (SQLHDBC h : dbcs_)
            if (h != nullptr) SQLFreeConnect(h);
        EXPECT_EQ(SQLFreeEnv(henv_), SQL_SUCCESS);
    }
    SQLHDBC Alloc()
    {
        SQLHDBC h = nullptr;
        EXPECT_EQ(SQLAllocConnect(henv_, &h), SQL_SUCCESS);
        dbcs_.push_back(h);
        return h;
    }
    void Free(SQLHDBC h)
    {
        EXPECT_EQ(SQLFreeConnect(h), SQL_SUCCESS);
        // Clears the entry so TearDown does not free the handle again, even if a later connection
        // is given the same address.
        for (auto& d : dbcs_)
            if (d == h) d = nullptr;
    }
    SQLPENV env() { return static_cast<SQLPENV>(henv_); }

    ScopedEnv lang_{"LC_ALL", "en_US.UTF-8"};
    SQLHENV henv_ = nullptr;
    std::vector<SQLHDBC> dbcs_;
};

TEST_F(Handles, NewConnectionIsUnconnectedWithoutSlot)
{
    auto* dbc = static_cast<CLIDbc*>(Alloc());
    EXPECT_EQ(dbc->state, 2);
    EXPECT_EQ(dbc->dbmsid, -1);
    EXPECT_EQ(dbc->id, 0);
    EXPECT_EQ(dbc->parent, env());
    EXPECT_EQ(dbc->pCliFunc, nullptr);
    EXPECT_NE(dbc->pLock, nullptr);
    EXPECT_EQ(env()->cChld, 4);
}

TEST_F(Handles, NumbersGrowByFourAndFreedNumbersAreReused)
{
    std::vector<CLIDbc*> d;
    // Numbers 0 to 3 fill the first four entries; the fifth connection needs number 4, so the list
    // grows from 4 to 8. After number 1 is freed it is the lowest gap and is given out first, then
    // 5, which still fits in 8.
    for (int i = 0; i < 5; ++i) d.push_back(static_cast<CLIDbc*>(Alloc()));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(d[i]->id, i);
    EXPECT_EQ(env()->cChld, 8);
    Free(d[1]);
    EXPECT_EQ(static_cast<CLIDbc*>(Alloc())->id, 1);
    EXPECT_EQ(static_cast<CLIDbc*>(Alloc())->id, 5);
    EXPECT_EQ(env()->cChld, 8);
}

TEST_F(Handles, ListGrowthStopsAt32767)
{
    // Fill a list of 32764 entries with stand-ins; the next number is 32764 and the
    // list jumps to 32767, never 32768.
    SQLPENV e = env();
    // No connection exists yet, so no live entry is lost. The replacement comes from calloc,
    // matching the free used on the old list.
    std::free(e->pChldLst);
    e->cChld = 32764;
    e->pChldLst = static_cast<CLIDbc**>(std::calloc(32764, sizeof(CLIDbc*)));
    // Its address alone marks an entry as taken, so one record can fill the whole list.
    static CLIDbc stand_in;
    for (int i = 0; i < 32764; ++i) e->pChldLst[i] = &stand_in;
    {
        // GetConnId is called directly here, so the test takes the global lock itself, and the
        // block releases it before SQLAllocConnect is called.
        pf::Lock lock(cli::GlobalLock());
        EXPECT_EQ(cli::GetConnId(e), 32764);
    }
    // Growing by four would give 32768, one more than a signed 16-bit number can hold. Only
    // entries 32764 to 32766 are added, and filling them leaves no free number.
    EXPECT_EQ(e->cChld, 32767);
    for (int i = 32764; i < 32767; ++i) e->pChldLst[i] = &stand_in;

    // Starts as a non-null value so the check below proves that a failed allocation clears the
    // output.
    SQLHDBC h = reinterpret_cast<SQLHDBC>(0x1);
    EXPECT_EQ(SQLAllocConnect(henv_, &h), SQL_ERROR);
    EXPECT_EQ(h, nullptr);
    DiagRow r = ReadDiag(henv_, nullptr, nullptr);
    EXPECT_EQ(r.state, "HY001");
    EXPECT_EQ(r.message, "Failed to allocate memory.");
    for (int i = 0; i < 32767; ++i) e->pChldLst[i] = nullptr;
}

TEST_F(Handles, ArgumentAndStateErrors)
{
    EXPECT_EQ(SQLAllocEnv(nullptr), SQL_ERROR);
    SQLHDBC h = nullptr;
    EXPECT_EQ(SQLAllocConnect(nullptr, &h), SQL_INVALID_HANDLE);
    EXPECT_EQ(SQLFreeConnect(nullptr), SQL_INVALID_HANDLE);
    EXPECT_EQ(SQLFreeEnv(nullptr), SQL_INVALID_HANDLE);

    EXPECT_EQ(SQLAllocConnect(henv_, nullptr), SQL_ERROR);
    EXPECT_EQ(ReadDiag(henv_, nullptr, nullptr).state, "HY009");

    auto* dbc = static_cast<CLIDbc*>(Alloc());
    EXPECT_EQ(SQLFreeEnv(henv_), SQL_ERROR);
    DiagRow r = ReadDiag(henv_, nullptr, nullptr);
    EXPECT_EQ(r.state, "HY010");
    EXPECT_EQ(r.message, "Execute after freeing up all related handles.");

    dbc->state = CLI_DBC_CONNECTED;  // as a driver's Connect leaves it
    EXPECT_EQ(SQLFreeConnect(dbc), SQL_ERROR);
    r = ReadDiag(nullptr, dbc, nullptr);
    EXPECT_EQ(r.state, "HY010");
    EXPECT_EQ(r.message, "Execute after calling SQLDisconnect().");
    EXPECT_EQ(env()->pChldLst[0], dbc);  // still usable
    // Without this, TearDown could not free the connection, and SQLFreeEnv would then fail as
    // well.
    dbc->state = CLI_DBC_UNCONNECTED;
}

TEST_F(Handles, FreeingConnectionKeepsServerTextFromLeaking)
{
    SQLHDBC h = Alloc();
    char server[] = "t:host:sid";
    EXPECT_EQ(SQLSetConnectOption(h, 201, server), SQL_SUCCESS);
    EXPECT_STREQ(static_cast<CLIDbc*>(h)->vcServer, "t:host:sid");
    Free(h);  // the sanitizer build reports a leak if the text stays behind
}

TEST(HandlesTwoEnvironments, NumbersAndLocksAreKeptApart)
{
    SQLHENV e1 = nullptr, e2 = nullptr;
    ASSERT_EQ(SQLAllocEnv(&e1), SQL_SUCCESS);
    ASSERT_EQ(SQLAllocEnv(&e2), SQL_SUCCESS);
    SQLHDBC a = nullptr, b = nullptr;
    ASSERT_EQ(SQLAllocConnect(e1, &a), SQL_SUCCESS);
    ASSERT_EQ(SQLAllocConnect(e2, &b), SQL_SUCCESS);
    // Both connections are number 0 in their own environment, so the number alone cannot pick the
    // lock.
    EXPECT_EQ(static_cast<CLIDbc*>(a)->id, 0);
    EXPECT_EQ(static_cast<CLIDbc*>(b)->id, 0);
    EXPECT_NE(static_cast<CLIDbc*>(a)->pLock, static_cast<CLIDbc*>(b)->pLock);
    // Freeing one environment's connection leaves the other's lock in place.
    EXPECT_EQ(SQLFreeConnect(a), SQL_SUCCESS);
    EXPECT_NE(static_cast<CLIDbc*>(b)->pLock, nullptr);
    EXPECT_EQ(SQLFreeEnv(e1), SQL_SUCCESS);
    EXPECT_EQ(SQLFreeConnect(b), SQL_SUCCESS);
    EXPECT_EQ(SQLFreeEnv(e2), SQL_SUCCESS);
}

TEST(HandlesThreads, ConcurrentAllocateAndFree)
{
    SQLHENV henv = nullptr;
    ASSERT_EQ(SQLAllocEnv(&henv), SQL_SUCCESS);
    constexpr int kThreads = 8, kRounds = 200;
    std::vector<std::thread> threads;
    // One counter per thread, read only after the joins, so counting needs no lock.
    std::vector<int> failures(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i) {
                SQLHDBC h[3] = {};
                for (auto& x : h)
                    if (SQLAllocConnect(henv, &x) != SQL_SUCCESS) ++failures[t];
                for (auto& x : h) {
                    // Exercise the connection's own lock the way forwarders do.
                    pf::Lock lock(cli::ConnLock(static_cast<CLIDbc*>(x)));
                }
                for (auto& x : h)
                    if (SQLFreeConnect(x) != SQL_SUCCESS) ++failures[t];
            }
        });
    }
    for (auto& th : threads) th.join();
    for (int f : failures) EXPECT_EQ(f, 0);
    SQLPENV env = static_cast<SQLPENV>(henv);
    // At most 8 * 3 = 24 connections live at once, so the limit is 28. Without reuse of freed
    // numbers, the 8 * 200 * 3 = 4800 allocations would push the list far past it.
    EXPECT_LE(env->cChld, kThreads * 3 + 4);
    EXPECT_EQ(SQLFreeEnv(henv), SQL_SUCCESS);
}

}  // namespace
