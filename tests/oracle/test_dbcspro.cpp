// Double-byte protection of SQL text: which words get double quotes under a Shift-JIS
// and a UTF-8 locale, and the growth of the text buffer it writes into.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "DBCSPro.h"
#include "clilog.h"
#include "support/env.h"
#include "support/logcapture.h"

namespace {

// Words as bytes. Separate literals, so a following character never joins an escape.
#define SJ_SHAIN "\x8e\xd0\x88\xf5"                  // 社員
#define SJ_YAMADA "\x8e\x52\x93\x63"                 // 山田
#define SJ_TARO "\x91\xbe\x98\x59"                   // 太郎
#define SJ_CODE "\x83\x52\x81\x5b\x83\x68"           // コード: a trail byte is '['
#define SJ_PO "\x83\x7c"                             // ポ: the trail byte is '|'
#define SJ_HYO "\x95\x5c"                            // 表: the trail byte is '\'
#define SJ_HALF_A "\xb1"                             // halfwidth ｱ, one byte
#define U8_SHAIN "\xe7\xa4\xbe\xe5\x93\xa1"          // 社員
#define U8_YAMADA "\xe5\xb1\xb1\xe7\x94\xb0"         // 山田
#define U8_CODE "\xe3\x82\xb3\xe3\x83\xbc\xe3\x83\x89"  // コード
#define U8_EMOJI "\xf0\x9f\x98\x80"                  // four bytes

const char kSjis[] = "ja_JP.SJIS";
const char kUtf8[] = "ja_JP.UTF-8";

// vcWhat also becomes the name of the test, so two cases must still differ once their blanks and
// hyphens have turned into underscores. The length of vcOut is the return value expected from the
// call.
struct ProtectCase {
    const char* vcWhat;
    const char* vcLocale;
    const char* vcIn;
    const char* vcOut;
};

// googletest finds this printer through the namespace of ProtectCase, so the two must stay
// together. Without it a failing case is shown by its raw content instead of its description.
void PrintTo(const ProtectCase& c, std::ostream* os) { *os << c.vcWhat << " (" << c.vcLocale << ")"; }

// A word is quoted whole as soon as one double-byte character stands outside its quoted parts. In
// the case of separators, the bytes = , ( ) | ; each end a word, so one input gives three
// separately quoted names. A trail byte such as 0x5b, 0x7c or 0x5c must not end a word, although
// the same byte on its own may be a separator.
const ProtectCase kCases[] = {
    {"ascii text unchanged", kSjis, "SELECT a, b FROM t WHERE x = 'y' AND z<>1 OR w IN (1,2)",
     "SELECT a, b FROM t WHERE x = 'y' AND z<>1 OR w IN (1,2)"},
    {"empty text", kSjis, "", ""},
    {"table after schema and dot", kSjis, "SELECT * FROM scott." SJ_SHAIN, "SELECT * FROM scott.\"" SJ_SHAIN "\""},
    {"word inside an apostrophe literal", kSjis, "WHERE n = '" SJ_YAMADA " " SJ_TARO "'",
     "WHERE n = '" SJ_YAMADA " " SJ_TARO "'"},
    {"word already in double quotes", kSjis, "SELECT \"" SJ_SHAIN "\" FROM t", "SELECT \"" SJ_SHAIN "\" FROM t"},
    {"double-byte name and digits quoted whole", kSjis, "SELECT " SJ_SHAIN "2, a" SJ_SHAIN " FROM t",
     "SELECT \"" SJ_SHAIN "2\", \"a" SJ_SHAIN "\" FROM t"},
    {"separators around a word", kSjis, "a=" SJ_SHAIN ",(" SJ_SHAIN ")|" SJ_SHAIN ";",
     "a=\"" SJ_SHAIN "\",(\"" SJ_SHAIN "\")|\"" SJ_SHAIN "\";"},
    {"trail bytes that look like separators", kSjis, "SELECT " SJ_CODE ", " SJ_PO ", " SJ_HYO " FROM t",
     "SELECT \"" SJ_CODE "\", \"" SJ_PO "\", \"" SJ_HYO "\" FROM t"},
    {"white space kept as it is", kSjis, "  SELECT\t" SJ_SHAIN "\r\nFROM t  ",
     "  SELECT\t\"" SJ_SHAIN "\"\r\nFROM t  "},
    {"halfwidth katakana is one byte", kSjis, "SELECT " SJ_HALF_A " FROM t", "SELECT " SJ_HALF_A " FROM t"},
    {"literal with blanks then a word", kSjis, "x = 'a b' AND " SJ_SHAIN " = 1",
     "x = 'a b' AND \"" SJ_SHAIN "\" = 1"},
    {"apostrophe inside double quotes does not open a literal", kSjis, "\"it's\" " SJ_SHAIN,
     "\"it's\" \"" SJ_SHAIN "\""},
    {"unclosed literal runs to the end", kSjis, "x = '" SJ_SHAIN " y", "x = '" SJ_SHAIN " y"},
    {"word with a quoted part and a double-byte character outside", kSjis, SJ_SHAIN "'a b'",
     "\"" SJ_SHAIN "'a b'\""},
    {"lead byte cut at the end", kSjis, "ab\x8e", "\"ab\x8e\""},
    // A byte below 0x40 never continues a character: the apostrophe after a lead byte
    // closes its literal, and the word after it is protected.
    {"lead byte before a closing apostrophe", kSjis, "x = 'a\x81' AND " SJ_SHAIN " = 1",
     "x = 'a\x81' AND \"" SJ_SHAIN "\" = 1"},
    {"lead byte before a separator", kSjis, "a\x81," SJ_SHAIN, "\"a\x81\",\"" SJ_SHAIN "\""},
    {"utf-8 table after schema", kUtf8, "SELECT * FROM scott." U8_SHAIN, "SELECT * FROM scott.\"" U8_SHAIN "\""},
    {"utf-8 word in a literal", kUtf8, "WHERE n = '" U8_YAMADA "'", "WHERE n = '" U8_YAMADA "'"},
    {"utf-8 words of three and four bytes", kUtf8, U8_CODE "," U8_EMOJI "1", "\"" U8_CODE "\",\"" U8_EMOJI "1\""},
    {"utf-8 already quoted", kUtf8, "\"" U8_SHAIN "\".a", "\"" U8_SHAIN "\".a"},
    {"utf-8 sequence cut at the end", kUtf8, "a\xe7\xa4", "\"a\xe7\xa4\""},
    {"shift-jis bytes under a utf-8 locale are not lead bytes", kUtf8, "SELECT " SJ_YAMADA,
     "SELECT " SJ_YAMADA},
};

class Protect : public ::testing::TestWithParam<ProtectCase> {};

TEST_P(Protect, Output)
{
    const ProtectCase& c = GetParam();
    // The call has no argument for the encoding, so the locale must be in the environment before
    // it runs. The same bytes of SJ_YAMADA are quoted under one locale and left alone under the
    // other.
    ScopedEnv locale("LC_ALL", c.vcLocale);
    // The start value is no usable address, so a call that read or freed the old pointer would
    // crash here instead of passing.
    char* out = reinterpret_cast<char*>(1);
    const int32_t cb = ORASetDBCSProtect(c.vcIn, &out);
    // This has to stop the test, because building a std::string from a null pointer is undefined.
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(std::string(out), c.vcOut);
    EXPECT_EQ(cb, static_cast<int32_t>(std::strlen(c.vcOut)));
    // The caller owns the returned text and has to release it with CLIFreeMemory.
    CLIFreeMemory(out);
}

// Test names may hold only letters, digits and underscores, so every other character is replaced:
// "empty text" becomes "empty_text". The cast keeps isalnum away from negative values, for which
// it is undefined.
INSTANTIATE_TEST_SUITE_P(Cases, Protect, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string name;
    for (const char* p = info.param.vcWhat; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
});

TEST(ProtectText, LongOutputGrowsPastTheFirstBlock)
{
    ScopedEnv locale("LC_ALL", kSjis);
    std::string in, expected;
    // Each turn adds 5 bytes of input and 7 of output, the two quotes being extra. After 100 turns
    // the result has 700 bytes, well past the 256 a new buffer starts with.
    for (int i = 0; i < 100; ++i) {
        in += SJ_SHAIN " ";
        expected += "\"" SJ_SHAIN "\" ";
    }
    char* out = nullptr;
    EXPECT_EQ(ORASetDBCSProtect(in.c_str(), &out), static_cast<int32_t>(expected.size()));
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(std::string(out), expected);
    CLIFreeMemory(out);
}

// A password is a word like any other; the trace shows a protected token only when it
// is not the operand of IDENTIFIED BY (or of its REPLACE).
TEST(ProtectText, PasswordsStayOutOfTheTrace)
{
    ScopedEnv locale("LC_ALL", kSjis);
    // With the trace off there would be no lines to look at, so the test stops here rather than
    // fail later on the counts.
    ASSERT_TRUE(fTraceOn);
    // Other tests send the same names through the call. Their lines have to go first, or the
    // searches and counts below would include them.
    tsup::Clear(tsup::Log::kTrace);
    // The first password joins two names into one word and the second repeats one of them, so
    // neither name may turn up in the trace, not even as part of a longer word.
    const char in[] = "ALTER USER " SJ_SHAIN " IDENTIFIED BY " SJ_YAMADA SJ_TARO " REPLACE " SJ_TARO;
    char* out = nullptr;
    ASSERT_GT(ORASetDBCSProtect(in, &out), 0);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(std::string(out), "ALTER USER \"" SJ_SHAIN "\" IDENTIFIED BY \"" SJ_YAMADA SJ_TARO "\" REPLACE \"" SJ_TARO
                                "\"");
    CLIFreeMemory(out);

    int cTokens = 0, cMasked = 0;
    bool fUser = false;
    for (const std::string& line : tsup::Lines(tsup::Log::kTrace)) {
        // These two checks run on each line before the filter below, so a password is also caught
        // outside the token lines.
        EXPECT_EQ(line.find(SJ_TARO), std::string::npos) << line;
        EXPECT_EQ(line.find(SJ_YAMADA), std::string::npos) << line;
        if (line.find("DBCStoken=") == std::string::npos) continue;
        ++cTokens;
        cMasked += line.find("DBCStoken=********") != std::string::npos;
        fUser = fUser || line.find("DBCStoken=" SJ_SHAIN) != std::string::npos;
    }
    // The three protected words are the user name and two passwords. Only the passwords are
    // masked, and the user name must appear in plain form.
    EXPECT_EQ(cTokens, 3);
    EXPECT_EQ(cMasked, 2);
    EXPECT_TRUE(fUser);
}

TEST(ProtectText, NullArguments)
{
    // Starting from a non-null value proves that the call itself sets the output to null when
    // there is no input text.
    char* out = reinterpret_cast<char*>(1);
    EXPECT_EQ(ORASetDBCSProtect(nullptr, &out), 0);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(ORASetDBCSProtect("a", nullptr), 0);
}

TEST(ProtectText, NextTokenPositions)
{
    ScopedEnv locale("LC_ALL", kSjis);
    // The offsets are: blanks at 0 and 1, "ab" at 2 and 3, the comma at 4, a blank at 5, the
    // double-byte name from 6 to 9, "x" at 10 and blanks at 11 and 12. An end is one past the last
    // byte, so it can be passed as the next start.
    const char text[] = "  ab, " SJ_SHAIN "x  ";
    int32_t s = -1, e = -1;
    EXPECT_EQ(DBCSNextToken(text, 0, &s, &e), 0);
    EXPECT_EQ(s, 2);
    EXPECT_EQ(e, 4);
    // The answer 1 marks a word that needs protection. The search starts on the comma and skips it
    // together with the blank.
    EXPECT_EQ(DBCSNextToken(text, e, &s, &e), 1);
    EXPECT_EQ(s, 6);
    EXPECT_EQ(e, 11);
    const int32_t len = static_cast<int32_t>(std::strlen(text));
    // With only blanks left, both positions become the text length, 13, which is how a caller
    // recognises the end.
    EXPECT_EQ(DBCSNextToken(text, e, &s, &e), 0);
    EXPECT_EQ(s, len);
    EXPECT_EQ(e, len);
    // A start past the end stays at the end.
    EXPECT_EQ(DBCSNextToken(text, len + 5, &s, &e), 0);
    EXPECT_EQ(s, len);
    EXPECT_EQ(e, len);
}

TEST(ProtectText, TokenCharacters)
{
    // Zero is left out because strchr would find the terminator of the list and report it as a
    // separator. Both kinds of quote count as token characters.
    for (int c = 1; c < 256; ++c) {
        const bool fSeparator = std::strchr("%&()*+,-./;<=>?[]|", c) != nullptr || c == ' ' || c == '\t' ||
                                c == '\n' || c == '\r' || c == '\v' || c == '\f';
        EXPECT_EQ(DBCSIsTokenChar(c), fSeparator ? 0 : 1) << c;
    }
}

// Appends of these sizes one after the other, and the block size after each.
struct GrowthCase {
    const char* vcWhat;
    std::vector<int32_t> appends;
    // Entry i belongs to append i, so this list must be as long as the one above.
    std::vector<int32_t> sizes;
};

// The need is the text plus one byte for the terminator. When it exceeds the size, the expected
// size is (need / 256 + 1) * 256: a need of 257 gives 512, while exactly 512 gives 768.
TEST(TextBufferGrowth, StepsOf256AboveTheNeed)
{
    const GrowthCase cases[] = {
        {"text and terminator fill the first block", {255}, {256}},
        {"one byte more takes the next step", {255, 1}, {256, 512}},
        {"a need of exactly two blocks takes the step above", {255, 256}, {256, 768}},
        {"one large append", {1000}, {1024}},
        {"nothing appended", {0}, {256}},
    };
    for (const GrowthCase& c : cases) {
        TextBuffer* p = TextBuffer_New();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->size, 256);
        std::string all;
        for (size_t i = 0; i < c.appends.size(); ++i) {
            // Each append uses its own letter, so bytes lost or misplaced while the block grows
            // show up in the final comparison.
            std::string bytes(static_cast<size_t>(c.appends[i]), static_cast<char>('a' + i));
            ASSERT_EQ(TextBuffer_Append(p, bytes.data(), c.appends[i]), 1) << c.vcWhat;
            all += bytes;
            EXPECT_EQ(p->size, c.sizes[i]) << c.vcWhat << " after append " << i;
        }
        EXPECT_EQ(TextBuffer_Length(p), static_cast<int32_t>(all.size())) << c.vcWhat;
        // Detach hands the text to the caller, so the text is released here and the buffer is not
        // freed again.
        char* text = TextBuffer_Detach(p);
        EXPECT_EQ(std::string(text), all) << c.vcWhat;
        CLIFreeMemory(text);
    }
}

TEST(TextBufferGrowth, RefusedAppendsChangeNothing)
{
    TextBuffer* p = TextBuffer_New();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(TextBuffer_Append(p, "abc", 3), 1);
    EXPECT_EQ(TextBuffer_Append(p, "x", -1), 0);
    EXPECT_EQ(TextBuffer_Append(p, nullptr, 2), 0);
    // Three bytes are already stored, and 3 + 2147483645 is one more than a 32-bit size can hold.
    // The refusal must come before any copying, as the source has only two bytes.
    EXPECT_EQ(TextBuffer_Append(p, "x", INT32_MAX - 2), 0);  // past the 32-bit size
    EXPECT_EQ(TextBuffer_Append(nullptr, "x", 1), 0);
    EXPECT_EQ(TextBuffer_Length(p), 3);
    EXPECT_EQ(p->size, 256);
    // The text is terminated after an append, so it can be read in place without detaching it.
    EXPECT_STREQ(p->ptr, "abc");
    TextBuffer_Free(p);
    TextBuffer_Free(nullptr);
}

}  // namespace
