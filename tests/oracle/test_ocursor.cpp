// Driver configuration read through the registry files and the INI file, and the
// rewriting of parameter markers.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "oracli.h"
#include "pf.h"
#include "support/config.h"

namespace {

// A private user folder (HKEY_CURRENT_USER) and configuration folder (HKEY_LOCAL_MACHINE
// and DBGATE_M.INI) for one test.
class ConfigDirs {
public:
    void UserReg(const std::string& text) { WriteFile(cfg_.UserRegistry(), text); }
    void MachineReg(const std::string& text) { cfg_.Ini("registry.reg", text); }
    void Ini(const std::string& text) { cfg_.Ini("DBGATE_M.INI", text); }

private:
    tsup::PrivateConfig cfg_{nullptr};
};

std::string Key(const char* kind) { return std::string("[Software\\Korvane\\TAMBER/QUILLAM\\6.00\\") + kind + "]\n"; }
std::string Dword(const char* name, uint32_t v)
{
    // The value is written as eight hex digits, so 100 becomes dword:00000064. Quotes, fixed text,
    // digits, newline and terminator take 19 bytes, which leaves 45 for the name; snprintf would
    // cut a longer one.
    char buf[64];
    std::snprintf(buf, sizeof buf, "\"%s\"=dword:%08x\n", name, v);
    return buf;
}

struct LimitCase {
    const char* vcWhat;
    std::string user, machine, ini;
    int16_t iParam, iSelect;
};

// The lookup stops at the first source holding a number, separately for each setting, so one may
// come from the user registry and the other from the machine registry. A setting found in no file
// takes its default, 256 for MaxParam and 1 for SelectSize.
TEST(DriverConfig, PrecedenceDefaultsAndSixteenBits)
{
    const std::string k = Key("ORACLE");
    // Values are cut to 16 signed bits: 70000 - 65536 = 4464 and 40000 - 65536 = -25536. MaxParam
    // then falls back to 256 when the result is below 1, but SelectSize keeps what the cut leaves,
    // 0 or negative. A registry 0 is recognised before the cut: a stored 0 gives SelectSize its
    // default 1, whereas 65536 gives 0. In the INI file a SelectSize of 0 is taken as it stands.
    const LimitCase cases[] = {
        {"nothing anywhere", "", "", "", 256, 1},
        {"user registry first", k + Dword("MaxParam", 100) + Dword("SelectSize", 10),
         k + Dword("MaxParam", 200) + Dword("SelectSize", 20), "[ORACLE]\nMaxParam=300\nSelectSize=30\n", 100, 10},
        {"machine registry second", "", k + Dword("MaxParam", 200) + Dword("SelectSize", 20),
         "[ORACLE]\nMaxParam=300\nSelectSize=30\n", 200, 20},
        {"INI file third", "", "", "[oracle]\nMaxParam = 300\nSelectSize=30\n", 300, 30},
        {"each value on its own", k + Dword("SelectSize", 10), k + Dword("MaxParam", 200), "", 200, 10},
        {"a registry 0 is the default and ends the search", k + Dword("MaxParam", 0) + Dword("SelectSize", 0),
         k + Dword("MaxParam", 200) + Dword("SelectSize", 20), "", 256, 1},
        {"a text value is no answer", k + "\"MaxParam\"=\"100\"\n", k + Dword("MaxParam", 200), "", 200, 1},
        {"registry 70000 is 4464", k + Dword("MaxParam", 70000) + Dword("SelectSize", 70000), "", "", 4464, 4464},
        // A limit of no items after the cut falls back to the default.
        {"registry 65536 cuts to 0", k + Dword("MaxParam", 65536) + Dword("SelectSize", 65536), "", "", 256, 0},
        {"registry 40000 cuts negative", k + Dword("MaxParam", 40000) + Dword("SelectSize", 40000), "", "", 256,
         -25536},
        {"INI 0 stays 0 but for the limit", "", "", "[ORACLE]\nMaxParam=0\nSelectSize=0\n", 256, 0},
        {"INI negative", "", "", "[ORACLE]\nMaxParam=-5\nSelectSize=-5\n", 256, -5},
        {"INI 70000 is 4464", "", "", "[ORACLE]\nMaxParam=70000\nSelectSize=70000\n", 4464, 4464},
        {"INI key without a number", "", "", "[ORACLE]\nMaxParam=\nSelectSize=x\n", 256, 0},
        {"another kind's key and section are not read", Key("ORA2") + Dword("MaxParam", 5), Key("ORA2"),
         "[ORA2]\nSelectSize=7\n", 256, 1},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.vcWhat);
        // Each row gets new folders, so that it does not read the files of the row before.
        ConfigDirs dirs;
        dirs.UserReg(c.user);
        dirs.MachineReg(c.machine);
        dirs.Ini(c.ini);
        EXPECT_EQ(GetParamSiz("ORACLE"), c.iParam);
        EXPECT_EQ(GetSelectSiz("ORACLE"), c.iSelect);
        // A connect's snapshot gives the same, each of the three files read at most once.
        pf::FileSnapshot files;
        // Both calls share the snapshot and come in the opposite order to the calls above, so the
        // answers may not depend on which setting is read first. Without sharing, two settings
        // over three files could cost six reads.
        EXPECT_EQ(GetSelectSiz("ORACLE", &files), c.iSelect);
        EXPECT_EQ(GetParamSiz("ORACLE", &files), c.iParam);
        EXPECT_LE(files.DiskReads(), 3u);
    }
}

