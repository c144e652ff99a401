// Locale choice, code sets, character stepping and conversion.
#include "pf.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Sets the locale variables for one test and puts the old values back.
class ScopedLocaleEnv {
public:
    // A null argument removes its variable, while an empty string sets it to empty; the locale
    // tests need both states. The environment belongs to the whole process, so no other thread
    // should read or change it while one of these objects lives.
    ScopedLocaleEnv(const char* lcAll, const char* lcMessages, const char* lang)
    {
        const char* values[] = {lcAll, lcMessages, lang};
        for (int i = 0; i < 3; ++i) {
            const char* old = std::getenv(kNames[i]);
            // The old value is copied before setenv runs, because the pointer from getenv may not
            // survive a change to the environment. An empty optional records that the variable was
            // not set at all, which differs from set but empty.
            saved_[i] = old ? std::optional<std::string>(old) : std::nullopt;
            if (values[i])
                setenv(kNames[i], values[i], 1);
            else
                unsetenv(kNames[i]);
        }
    }
    ~ScopedLocaleEnv()
    {
        for (int i = 0; i < 3; ++i) {
            if (saved_[i])
                setenv(kNames[i], saved_[i]->c_str(), 1);
            else
                unsetenv(kNames[i]);
        }
    }
private:
    // The order must match the values array in the constructor, since both are walked with the
    // same index, as is saved_.
    static constexpr const char* kNames[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    std::optional<std::string> saved_[3];
};

TEST(PfLocale, NameLanguageAndCodeSet)
{
    // Language and code set are judged apart: "en_US.SJIS" keeps the language of the other en_US
    // rows but gets Cp932. "ja_JP@SJIS" has no dot, so it names no code set and falls back to
    // Utf8.
    struct Case {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        const char* wantName;   // null: no locale set
        // Not compared in rows without a locale; there the test expects the output to keep its
        // starting value.
        uint16_t wantLang;
        pf::CodeSet wantSet;
    };
    using pf::CodeSet;
    const Case cases[] = {
        {nullptr, nullptr, nullptr, nullptr, 0, CodeSet::Utf8},
        {"", "", "", nullptr, 0, CodeSet::Utf8},
        {nullptr, nullptr, "ja_JP.SJIS", "ja_JP.SJIS", 0x411, CodeSet::Cp932},
        {nullptr, nullptr, "ja_JP.UTF-8", "ja_JP.UTF-8", 0x411, CodeSet::Utf8},
        {nullptr, nullptr, "ja", "ja", 0x411, CodeSet::Utf8},
        {nullptr, nullptr, "C", "C", 0x409, CodeSet::Utf8},
        {nullptr, nullptr, "en_US.UTF-8", "en_US.UTF-8", 0x409, CodeSet::Utf8},
        // LC_ALL before LC_MESSAGES before LANG; empty ones are skipped.
        {"ja_JP.sjis", "en_US.UTF-8", "C", "ja_JP.sjis", 0x411, CodeSet::Cp932},
        {"", "en_US.UTF-8", "ja_JP.SJIS", "en_US.UTF-8", 0x409, CodeSet::Utf8},
        {nullptr, "", "ja_JP.SJIS", "ja_JP.SJIS", 0x411, CodeSet::Cp932},
        // The code set is the text between '.' and '@', in any case.
        {"ja_JP.Shift_JIS@mod", nullptr, nullptr, "ja_JP.Shift_JIS@mod", 0x411, CodeSet::Cp932},
        {"ja_JP.shift-jis", nullptr, nullptr, "ja_JP.shift-jis", 0x411, CodeSet::Cp932},
        {"ja_JP.cp932", nullptr, nullptr, "ja_JP.cp932", 0x411, CodeSet::Cp932},
        {"ja_JP.Windows-31J", nullptr, nullptr, "ja_JP.Windows-31J", 0x411, CodeSet::Cp932},
        {"ja_JP.MS932", nullptr, nullptr, "ja_JP.MS932", 0x411, CodeSet::Cp932},
        {"ja_JP.ms_kanji", nullptr, nullptr, "ja_JP.ms_kanji", 0x411, CodeSet::Cp932},
        {"ja_JP.eucJP", nullptr, nullptr, "ja_JP.eucJP", 0x411, CodeSet::Utf8},
        {"ja_JP.SJISX", nullptr, nullptr, "ja_JP.SJISX", 0x411, CodeSet::Utf8},
        {"ja_JP@SJIS", nullptr, nullptr, "ja_JP@SJIS", 0x411, CodeSet::Utf8},
        {"en_US.SJIS", nullptr, nullptr, "en_US.SJIS", 0x409, CodeSet::Cp932},
    };
    for (const Case& c : cases) {
        // Built anew in each round and destroyed at its end, so a case never sees the variables of
        // the one before.
        ScopedLocaleEnv env(c.lcAll, c.lcMessages, c.lang);
        SCOPED_TRACE(c.wantName ? c.wantName : "(none)");
        // Marker values: when no locale is set, both calls must return false and leave their
        // outputs alone.
        std::string name = "untouched";
        uint16_t lang = 0xFFFF;
        EXPECT_EQ(pf::LocaleName(&name), c.wantName != nullptr);
        EXPECT_EQ(pf::UserLanguage(&lang), c.wantName != nullptr);
        if (c.wantName) {
            EXPECT_EQ(name, c.wantName);
            EXPECT_EQ(lang, c.wantLang);
        } else {
            EXPECT_EQ(name, "untouched");
            EXPECT_EQ(lang, 0xFFFF);
        }
        EXPECT_EQ(pf::LocaleCodeSet(), c.wantSet);
    }
}

TEST(PfChars, LeadBytes)
{
    struct Case {
        uint8_t c;
        bool cp932;
        bool utf8;
    };
    // The rows sit on both sides of each range edge. For Cp932 lead bytes run from 0x81 to 0x9F
    // and from 0xE0 to 0xFC; for Utf8 from 0xC2 to 0xF4. So 0xE0 leads in both, 0xF5 only in
    // Cp932, and 0xA0 in neither.
    const Case cases[] = {
        {0x00, false, false}, {0x41, false, false}, {0x7F, false, false}, {0x80, false, false},
        {0x81, true, false},  {0x9F, true, false},  {0xA0, false, false}, {0xB1, false, false},
        {0xC1, false, false}, {0xC2, false, true},  {0xDF, false, true},  {0xE0, true, true},
        {0xEF, true, true},   {0xF4, true, true},   {0xF5, true, false},  {0xFC, true, false},
        {0xFD, false, false}, {0xFF, false, false},
    };
    for (const Case& c : cases) {
        // Cast so that the trace shows a number; a uint8_t would print as a character.
        SCOPED_TRACE(static_cast<int>(c.c));
        EXPECT_EQ(pf::IsDBCSLeadByte(c.c, pf::CodeSet::Cp932), c.cp932);
        EXPECT_EQ(pf::IsDBCSLeadByte(c.c, pf::CodeSet::Utf8), c.utf8);
    }
}

TEST(PfChars, CharNext)
{
    struct Case {
        const char* text;
        pf::CodeSet cs;
        // Bytes from the start of text to the next character. It is 0 only at the terminator and
        // at least 1 elsewhere, so a loop over a string moves on even through malformed bytes and
        // cannot jump over the end.
        int step;
    };
    using pf::CodeSet;
    // A lead byte only announces a length; the bytes after it decide. 0xE3 announces three under
    // Utf8, yet "\xE3\x41\x42" steps 1 because 0x41 cannot continue it, and "\xE3\x83" steps 2
    // because the terminator comes next.
    const Case cases[] = {
        {"", CodeSet::Cp932, 0},
        {"ab", CodeSet::Cp932, 1},
        {"\x83\x81x", CodeSet::Cp932, 2},
        {"\x83\x61x", CodeSet::Cp932, 2},   // a trail byte may look like 'a'
        {"\x83", CodeSet::Cp932, 1},        // a lead byte before the terminator
        {"\xB1x", CodeSet::Cp932, 1},       // half-width katakana
        // A byte below 0x40, or 0x7F, never continues a character: it stands for itself.
        {"\x81'x", CodeSet::Cp932, 1},
        {"\x81?x", CodeSet::Cp932, 1},
        {"\x81\x3F", CodeSet::Cp932, 1},
        {"\x81\x7F", CodeSet::Cp932, 1},
        {"\x81\x01", CodeSet::Cp932, 1},
        {"\x81\x40x", CodeSet::Cp932, 2},  // the lowest trail byte
        {"\x81\x7E", CodeSet::Cp932, 2},
        {"\xFC\xFC", CodeSet::Cp932, 2},
        {"", CodeSet::Utf8, 0},
        {"ab", CodeSet::Utf8, 1},
        {"\xC3\xA9x", CodeSet::Utf8, 2},
        {"\xE3\x83\xA1x", CodeSet::Utf8, 3},
        {"\xF0\x9F\x98\x80x", CodeSet::Utf8, 4},
        {"\xE3\x83", CodeSet::Utf8, 2},     // cut at the terminator
        {"\xE3\x41\x42", CodeSet::Utf8, 1}, // cut by a byte that cannot continue
        {"\x80\x80", CodeSet::Utf8, 1},     // a stray continuation byte
        {"\xC0\x80", CodeSet::Utf8, 1},     // not a lead byte
        {"\xFF", CodeSet::Utf8, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
        EXPECT_EQ(pf::CharNext(c.text, c.cs) - c.text, c.step);
    }
    EXPECT_EQ(pf::CharNext(nullptr, CodeSet::Utf8), nullptr);
}

// Stepping within a length reads nothing at or past the end: a character the end cuts
// stops there.
TEST(PfChars, CharNextInStopsAtTheEnd)
{
    struct Case {
        const char* bytes;
        // How many of the bytes may be read. The same text appears with different lengths: the
        // three bytes E3 83 A1 step 2 when cb is 2, and 1 when cb is 1.
        size_t cb;
        pf::CodeSet cs;
        int step;
    };
    using pf::CodeSet;
    const Case cases[] = {
        {"\x83\x81", 1, CodeSet::Cp932, 1}, {"\x83\x81", 2, CodeSet::Cp932, 2},
        {"\xE3\x83\xA1", 2, CodeSet::Utf8, 2}, {"\xE3\x83\xA1", 1, CodeSet::Utf8, 1},
        {"\xF0\x9F\x98\x80", 4, CodeSet::Utf8, 4}, {"ab", 1, CodeSet::Utf8, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.bytes, c.cb)));
        // Exactly the bytes, no terminator: a read past them shows under AddressSanitizer.
        std::unique_ptr<char[]> text(new char[c.cb]);
        std::memcpy(text.get(), c.bytes, c.cb);
        EXPECT_EQ(pf::CharNextIn(text.get(), text.get() + c.cb, c.cs) - text.get(), c.step);
    }
    // Start equals end, so the pointer must come back unmoved although a readable character stands
    // there.
    const char* empty = "x";
    EXPECT_EQ(pf::CharNextIn(empty, empty, CodeSet::Utf8), empty);
}

