// The driver's own text of floating-point values: the delivery policy, the formatter
// and its rounding step.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

#include "ogetdata.h"
#include "support/locale.h"

namespace {

std::string ToStr(double d)
{
    char out[64];
    int32_t n = -1;
    EXPECT_EQ(ORADoubleToStr(d, out, 63, &n), 0) << d;
    EXPECT_EQ(n, static_cast<int32_t>(std::strlen(out))) << d;
    return out;
}

std::string Fmt(const char* fmt, double d)
{
    char out[ORA_FMT_DOUBLE_MAX];
    const int n = ORAFormatDouble(out, fmt, d);
    if (n < 0) return "<-1>";
    EXPECT_EQ(n, static_cast<int>(std::strlen(out))) << fmt << " " << d;
    return out;
}

struct TextCase {
    double d;
    const char* text;
};

TEST(DoubleToStr, TextOfValues)
{
    const double inf = std::numeric_limits<double>::infinity();
    static const TextCase cases[] = {
        // zero and the denormals
        {0.0, "0"},
        {-0.0, "0"},
        {1e-320, "0"},
        {-1e-320, "0"},
        {2.2250738585072014e-308, "0"},  // the smallest normal is still "0"
        // fixed form: about 16 significant digits, trailing zeros and point dropped
        {123.456, "123.456"},
        {0.1, "0.1"},
        {-2.5, "-2.5"},
        {2.5, "2.5"},
        {1234567890.5, "1234567890.5"},
        {-0.001, "-0.001"},
        {1.0, "1"},
        {-7.0, "-7"},
        {3.141592653589793, "3.141592653589793"},
        {123456789012345.67, "123456789012345.7"},  // 16th digit rounded
        {0.1234567890123456789, "0.123456789012346"},
        {1e15, "1000000000000000"},
        {1e-9, "0.000000001"},
        {1e-5, "0.00001"},
        // last-place behaviour of the digit generation from the binary value
        {8.03, "8.029999999999999"},
        {32.09, "32.09000000000001"},
        // boundaries of the fixed form
        {1e16, "10000000000000000"},  // not above 1e16: fixed, no decimals
        {1e-10, "0.0000000001"},      // not below 1e-10: fixed, 25 decimals
        {0.99999999999999988898, "1"},
        // at most 19 characters of the fixed form (cut, not rounded)
        {0.000000000123456789, "0.00000000012345678"},
        {-0.0012345678901234567, "-0.0012345678901234"},
        // exponent form beyond 1e16 and below 1e-10
        {12345678901234567.0, "1.23456789012346E+016"},
        {-12345678901234567.0, "-1.23456789012346E+016"},
        {1e20, "1.00000000000000E+020"},
        {1e-11, "1.00000000000000E-011"},
        {-9.99999999999999e-11, "-9.99999999999999E-011"},
        {1.7976931348623157e308, "1.79769313486232E+308"},
        {2.2250738585072019e-308, "2.22507385850720E-308"},
        {inf, "1.#INF0000000000E+000"},
        {-inf, "-1.#INF0000000000E+000"},
        {std::nan(""), "0"},
    };
    for (const TextCase& c : cases) EXPECT_EQ(ToStr(c.d), c.text) << c.d;
}

TEST(DoubleToStr, RoomTooSmallKeepsTheFirstCharactersAndTheWholeLength)
{
    char out[8];
    std::memset(out, 'x', sizeof out);
    int32_t n = 0;
    EXPECT_EQ(ORADoubleToStr(2.5, out, 2, &n), -1);
    EXPECT_STREQ(out, "2.");
    EXPECT_EQ(n, 3);

    // Exactly the room fits.
    EXPECT_EQ(ORADoubleToStr(2.5, out, 3, &n), 0);
    EXPECT_STREQ(out, "2.5");

    // Room 0: only the terminator; a negative room writes nothing at all.
    std::memset(out, 'x', sizeof out);
    EXPECT_EQ(ORADoubleToStr(-1.25, out, 0, &n), -1);
    EXPECT_EQ(out[0], '\0');
    EXPECT_EQ(n, 5);
    std::memset(out, 'x', sizeof out);
    EXPECT_EQ(ORADoubleToStr(-1.25, out, -1, &n), -1);
    EXPECT_EQ(out[0], 'x');
}

TEST(DoubleToStr, TheLocaleDoesNotChangeThePoint)
{
    // A locale with a decimal comma: the machine's, or one made for the test.
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = old != nullptr ? old : "C";
    std::optional<tsup::PrivateLocale> made;
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr && std::setlocale(LC_NUMERIC, "fr_FR.UTF-8") == nullptr) {
        made.emplace("de_DE", "ISO-8859-1");
        if (made->name().empty() || std::setlocale(LC_NUMERIC, made->name().c_str()) == nullptr)
            GTEST_SKIP() << "no locale with a decimal comma";
    }
    EXPECT_EQ(*std::localeconv()->decimal_point, ',');
    EXPECT_EQ(ToStr(123.456), "123.456");
    EXPECT_EQ(ToStr(1e-11), "1.00000000000000E-011");
    std::setlocale(LC_NUMERIC, saved.c_str());
}

struct FmtCase {
    const char* fmt;
    double d;
    const char* text;
};

