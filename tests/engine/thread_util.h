// The frame of the engine's thread tests: every worker on a connection of its own of
// one environment, all started together.
#pragma once

#include <latch>
#include <thread>
#include <vector>

#include "engine_util.h"

namespace eng {

// Creates a table through a connection of s with vcCreate, then runs
// fnWork(hdbc, th, &start, &(*pOut)[th]) for every outcome on a thread and a new
// connection handle of its own; the latch lets them go together. Afterwards each
// handle is disconnected when still connected, and freed. A fatal failure here shows
// in HasFatalFailure().
template <class Outcome>
void RunOnConnections(Session& s, const char* vcCreate, std::vector<Outcome>* pOut,
                      void (*fnWork)(SQLHDBC, int, std::latch*, Outcome*))
{
    {
        SQLHDBC h;
        ASSERT_EQ(s.Connect("ORADB", &h), SQL_SUCCESS) << Show(h);
        Exec(s.Stmt(h), vcCreate);
        ASSERT_EQ(SQLDisconnect(h), SQL_SUCCESS);
    }
    const int cThreads = static_cast<int>(pOut->size());
    std::vector<SQLHDBC> dbcs(cThreads);
    for (SQLHDBC& h : dbcs) ASSERT_EQ(SQLAllocConnect(s.henv, &h), SQL_SUCCESS);
    std::latch start(cThreads);
    {
        std::vector<std::jthread> threads;
        for (int th = 0; th < cThreads; ++th) threads.emplace_back(fnWork, dbcs[th], th, &start, &(*pOut)[th]);
    }
    for (SQLHDBC h : dbcs) {
        if (static_cast<CLIDbc*>(h)->state != 2) SQLDisconnect(h);
        EXPECT_EQ(SQLFreeConnect(h), SQL_SUCCESS);
    }
}

}  // namespace eng