TEST(PfChars, CaseChangesSkipTrailBytes)
{
    struct Case {
        const char* in;
        pf::CodeSet cs;
        bool upper;
        const char* want;
    };
    using pf::CodeSet;
    // Only ASCII letters change, and only where they are whole characters. In Cp932 the pair 83 61
    // stays together, so its 0x61 is not raised to 0x41 while the "abc" after it becomes "ABC".
    // The literals are split because a hex escape would otherwise swallow the letters a to f that
    // follow.
    const Case cases[] = {
        {"\x83\x61" "abc", CodeSet::Cp932, true, "\x83\x61" "ABC"},
        {"\x83\x41" "ABC", CodeSet::Cp932, false, "\x83\x41" "abc"},
        {"ab\x83", CodeSet::Cp932, true, "AB\x83"},
        {"Scott@Orcl", CodeSet::Cp932, true, "SCOTT@ORCL"},
        {"\xE3\x83\xA1z\xC3\xA9Z", CodeSet::Utf8, true, "\xE3\x83\xA1Z\xC3\xA9Z"},
        {"\xE3\x83\xA1z\xC3\xA9Z", CodeSet::Utf8, false, "\xE3\x83\xA1z\xC3\xA9z"},
        // Under UTF-8 0x83 is a character of its own, so the 'a' after it changes.
        {"\x83\x61", CodeSet::Utf8, true, "\x83\x41"},
        {"", CodeSet::Utf8, true, ""},
    };
    for (const Case& c : cases) {
        // A writable copy, since the case functions work in place. The length stays the same, as
        // the changes replace single bytes.
        std::string s = c.in;
        SCOPED_TRACE(testing::PrintToString(s));
        if (c.upper)
            pf::CharUpper(s.data(), c.cs);
        else
            pf::CharLower(s.data(), c.cs);
        EXPECT_EQ(s, c.want);
    }
    // A null text must be accepted and ignored in both directions.
    pf::CharUpper(nullptr, CodeSet::Cp932);
    pf::CharLower(nullptr, CodeSet::Utf8);
}