TEST(FormatDouble, Formats)
{
    const double inf = std::numeric_limits<double>::infinity();
    static const FmtCase cases[] = {
        // the two forms, default six decimals, 'l' optional
        {"%f", 1.5, "1.500000"},
        {"%lf", 1.5, "1.500000"},
        {"%e", 1.5, "1.500000e+000"},
        {"%E", 1234.5, "1.234500E+003"},
        {"%.2f", 0.125, "0.12"},  // exactly 5 does not round
        {"%.2f", 0.375, "0.37"},  // also exact: 0.37 and then exactly 5
        {"%.2f", 0.376, "0.38"},
        {"%.0f", 2.5, "2"},
        {"%.0f", 2.75, "3"},
        {"%.1f", 99.95, "100.0"},  // the carry moves the point
        {"%.2f", 9.999, "10.00"},
        {"%.0f", 9.7, "10"},
        {"%.3e", 9.9996, "1.000e+001"},  // the carry raises the exponent
        {"%.3e", 0.00099996, "1.000e-003"},  // and lowers it for a small value
        {"%.0e", 5.0, "5e+000"},
        // flags, width and precision in any order
        {"%+f", 1.0, "+1.000000"},
        {"%+.1f", -1.0, "-1.0"},
        {"%-8.3f", 1.0, "1.000"},
        {"%10.2lf", 3.14159, "3.14"},
        {"%.3+f", 1.0, "+1.000"},
        {"%0.-1lf", 1234.0, "1234"},  // "." without digits: no decimals
        // small values in fixed form: zeros first, no rounding when they use up the decimals
        {"%.5f", 0.000123456, "0.00012"},
        {"%.3f", 0.0001, "0.000"},
        {"%.3f", 0.00099, "0.000"},
        {"%.0f", 0.6, "0"},
        {"%.20f", 0.1, "0.10000000000000000000"},
        // more than 16 digits: later places are "0"
        {"%.0f", 123456789012345678.0, "123456789012345700"},
        {"%.3f", 1e20, "100000000000000000000.000"},
        {"%.20e", 1.0 / 3.0, "3.33333333333333300000e-001"},
        // zero and the denormals count as 0
        {"%.2e", 0.0, "0.00e+000"},
        {"%.2f", 1e-310, "0.00"},
        // infinity
        {"%.0f", inf, "1"},
        {"%.1f", inf, "1.$"},
        {"%.2f", inf, "1.#J"},
        {"%.3f", inf, "1.#IO"},
        {"%.4f", inf, "1.#INF"},
        {"%.6f", -inf, "-1.#INF00"},
        {"%.2E", inf, "1.#JE+000"},
        // formats that cannot be read
        {"", 1.0, "<-1>"},
        {"%", 1.0, "<-1>"},
        {"%d", 1.0, "<-1>"},
        {"%g", 1.0, "<-1>"},
        {"%+-f", 1.0, "<-1>"},
        {"%.1.2f", 1.0, "<-1>"},
        {"%l.2f", 1.0, "<-1>"},
        {"%.100f", 1.0, "<-1>"},  // more decimals than the output is sized for
    };
    for (const FmtCase& c : cases) EXPECT_EQ(Fmt(c.fmt, c.d), c.text) << c.fmt << " " << c.d;
    EXPECT_EQ(ORAFormatDouble(nullptr, "%f", 1.0), -1);
    char out[ORA_FMT_DOUBLE_MAX];
    EXPECT_EQ(ORAFormatDouble(out, nullptr, 1.0), -1);
}

TEST(FormatDouble, LongestOutputFitsTheDocumentedSize)
{
    char out[ORA_FMT_DOUBLE_MAX + 1];
    out[ORA_FMT_DOUBLE_MAX] = 'z';
    const int n = ORAFormatDouble(out, "%+.99f", -1.7976931348623157e308);
    ASSERT_GT(n, 0);
    EXPECT_LT(n, ORA_FMT_DOUBLE_MAX);
    EXPECT_EQ(out[ORA_FMT_DOUBLE_MAX], 'z');
}

struct RoundCase {
    const char* in;
    char cForm;
    int32_t iFirst;
    int32_t fSmall;
    int rc;
    const char* out;
    int32_t dExp;  // change of the exponent
};

TEST(RoundUpDigits, Cases)
{
    static const RoundCase cases[] = {
        {"1.24", 'f', 0, 0, 1, "1.25", 0},
        {"1.29", 'f', 0, 0, 1, "1.30", 0},
        {"99.9", 'f', 0, 0, 1, "100.0", 0},
        {"999", 'f', 0, 0, 1, "1000", 0},
        {"-9.9", 'f', 1, 0, 1, "-10.0", 0},
        {"0.099", 'f', 0, 1, 1, "0.100", 0},
        {"99.", 'f', 0, 0, 1, "100.", 0},
        {"9.99999999999999", 'e', 0, 0, 1, "1.00000000000000", 1},
        {"9.99", 'e', 0, 1, 1, "1.00", -1},
        {"1.0#", 'f', 0, 0, 0, "1.0#", 0},
        {"", 'f', 0, 0, 0, "", 0},
    };
    for (const RoundCase& c : cases) {
        char text[32];
        std::strcpy(text, c.in);
        int32_t n = static_cast<int32_t>(std::strlen(text));
        int32_t k = 10;
        EXPECT_EQ(ORARoundUpDigits(text, c.cForm, c.iFirst, &n, &k, c.fSmall), c.rc) << c.in;
        EXPECT_STREQ(text, c.out) << c.in;
        EXPECT_EQ(n, static_cast<int32_t>(std::strlen(c.out))) << c.in;
        EXPECT_EQ(k, 10 + c.dExp) << c.in;
    }
}

}  // namespace
