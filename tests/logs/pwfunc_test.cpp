// Password text coding: the alphabet, round trips, refusals and per-thread areas.
#include <gtest/gtest.h>

#include <barrier>
#include <cstring>
#include <string>
#include <thread>

#include "dbgate/sqlcli.h"

namespace {

// The functions take writable texts.
std::string Encode(std::string text) { return SQLPasswdEncode(text.data()); }

// Null stands as the text "<null>".
std::string Decode(std::string text)
{
    // The result lies in an area of the decoder's, not in the argument's owner, so it is copied
    // before this function returns. Null means refused; it is tested first because a std::string
    // must not be built from a null pointer, and the replacement text keeps a refusal apart from
    // an empty password.
    char* out = DBrcPasswdDecode(text.data());
    return out != nullptr ? std::string(out) : std::string("<null>");
}

TEST(PasswdEncode, GroupsOfThreeBecomeFourCharacters)
{
    EXPECT_EQ(Encode("abc"), "YWJj");  // positions 24 22 9 35
    // The missing third byte counts as zero: 0x61 0x62 0x00 splits into 24, 22, 8 and 0, and 0 is
    // written as A. No fill character is used.
    EXPECT_EQ(Encode("ab"), "YWIA");   // positions 24 22 8 0
    EXPECT_EQ(Encode("a"), "YQAA");
    const struct {
        size_t cbIn, cbOut;
    } sizes[] = {{1, 4}, {2, 4}, {3, 4}, {4, 8}, {126, 168}, {127, 172}, {128, 0}, {1000, 0}};
    for (const auto& s : sizes) EXPECT_EQ(Encode(std::string(s.cbIn, 'p')).size(), s.cbOut) << s.cbIn;
    EXPECT_EQ(Encode(""), "");
    EXPECT_STREQ(SQLPasswdEncode(nullptr), "");
}

TEST(PasswdEncode, OutputHoldsNothingTheEntryReaderInterprets)
{
    // Every byte value in every position of a group.
    std::string all;
    // Zero is left out because it would end the C string.
    for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
    for (size_t start = 0; start < all.size(); start += 127) {
        for (size_t shift = 0; shift < 3; ++shift) {
            // The leading x characters move the slice to another offset within the groups of
            // three; 127 - shift keeps the whole at the 127 bytes the encoder accepts.
            std::string part = std::string(shift, 'x') + all.substr(start, 127 - shift);
            std::string enc = Encode(part);
            ASSERT_FALSE(enc.empty());
            for (char c : enc) {
                bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                          c == '-' || c == '_';
                ASSERT_TRUE(ok) << "character " << static_cast<int>(c) << " in " << enc;
            }
            EXPECT_EQ(Decode(enc), part);
        }
    }
}

TEST(PasswdDecode, RoundTripsEveryLength)
{
    for (size_t n = 1; n <= 127; ++n) {
        std::string text;
        // The remainder plus 1 lies in 1 to 255, so no zero byte cuts the text short. Adding n
        // varies the text with its length: for n = 1 the byte is 2.
        for (size_t i = 0; i < n; ++i) text += static_cast<char>(1 + (i * 37 + n) % 255);
        // A text that begins and ends with a quote loses them: not this one.
        if (text.front() == '\'') text.front() = 'q';
        EXPECT_EQ(Decode(Encode(text)), text) << n;
    }
}

TEST(PasswdDecode, SingleQuotesAroundThePasswordAreDropped)
{
    EXPECT_EQ(Decode(Encode("'secret'")), "secret");
    EXPECT_EQ(Decode(Encode("'se cret'")), "se cret");
    // A lone quote is both the first and the last character, so it decodes to nothing, just as a
    // pair does.
    EXPECT_EQ(Decode(Encode("'")), "");
    EXPECT_EQ(Decode(Encode("''")), "");
    EXPECT_EQ(Decode(Encode("'secret")), "'secret");
    EXPECT_EQ(Decode(Encode("sec'ret")), "sec'ret");
}

TEST(PasswdDecode, RefusesWhatTheEncoderCannotHaveWritten)
{
    std::string longest = Encode(std::string(127, 'z'));
    ASSERT_EQ(longest.size(), 172u);
    // The rows break the alphabet, the multiple of four, the length, or the place of zeros. AAAA
    // is three zero bytes, and YQAA is an 'a' with two zeros, which is valid as the last group but
    // not with YWJj after it: a text read up to its ending zero cannot produce either.
    const struct {
        const char* label;
        std::string text;
    } cases[] = {
        {"blank", "YW Jj"},
        {"fill character", "YWI="},
        {"hash", "YW#j"},
        {"ampersand", "YW&j"},
        {"quote", "YW'j"},
        {"plus and slash of another alphabet", "YW+/"},
        {"byte above 0x7f", "YWJ\xc3"},
        {"three characters", "YWJ"},
        {"five characters", "YWJjY"},
        {"zero group", "AAAA"},
        {"zero before the end", "YQAAYWJj"},
        {"longer than the result area", longest + "YWJj"},
        {"256 characters", std::string(256, 'Y')},
    };
    for (const auto& c : cases) EXPECT_EQ(Decode(c.text), "<null>") << c.label;
    EXPECT_EQ(Decode(longest), std::string(127, 'z'));
    // Empty and null input are not refusals: both give an empty string, so a null result is left
    // to malformed text.
    EXPECT_EQ(Decode(""), "");
    EXPECT_STREQ(DBrcPasswdDecode(nullptr), "");
}

TEST(PasswdDecode, EachThreadHasItsOwnResultArea)
{
    std::string a = Encode("first-password"), b = Encode("second-password");
    // The pointer is kept and not copied, so that the last check can see whether the other threads
    // wrote into this area.
    char* mine = DBrcPasswdDecode(a.data());
    ASSERT_STREQ(mine, "first-password");

    // Two threads decode at the same moment; neither sees the other's result, and the
    // result of this thread stays as it was.
    std::barrier sync(2);
    std::string seen[2];
    const char* areas[2] = {};
    auto work = [&](int i, std::string text) {
        sync.arrive_and_wait();
        char* out = DBrcPasswdDecode(text.data());
        areas[i] = out;
        // Neither result is read until both threads have decoded, so a shared area would show up
        // as a wrong text. Both threads are also still alive here, so one cannot have been given
        // the area of the other after its end, and the addresses must differ.
        sync.arrive_and_wait();
        seen[i] = out != nullptr ? out : "<null>";
    };
    std::thread t0(work, 0, a), t1(work, 1, b);
    t0.join();
    t1.join();
    EXPECT_EQ(seen[0], "first-password");
    EXPECT_EQ(seen[1], "second-password");
    // Addresses alone are compared: the threads have ended, and their areas may have gone with
    // them.
    EXPECT_NE(areas[0], areas[1]);
    EXPECT_NE(areas[0], mine);
    EXPECT_STREQ(mine, "first-password");
}

TEST(PasswdFuncs, NothingAndTheChoiceOfDecoder)
{
    char text[] = "plain";
    // On two char pointers this compares addresses: the very pointer passed in must come back, not
    // an equal copy.
    EXPECT_EQ(DBrcPasswdNothing(text), text);
    EXPECT_STREQ(DBrcPasswdNothing(nullptr), "");
    // The low byte of the flag decides: 256 is 0x100 and -256 is 0xffffff00, both with a low byte
    // of 0, so they choose the decoder as 0 does, while 0x1ff counts as 0xff.
    const struct {
        int32_t flag;
        CLIPasswdDecode fn;
    } cases[] = {{0, DBrcPasswdDecode}, {1, DBrcPasswdNothing}, {0xff, DBrcPasswdNothing},
                 {256, DBrcPasswdDecode}, {0x1ff, DBrcPasswdNothing}, {-256, DBrcPasswdDecode}};
    for (const auto& c : cases) EXPECT_EQ(SQLGetPasswdDecodeFunc(c.flag), c.fn) << c.flag;
}

}  // namespace
