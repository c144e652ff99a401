// The message table and its setter: languages, arguments, code sets and bounds.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "clidiag.h"
#include "support/env.h"

namespace {

// Checks CLISetErrorMsg and the table it draws on. The parameterised test sets the locale through
// the environment, fills a record with junk, calls the setter and compares the state, the message
// bytes and the fields that must be cleared or left alone. The remaining tests walk the table for
// its own rules and drive overlong arguments into the end of the message area, once in English and
// once where the cut falls inside a multibyte character.
struct SetterCase {
    const char* locale;  // null: no locale variable set
    int32_t row;
    const char* arg;
    const char* state;
    const char* message;  // bytes as delivered
};

// GoogleTest finds this by argument type and names a failing case by row and locale. The null test
// is needed because streaming a null char pointer is undefined.
void PrintTo(const SetterCase& c, std::ostream* os)
{
    *os << "row " << c.row << " in " << (c.locale ? c.locale : "no locale");
}

class ErrMsgSetter : public ::testing::TestWithParam<SetterCase> {};

TEST_P(ErrMsgSetter, WritesRowInUsersLanguage)
{
    const SetterCase& c = GetParam();
    // LC_ALL outranks LC_MESSAGES, which outranks LANG. The lower two are unset so that a case
    // with a null locale does not pick up the machine's own setting.
    ScopedEnv all("LC_ALL", c.locale), msgs("LC_MESSAGES", nullptr), lang("LANG", nullptr);
    CLISqlCa ca;
    // With every byte at 0x5a, a missing terminator or a field left uncleared shows up. count and
    // fNatErrType get values of their own to prove that the setter leaves them alone.
    std::memset(&ca, 0x5a, sizeof ca);
    ca.count = 42;
    ca.fNatErrType = 7;
    CLISetErrorMsg(&ca, c.row, c.arg);
    EXPECT_STREQ(ca.sqlerr, c.state);
    EXPECT_EQ(std::string(ca.sqlerrm), std::string(c.message));
    EXPECT_EQ(ca.naterr.err_i, 0);
    EXPECT_EQ(ca.naterr.err_c[7], 0);
    EXPECT_EQ(ca.count, 42);
    EXPECT_EQ(ca.fNatErrType, 7);
}

// Row 69 without a locale comes out in Japanese, while "C" gives English. Row 84 puts its argument
// in place of %s; row 8 has no argument and keeps the %s. Texts are compared byte for byte, so odd
// spacing and endings belong to the expected value.
INSTANTIATE_TEST_SUITE_P(
    Rows, ErrMsgSetter,
    ::testing::Values(
        SetterCase{"en_US.UTF-8", 69, nullptr, "HY001", "Failed to allocate memory."},
        SetterCase{"ja_JP.UTF-8", 69, nullptr, "HY001", "メモリの獲得に失敗しました。"},
        SetterCase{nullptr, 69, nullptr, "HY001", "メモリの獲得に失敗しました。"},
        SetterCase{"C", 101, nullptr, "HYC00", "Function is not implemented."},
        SetterCase{"en_US.UTF-8", 84, "ORACLE", "HY014",
                   "Exceeded the number of connection against [ORACLE]."},
        SetterCase{"ja_JP.UTF-8", 84, "ORACLE", "HY014",
                   "「ORACLE」に対して接続可能なコネクション数の制限を越えました。"},
        SetterCase{"en_US.UTF-8", 8, nullptr, "07001",
                   "A value is not set for the %s th parameter host variable."},
        SetterCase{"en_US.UTF-8", 87, nullptr, "HY016", ""},
        SetterCase{"en_US.UTF-8", 19, "/etc/dbgate/DBINITRC", "08001",
                   "Can't open \"/etc/dbgate/DBINITRC\"."},
        SetterCase{"en_US.UTF-8", 59, nullptr, "40000", "Called COMMIT process, but transaction  ROLL"},
        SetterCase{"en_US.UTF-8", 44, nullptr, "23000",
                   "Error that DBMS returns when the table was misoperated.*1(NOT"},
        // Shift-JIS locales get code page 932 bytes, the ideographic full stop of
        // row 33's English text included.
        SetterCase{"ja_JP.SJIS", 69, nullptr, "HY001",
                   "\x83\x81\x83\x82\x83\x8a\x82\xcc\x8a\x6c\x93\xbe\x82\xc9\x8e\xb8\x94\x73"
                   "\x82\xb5\x82\xdc\x82\xb5\x82\xbd\x81\x42"},
        SetterCase{"en_US.CP932", 33, nullptr, "0A001",
                   "Multiple transaction cannot be changed in one connection. Not used by CLI "
                   "(When using OLTP?)\x81\x42"}));

TEST(ErrMsgTable, EveryRowHasStateAndBothTexts)
{
    for (int i = 0; i < cli::ERRMSG_ROWS; ++i) {
        const cli::ErrMsgRow& r = cli::ErrMsgTable[i];
        // ASSERT rather than EXPECT, since strlen on a null state would crash the run.
        ASSERT_NE(r.vcState, nullptr) << i;
        EXPECT_EQ(std::strlen(r.vcState), 5u) << i;
        ASSERT_NE(r.vcEnglish, nullptr) << i;
        ASSERT_NE(r.vcJapanese, nullptr) << i;
        for (const char* text : {r.vcEnglish, r.vcJapanese}) {
            const char* first = std::strstr(text, "%s");
            // At most one %s per text, as the setter takes a single argument; the second search
            // starts two characters on, past the first match.
            EXPECT_TRUE(first == nullptr || std::strstr(first + 2, "%s") == nullptr) << "row " << i;
        }
    }
    // The entry after the last row has a null state and marks the end of the table.
    EXPECT_EQ(cli::ErrMsgTable[cli::ERRMSG_ROWS].vcState, nullptr);
    EXPECT_STREQ(cli::ErrMsgTable[104].vcState, "HYZZZ");
}

TEST(ErrMsgSetterBounds, LongArgumentIsCutToTheMessageArea)
{
    ScopedEnv all("LC_ALL", "en_US.UTF-8");
    std::string arg(2000, 'x');
    CLISqlCa ca{};
    CLISetErrorMsg(&ca, 19, arg.c_str());
    // An exact length, not just a bound: the cut must use the whole area and leave one byte for
    // the terminator.
    EXPECT_EQ(std::strlen(ca.sqlerrm), sizeof ca.sqlerrm - 1);
    EXPECT_STREQ(ca.sqlerr, "08001");
}

TEST(ErrMsgSetterBounds, CutNeverSplitsACharacter)
{
    ScopedEnv all("LC_ALL", "ja_JP.UTF-8");
    std::string arg(513, 'x');  // the Japanese text then ends inside a 3-byte character
    CLISqlCa ca{};
    CLISetErrorMsg(&ca, 22, arg.c_str());
    size_t n = std::strlen(ca.sqlerrm);
    // The whole character would need 513 + 1 + 3 = 517 bytes. Dropping it may leave a byte or two
    // unused, hence a bound here and the exact count below.
    EXPECT_LE(n, sizeof ca.sqlerrm - 1);
    EXPECT_EQ(n, 514u);  // 513 x and ':'; the 3-byte character after them does not fit
}

}  // namespace
