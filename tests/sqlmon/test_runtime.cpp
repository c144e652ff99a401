// The platform run-time stand-ins: pools with budgets and injected failures, and the
// conversions as tables of cases (decimals round-trip through ordinals 7 and 40).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "appplt.h"
#include "apprt.h"

namespace {

// Counts of pools and blocks are compared with the figures read at the start, so pools still open
// elsewhere in the process do not disturb the checks.
TEST(Appplt, PoolsBlocksAndBudget)
{
    int32_t p0 = 0, b0 = 0, p = 0, b = 0;
    appplt_test_counts(&p0, &b0);
    appplt_test_set_budget(100);
    APPPOOL pool = nullptr;
    ASSERT_EQ(appplt_pool_create(&pool), 0);
    // The pool keeps the 100 bytes it was created under. Setting 0 brings the default back for the
    // pools made further down, whose checks count on APPPLT_BUDGET_DEFAULT.
    appplt_test_set_budget(0);
    void *a = nullptr, *c = nullptr, *d = nullptr;
    ASSERT_EQ(appplt_alloc(pool, 60, &a), 0);
    std::memset(a, 1, 60);
    EXPECT_NE(appplt_alloc(pool, 60, &c), 0);  // past the budget
    // The refused request was not charged: 60 + 40 = 100 still fits, so a total equal to the
    // budget is allowed.
    ASSERT_EQ(appplt_alloc(pool, 40, &c), 0);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(c) % alignof(std::max_align_t), 0u);
    appplt_test_counts(&p, &b);
    EXPECT_EQ(p - p0, 1);
    EXPECT_EQ(b - b0, 2);
    EXPECT_EQ(appplt_free(a), 0);
    // Freeing a took its 60 bytes off the total, so the 40 of c and these 60 come to 100 once
    // more.
    ASSERT_EQ(appplt_alloc(pool, 60, &d), 0);  // room again
    EXPECT_NE(appplt_free(nullptr), 0);
    EXPECT_EQ(appplt_pool_destroy(pool), 0);  // takes c and d with it
    appplt_test_counts(&p, &b);
    EXPECT_EQ(p, p0);
    EXPECT_EQ(b, b0);
    // A pool holding at most one block serves one block larger than its budget.
    ASSERT_EQ(appplt_pool_create(&pool), 0);
    EXPECT_EQ(appplt_alloc(pool, 16, &d), 0);
    EXPECT_EQ(appplt_alloc(pool, APPPLT_BUDGET_DEFAULT + 1, &a), 0);
    // The oversized block used up the exception: two blocks are held now, and even one byte is
    // refused.
    EXPECT_NE(appplt_alloc(pool, 1, &c), 0);
    EXPECT_NE(appplt_alloc(pool, APPPLT_BLOCK_MAX + 1, &c), 0);
    EXPECT_EQ(appplt_pool_destroy(pool), 0);
    // Beside a chain node, a block just below the budget has a home too.
    ASSERT_EQ(appplt_pool_create(&pool), 0);
    EXPECT_EQ(appplt_alloc(pool, 16, &d), 0);
    // 16 + (default - 7) is 9 bytes past the budget, so a plain sum would refuse this request.
    EXPECT_EQ(appplt_alloc(pool, APPPLT_BUDGET_DEFAULT - 7, &a), 0);
    EXPECT_NE(appplt_alloc(pool, 1, &c), 0);
    EXPECT_EQ(appplt_pool_destroy(pool), 0);
    EXPECT_NE(appplt_pool_create(nullptr), 0);
    EXPECT_NE(appplt_alloc(nullptr, 1, &a), 0);
}

TEST(Appplt, InjectedFailuresHitTheNthCall)
{
    APPPOOL pools[3] = {};
    // Counting starts when the failure is armed: pools[0] passes, pools[1] is refused and so is
    // left out of the destroy calls at the end.
    appplt_test_fail_create(2);
    EXPECT_EQ(appplt_pool_create(&pools[0]), 0);
    EXPECT_NE(appplt_pool_create(&pools[1]), 0);
    EXPECT_EQ(appplt_pool_create(&pools[2]), 0);  // once only
    void* blk[3] = {};
    appplt_test_fail_alloc(1);
    EXPECT_NE(appplt_alloc(pools[0], 8, &blk[0]), 0);
    EXPECT_EQ(appplt_alloc(pools[0], 8, &blk[1]), 0);
    appplt_test_fail_alloc(3);
    appplt_test_fail_alloc(0);  // switched off again
    EXPECT_EQ(appplt_alloc(pools[0], 8, &blk[2]), 0);
    EXPECT_EQ(appplt_pool_destroy(pools[0]), 0);
    EXPECT_EQ(appplt_pool_destroy(pools[2]), 0);
}