TEST(DriverConfig, KindNameChoosesKeyAndSection)
{
    ConfigDirs dirs;
    // For ORA2 the number 22 comes from a registry key and 5 from an INI section, so the name has
    // to select both. SelectSize is absent from the registry text, which sends its lookup on to
    // the INI file.
    dirs.UserReg(Key("ORACLE") + Dword("MaxParam", 11) + Key("ORA2") + Dword("MaxParam", 22));
    dirs.Ini("[ORA2]\nSelectSize=5\n[ORACLE]\nSelectSize=6\n");
    EXPECT_EQ(GetParamSiz("ORA2"), 22);
    EXPECT_EQ(GetSelectSiz("ORA2"), 5);
    EXPECT_EQ(GetParamSiz("ora2"), 22);  // keys compare case-insensitively
    // No name, or an empty one, is ORACLE.
    EXPECT_EQ(GetParamSiz(nullptr), 11);
    EXPECT_EQ(GetParamSiz(""), 11);
    EXPECT_EQ(GetSelectSiz(""), 6);
}

TEST(DriverConfig, NumberAsDouble)
{
    const std::string k = Key("ORACLE");
    // The setting can turn the option bit on but not off: a number other than 0, such as 7, sets
    // the bit, while 0 leaves fOpt as it was. A 0 in the user registry is still an answer and
    // hides the machine's 1.
    struct Case {
        const char* vcWhat;
        std::string user, machine;
        uint32_t fOptBefore, fOptAfter;
    } cases[] = {
        {"nothing", "", "", 0, 0},
        {"user registry", k + Dword("NUMBER_2_DOUBLE", 1), "", 0, ORA_OPT_NUMBER_DOUBLE},
        {"machine registry", "", k + Dword("NUMBER_2_DOUBLE", 7), 0, ORA_OPT_NUMBER_DOUBLE},
        {"user 0 answers before the machine", k + Dword("NUMBER_2_DOUBLE", 0), k + Dword("NUMBER_2_DOUBLE", 1), 0,
         0},
        {"never cleared", k + Dword("NUMBER_2_DOUBLE", 0), "", ORA_OPT_NUMBER_DOUBLE | ORA_OPT_DBCS,
         ORA_OPT_NUMBER_DOUBLE | ORA_OPT_DBCS},
        {"other bits kept", k + Dword("NUMBER_2_DOUBLE", 1), "", ORA_OPT_AUTOCOMMIT,
         ORA_OPT_AUTOCOMMIT | ORA_OPT_NUMBER_DOUBLE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vcWhat);
        ConfigDirs dirs;
        dirs.UserReg(c.user);
        dirs.MachineReg(c.machine);
        dirs.Ini("[ORACLE]\nNUMBER_2_DOUBLE=1\n");  // not an INI setting
        DbcInfo rec{};
        rec.fOpt = c.fOptBefore;
        ORASetDbcOpt(&rec, "ORACLE");
        EXPECT_EQ(rec.fOpt, c.fOptAfter);
        pf::FileSnapshot files;
        // The first call may have set the bit and a second call would not clear it, so the
        // starting value is put back before the snapshot is tried.
        rec.fOpt = c.fOptBefore;
        ORASetDbcOpt(&rec, "ORACLE", &files);
        EXPECT_EQ(rec.fOpt, c.fOptAfter);
    }
    ORASetDbcOpt(nullptr, "ORACLE");
}

