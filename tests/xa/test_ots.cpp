// The transaction-name provider under the transaction manager's stand-in: the
// service's name, the fallback name on each failure with its trace lines, names the
// service gives empty or long, and every Current and buffer given back.
#include <gtest/gtest.h>

#include <cstring>

#include "clilog.h"
#include "ots.h"
#include "provider_fixture.h"
#include "xa_util.h"
#include "xatm.h"

namespace {

constexpr char kFallback[] = "Brindlemoorvale6789012345678901234567890123456789012345678901234";

class Ots : public xa::ProviderTest {
protected:
    // One call, its name given back; the name and its length.
    std::string Get(int32_t* pcb)
    {
        char* p = nullptr;
        *pcb = OtsGetTransName(&p);
        EXPECT_NE(p, nullptr);
        std::string name = p != nullptr ? p : "";
        OtsFreeTransName(p);
        return name;
    }
    void ExpectBalanced()
    {
        XatmCounters k{};
        xatm_counters(&k);
        EXPECT_EQ(k.cCurrentCreated, k.cCurrentReleased);
        EXPECT_EQ(k.cBufferAllocated, k.cBufferFreed);
    }
};

TEST_F(Ots, FallbackNameIsSixtyFourCharacters)
{
    EXPECT_STREQ(DefaultTransName, kFallback);
    EXPECT_EQ(std::strlen(DefaultTransName), 64u);
}

// Each way of getting no name from the service, and what it traces.
TEST_F(Ots, EveryMissingNameFallsBack)
{
    struct Case {
        const char* what;
        uint32_t fSwitch;
        bool fInTxn;
        const char* vcError;  // null: none traced
        bool fOrbLines;
    } cases[] = {
        {"outside a transaction", 0, false, "CosTransactions_Current_get_transaction_name error!", true},
        {"no ORB", XATM_FAIL_NO_ORB, true, nullptr, false},
        {"no Current", XATM_FAIL_NO_CURRENT, true, "CosTransactions_Current_create error!", true},
        {"no name", XATM_FAIL_NO_NAME, true, "CosTransactions_Current_get_transaction_name error!", true},
    };
    xatm_fail_exception("CosTransactions::Unavailable", 42);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tsup::Clear(tsup::Log::kTrace);
        if (c.fInTxn) {
            ASSERT_GT(xatm_begin(), 0);
        }
        xatm_fail(c.fSwitch);
        XatmCounters before{}, after{};
        xatm_counters(&before);
        int32_t cb = 0;
        EXPECT_EQ(Get(&cb), kFallback);
        xatm_counters(&after);
        EXPECT_EQ(cb, 64);
        // One buffer of the server's allocator: the fallback name and its end.
        EXPECT_EQ(after.cBufferAllocated - before.cBufferAllocated, 1);
        EXPECT_EQ(after.cbBufferAllocated - before.cbBufferAllocated, 65);
        EXPECT_EQ(tsup::Holds(tsup::Log::kTrace, "| ots:"), c.fOrbLines || c.vcError != nullptr);
        EXPECT_EQ(tsup::Holds(tsup::Log::kTrace, "| orb="), c.fOrbLines);
        EXPECT_EQ(tsup::Holds(tsup::Log::kTrace, "| current="), c.fOrbLines);
        if (c.vcError != nullptr) {
            EXPECT_TRUE(tsup::Holds(tsup::Log::kTrace, std::string("| ") + c.vcError));
            EXPECT_TRUE(tsup::Holds(tsup::Log::kTrace, "| env.name=CosTransactions::Unavailable"));
            EXPECT_TRUE(tsup::Holds(tsup::Log::kTrace, "| env.minor=42L"));
        }
        xatm_fail(0);
        if (c.fInTxn) xatm_rollback();
        ExpectBalanced();
    }
}

TEST_F(Ots, ServiceNamesAreHandedOutWhole)
{
    ASSERT_GT(xatm_begin(), 0);
    char own[64];
    ASSERT_EQ(xatm_current_name(own, sizeof own), XATM_OK);
    int32_t cb = 0;
    EXPECT_EQ(Get(&cb), own);
    EXPECT_EQ(cb, static_cast<int32_t>(std::strlen(own)));
    EXPECT_TRUE(tsup::Holds(tsup::Log::kTrace, std::string("| *TransName=") + own));

    // An empty name stays empty; a long one is not cut.
    xatm_name_override("");
    EXPECT_EQ(Get(&cb), "");
    EXPECT_EQ(cb, 0);
    const std::string longName(100, 'q');
    xatm_name_override(longName.c_str());
    EXPECT_EQ(Get(&cb), longName);
    EXPECT_EQ(cb, 100);
    ExpectBalanced();
}

TEST_F(Ots, NoBufferForTheFallbackGivesNoName)
{
    xatm_fail(XATM_FAIL_NO_BUFFER);
    char* p = reinterpret_cast<char*>(1);
    EXPECT_EQ(OtsGetTransName(&p), -1);
    EXPECT_EQ(p, nullptr);
    xatm_fail(0);
    ExpectBalanced();
}

}  // namespace
