// The fixture both transaction-name provider tests start from: the transaction
// manager's stand-in cleared, the trace on and captured, any transaction left
// open rolled back.
#pragma once

#include <gtest/gtest.h>

#include "clilog.h"
#include "xa_util.h"
#include "xatm.h"

namespace xa {

class ProviderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        xatm_reset();
        tsup::Clear(tsup::Log::kTrace);
        fTraceOn = true;
    }
    void TearDown() override
    {
        fTraceOn = false;
        if (xatm_current() != 0) xatm_rollback();
        xatm_reset();
    }
};

}  // namespace xa