// ---- parameter markers ------------------------------------------------------------------------

struct MarkerCase {
    const char* vcWhat;
    const char* vcLocale;
    std::string sql;
    int32_t cb;  // -1: the text's length
    int16_t cParam;
    std::string out;
};

TEST(HostParams, CountAndRewrite)
{
    // A marker is a question mark outside both kinds of quotes, and its replacement numbers it
    // from 0 in order. The length can end the text before a later marker: the first 5 bytes of
    // "a=? and b=?" are "a=? a", which holds one marker and becomes "a=:A0 a".
    const MarkerCase cases[] = {
        {"plain", "C", "select * from t where a = ? and b = ?", -1, 2, "select * from t where a = :A0 and b = :A1"},
        {"inside an apostrophe literal", "C", "update t set a = ? where b = '?'", -1, 1,
         "update t set a = :A0 where b = '?'"},
        {"inside a quoted identifier", "C", "select \"a?\" from t where c = ?", -1, 1,
         "select \"a?\" from t where c = :A0"},
        {"doubled apostrophes", "C", "values ('it''s ?', ?)", -1, 1, "values ('it''s ?', :A0)"},
        {"apostrophe inside double quotes", "C", "select \"o'k\" from t where a = ?", -1, 1,
         "select \"o'k\" from t where a = :A0"},
        {"double quote inside a literal", "C", "values ('say \"?', ?)", -1, 1, "values ('say \"?', :A0)"},
        {"an open literal runs to the end", "C", "values ('?, ?)", -1, 0, "values ('?, ?)"},
        {"markers side by side", "C", "???", -1, 3, ":A0:A1:A2"},
        {"the length ends the text", "C", "a=? and b=?", 5, 1, "a=:A0 a"},
        {"the terminator ends the text", "C", std::string("a=?\0?", 5), 5, 1, "a=:A0"},
        {"length 0", "C", "?", 0, 0, ""},
        {"negative length", "C", "?", -5, 0, ""},
        {"Shift-JIS text", "ja_JP.SJIS", "select '\x95\x5c' from \"\x83\x65\" where a = ?", -1, 1,
         "select '\x95\x5c' from \"\x83\x65\" where a = :A0"},
        // A byte below 0x40 never continues a character: a lead byte before a question
        // mark or an apostrophe stands alone, and the marker or the quote is seen.
        {"Shift-JIS lead byte before a question mark", "ja_JP.SJIS", "a = \x81? and b = ?", -1, 2,
         "a = \x81:A0 and b = :A1"},
        {"Shift-JIS lead byte before an apostrophe", "ja_JP.SJIS", "a = '\x81' or b = ?", -1, 1,
         "a = '\x81' or b = :A0"},
        {"Shift-JIS lead byte ending a literal", "ja_JP.SJIS", "update t set /* x */ a = 'x\x81', b = ?", -1, 1,
         "update t set /* x */ a = 'x\x81', b = :A0"},
        {"Shift-JIS trail byte 0x40 and above", "ja_JP.SJIS", "a = '\x81\x40' and b = ?", -1, 1,
         "a = '\x81\x40' and b = :A0"},
        {"the same bytes in UTF-8", "C.UTF-8", "a = '\x81' or b = ?", -1, 1, "a = '\x81' or b = :A0"},
        {"UTF-8 text", "en_US.UTF-8", "select '\xc3\xa9?' from \"\xe6\x97\xa5?\" where a = ? -- \xe6\x97\xa5", -1,
         1, "select '\xc3\xa9?' from \"\xe6\x97\xa5?\" where a = :A0 -- \xe6\x97\xa5"},
        {"a character the length cuts", "ja_JP.SJIS", "?\x95\x5c", 2, 1, ":A0\x95"},
    };
    for (const MarkerCase& c : cases) {
        SCOPED_TRACE(c.vcWhat);
        // Which bytes form one character depends on the character set, chosen here through LC_ALL,
        // so the variable has to stay set for both calls below.
        ScopedEnv locale("LC_ALL", c.vcLocale);
        // In the table -1 asks for the whole text, which is why the negative-length row uses -5.
        const int32_t cb = c.cb == -1 ? static_cast<int32_t>(c.sql.size()) : c.cb;
        EXPECT_EQ(ORACntHostParam(c.sql.data(), cb), c.cParam);
        // A marker grows from 1 byte to at most 5, as in :A999, so 4 extra bytes for each marker
        // and 1 for the terminator are enough. The # filling would show up in the result if the
        // terminator were not written.
        std::string buf(c.sql.size() + 4 * static_cast<size_t>(c.cParam > 0 ? c.cParam : 0) + 1, '#');
        ORAConvertHostParam(buf.data(), c.sql.data(), cb);
        EXPECT_EQ(std::string(buf.c_str()), c.out);
    }
    EXPECT_EQ(ORACntHostParam(nullptr, 10), 0);
}