TEST(PfChars, ToLocale)
{
    struct Case {
        const char* in;
        pf::CodeSet cs;
        std::string want;
    };
    using pf::CodeSet;
    // The input is taken as UTF-8. For Cp932 the first three characters shrink from nine bytes to
    // six, and whatever cannot be converted becomes a question mark: "\xE3\x83" followed by b
    // gives one mark for the two cut bytes and keeps the b. For Utf8 the bytes pass through
    // unchecked, so a stray 0xFF stays.
    const Case cases[] = {
        {"\xE3\x83\xA1\xE3\x83\xA2\xE3\x83\xAA", CodeSet::Cp932, "\x83\x81\x83\x82\x83\x8A"},
        {"ORA-00942 table", CodeSet::Cp932, "ORA-00942 table"},
        {"", CodeSet::Cp932, ""},
        {"a\xF0\x9F\x98\x80" "b", CodeSet::Cp932, "a?b"},     // no CP932 form
        {"a\xFF" "b", CodeSet::Cp932, "a?b"},                 // not UTF-8
        {"a\xE3\x83", CodeSet::Cp932, "a?"},                  // cut at the end
        {"\xE3\x83" "b", CodeSet::Cp932, "?b"},               // cut in the middle
        {"\xE3\x83\xA1\xE3\x83\xA2\xE3\x83\xAA", CodeSet::Utf8,
         "\xE3\x83\xA1\xE3\x83\xA2\xE3\x83\xAA"},
        {"a\xFF" "b", CodeSet::Utf8, "a\xFF" "b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.in)));
        EXPECT_EQ(pf::ToLocale(c.in, c.cs), c.want);
    }
    EXPECT_EQ(pf::ToLocale(nullptr, CodeSet::Cp932), "");
}

TEST(PfChars, ToLocaleLongTextsAndThreads)
{
    // Each round adds 14 bytes of input and 8 of output, so 7000 bytes must become 4000. That is
    // long enough to show a result cut at a small fixed buffer, and the unconvertible character in
    // every round shows that conversion resumes correctly after each replacement.
    std::string in, want;
    for (int i = 0; i < 500; ++i) {
        in += "\xE3\x83\xA1\xE3\x83\xA2\xE3\x83\xAA\xF0\x9F\x98\x80x";
        want += "\x83\x81\x83\x82\x83\x8A?x";
    }
    EXPECT_EQ(pf::ToLocale(in.c_str(), pf::CodeSet::Cp932), want);

    std::vector<std::thread> threads;
    // One slot for each thread, sized before any starts, so the threads write to separate elements
    // and need no lock. The strings in and want are only read from here on.
    std::vector<int> bad(8, 0);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            // Repeated calls overlap across the threads, so conversion state shared between them
            // without protection could surface as a wrong result.
            for (int i = 0; i < 20; ++i)
                if (pf::ToLocale(in.c_str(), pf::CodeSet::Cp932) != want)
                    ++bad[t];
        });
    // Every thread must be joined before bad is read, and before the locals they hold by reference
    // go away.
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(bad, std::vector<int>(8, 0));
}

}  // namespace