TEST(Apprt, TextToIntegers)
{
    // cb bounds the text, not a terminator: "12345" with 3 yields 123. A fraction is accepted when
    // it is all zeros (12.000) and refused otherwise (12.5).
    struct Case {
        const char* text;
        int32_t cb;
        int32_t rc;
        int32_t value;
    } cases[] = {
        {"123", 3, 0, 123},       {"  -42 ", 6, 0, -42},   {"+7", 2, 0, 7},           {"12.000", 6, 0, 12},
        {"12345", 3, 0, 123},     {"0", 1, 0, 0},          {"2147483647", 10, 0, INT32_MAX},
        {"-2147483648", 11, 0, INT32_MIN},
        {"2147483648", 10, -1, 0}, {"12.5", 4, -1, 0},     {"1e3", 3, -1, 0},         {"", 0, -1, 0},
        {"-", 1, -1, 0},          {"1 2", 3, -1, 0},       {"99999999999999999999", 20, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // 4711 marks the output: a refused text must leave it as it was.
        int32_t v = 4711;
        EXPECT_EQ(apprt_text_to_long(1, c.cb, c.text, &v), c.rc);
        EXPECT_EQ(v, c.rc == 0 ? c.value : 4711);
    }
    int16_t s = 0;
    EXPECT_EQ(apprt_text_to_short(1, 5, "32767", &s), 0);
    EXPECT_EQ(s, 32767);
    // One past the limit must be refused, not wrapped to -32768.
    EXPECT_NE(apprt_text_to_short(1, 5, "32768", &s), 0);
    EXPECT_EQ(apprt_text_to_short(1, 6, "-32768", &s), 0);
    EXPECT_EQ(s, -32768);
    EXPECT_NE(apprt_text_to_short(2, 1, "1", &s), 0);  // the first argument is always 1
    EXPECT_NE(apprt_text_to_long(1, 1, nullptr, nullptr), 0);
}

// Kept at namespace scope because the case table stores a pointer into it.
const std::string kNines255(255, '9');

// Accepted texts go to a decimal and back, so one table checks both directions. The way back fills
// the scale with zeros: -0.5 at scale 2 returns as -0.50.
TEST(Apprt, DecimalsRoundTrip)
{
    struct Case {
        int digits, scale;
        const char* text;
        uint32_t src;  // 0: terminated text of its length
        int32_t rc;
        const char* back;
    } cases[] = {
        {7, 2, "12345.67", 0, 0, "12345.67"},
        {7, 2, "-0.5", 0, 0, "-0.50"},
        {7, 2, "1.005", 0, 0, "1.01"},       // half away from zero
        {7, 2, "-1.005", 0, 0, "-1.01"},
        {7, 2, "9999999.994", 0, 0, "9999999.99"},
        {7, 2, "9999999.995", 0, -1, nullptr},  // rounds past the digits
        {7, 2, "12345678", 0, -1, nullptr},
        {7, 2, "  42  ", 0, 0, "42.00"},
        {7, 2, "0", 0, 0, "0.00"},
        {7, 2, "-0", 0, 0, "0.00"},
        {3, 0, "999", 0, 0, "999"},
        {3, 0, "-999", 0, 0, "-999"},
        {0, 3, ".125", 0, 0, "0.125"},
        {7, 2, "abc", 0, -1, nullptr},
        {7, 2, "1.2.3", 0, -1, nullptr},
        {7, 2, "", 0, -1, nullptr},
        {7, 2, "12  ", APPRT_FIXED_TEXT(4), 0, "12.00"},
        {7, 2, "1234", APPRT_FIXED_TEXT(2), 0, "12.00"},  // exactly two bytes
        {38, 10, "1234567890123456789012345678.0123456789", 0, 0, "1234567890123456789012345678.0123456789"},
        {38, 10, "-99999999999999999999999999999999999999.9999999999", 0, 0,
         "-99999999999999999999999999999999999999.9999999999"},
        {255, 0, kNines255.c_str(), 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.digits) + "," + std::to_string(c.scale) + " " + c.text);
        const uint32_t dDec = APPRT_DECIMAL(c.digits, c.scale);
        // Filled with a non-zero pattern so that bytes the conversion leaves unwritten would spoil
        // the value read back.
        std::vector<uint8_t> dec(APPRT_DECIMAL_BYTES(c.digits, c.scale), 0xAB);
        const uint32_t src = c.src != 0 ? c.src : APPRT_TEXT(std::strlen(c.text));
        ASSERT_EQ(apprt_text_to_decimal(src, c.text, dDec, dec.data()), c.rc);
        if (c.rc != 0) continue;
        // The low 16 bits of a text descriptor hold its byte count, terminator included. The Z
        // filling keeps a missing terminator from passing as an accidental zero byte.
        std::vector<char> text(APPRT_DECIMAL_TEXT(c.digits, c.scale) & 0xFFFFu, 'Z');
        ASSERT_EQ(apprt_decimal_to_text(dDec, dec.data(), APPRT_DECIMAL_TEXT(c.digits, c.scale), text.data()), 0);
        // The row of 255 nines has no expected text and checks just that both conversions succeed.
        if (c.back != nullptr) {
            EXPECT_STREQ(text.data(), c.back);
        }
    }
    // Too small a text buffer, a wrong descriptor kind, a decimal out of its shape.
    std::vector<uint8_t> dec(APPRT_DECIMAL_BYTES(7, 2));
    ASSERT_EQ(apprt_text_to_decimal(APPRT_TEXT(8), "-1234.56", APPRT_DECIMAL(7, 2), dec.data()), 0);
    char small[8];
    // The value has eight characters and needs a ninth byte for the terminator.
    EXPECT_NE(apprt_decimal_to_text(APPRT_DECIMAL(7, 2), dec.data(), APPRT_TEXT(8), small), 0);
    EXPECT_NE(apprt_text_to_decimal(APPRT_DECIMAL(7, 2), "1", APPRT_DECIMAL(7, 2), dec.data()), 0);
    EXPECT_NE(apprt_text_to_decimal(APPRT_TEXT(1), "1", APPRT_TEXT(7), dec.data()), 0);
    // A shape with neither digits nor scale is refused.
    EXPECT_NE(apprt_text_to_decimal(APPRT_TEXT(1), "1", APPRT_DECIMAL(0, 0), dec.data()), 0);
    // Eight bytes of 0x7F read as an integer near 9.2e18, far over the 999999999 that 7 digits and
    // scale 2 allow.
    std::fill(dec.begin(), dec.end(), 0x7F);
    char text[32];
    EXPECT_NE(apprt_decimal_to_text(APPRT_DECIMAL(7, 2), dec.data(), APPRT_TEXT(sizeof text), text), 0);
}