// A text given by its length needs no terminator: the walk reads nothing past the
// length, also when a lead byte ends it.
TEST(HostParams, TextWithoutTerminator)
{
    for (const char* locale : {"ja_JP.SJIS", "C.UTF-8"}) {
        SCOPED_TRACE(locale);
        ScopedEnv env("LC_ALL", locale);
        for (std::string sql : {std::string("a = ?\x95"), std::string("a = ?\xE3\x83"), std::string("?")}) {
            // A heap block of exactly the text's size lets a memory checker report a read even one
            // byte past the length.
            std::unique_ptr<char[]> text(new char[sql.size()]);
            std::memcpy(text.get(), sql.data(), sql.size());
            const auto cb = static_cast<int32_t>(sql.size());
            EXPECT_EQ(ORACntHostParam(text.get(), cb), 1);
            std::string out(sql.size() + 5, '#');
            ORAConvertHostParam(out.data(), text.get(), cb);
            EXPECT_EQ(std::string(out.c_str()).substr(0, sql.size() == 1 ? 3 : 7), sql.size() == 1 ? ":A0" : "a = :A0");
        }
    }
}

TEST(HostParams, NumberingPastAThousand)
{
    std::string sql;
    // The 1013 markers are numbered 0 to 1012. After 999 the letter moves on and the number starts
    // again, so marker 1000 is :B0 and marker 1012 is :B12. That keeps a name here within 5
    // characters, which the 4 extra bytes for each marker in buf rely on.
    for (int i = 0; i < 1013; ++i) sql += i == 0 ? "?" : ",?";
    EXPECT_EQ(ORACntHostParam(sql.c_str(), static_cast<int32_t>(sql.size())), 1013);
    std::string buf(sql.size() + 4 * 1013 + 1, '#');
    ORAConvertHostParam(buf.data(), sql.c_str(), static_cast<int32_t>(sql.size()));
    std::string out = buf.c_str();
    EXPECT_EQ(out.substr(0, 9), ":A0,:A1,:");
    EXPECT_NE(out.find(",:A998,:A999,:B0,:B1,"), std::string::npos);  // marker 1000 is the 1001st
    EXPECT_EQ(out.substr(out.size() - 10), ",:B11,:B12");  // marker 1012 ends it
    EXPECT_EQ(out.find(":A1000"), std::string::npos);
}

TEST(HostParams, CountPastSixteenBitsStaysNegative)
{
    // 32768 no longer fits int16_t, and 65537 cut to 16 bits would be 1, a count that looks valid.
    // The result has to stay negative once the limit is passed, so a caller can tell the overflow
    // by the sign.
    for (int n : {32767, 32768, 65537}) {
        std::string sql(static_cast<size_t>(n), '?');
        int16_t c = ORACntHostParam(sql.c_str(), static_cast<int32_t>(sql.size()));
        if (n <= 32767)
            EXPECT_EQ(c, n);
        else
            EXPECT_LT(c, 0) << n;
    }
}

}  // namespace