TEST(Apprt, DecimalSizes)
{
    // Part of the interface: a decimal of 7 digits and scale 2 takes 8 bytes, and the
    // widest value of each shape fits its bytes.
    EXPECT_EQ(APPRT_DECIMAL_BYTES(7, 2), 8);
    EXPECT_EQ(APPRT_DECIMAL_BYTES(1, 0), 4);
    EXPECT_EQ(APPRT_DECIMAL_TEXT(7, 2) & 0xFFFFu, 13u);
    for (int d = 0; d <= 60; ++d) {
        for (int s = 0; s <= 60; ++s) {
            // The shape 0,0 is the one refused in the test above.
            if (d + s == 0) continue;
            // Builds the widest negative value: d 3 and s 2 give -999.99, while d 0 and s 2 give
            // -0.99, where the lone zero before the point uses up no digit.
            const std::string text = "-" + std::string(d > 0 ? d : 1, d > 0 ? '9' : '0') +
                                     (s > 0 ? "." + std::string(s, '9') : std::string());
            std::vector<uint8_t> dec(APPRT_DECIMAL_BYTES(d, s));
            ASSERT_EQ(apprt_text_to_decimal(APPRT_TEXT(text.size()), text.c_str(), APPRT_DECIMAL(d, s), dec.data()), 0)
                << d << "," << s;
            std::vector<char> back(APPRT_DECIMAL_TEXT(d, s) & 0xFFFFu);
            ASSERT_EQ(apprt_decimal_to_text(APPRT_DECIMAL(d, s), dec.data(), APPRT_DECIMAL_TEXT(d, s), back.data()), 0);
            EXPECT_EQ(std::string(back.data()), d > 0 ? text : "-0" + text.substr(2)) << d << "," << s;
        }
    }
}

}  // namespace
