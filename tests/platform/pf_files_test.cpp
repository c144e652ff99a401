// Directories, INI files, the registry files and private append files.
#include "pf.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "support/files.h"

namespace fs = std::filesystem;

namespace {

// Sets environment variables for one test and puts the old values back.
class ScopedEnv {
public:
    // Restores in reverse order of the Set calls, because one variable may be set more than once.
    // With HOME=/a, Set to /b and then /c saves "/a" and "/b"; going backwards writes /b and then
    // /a, so the value from before the first Set is the one that stays.
    ~ScopedEnv()
    {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second)
                setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                unsetenv(it->first.c_str());
        }
    }
    // A null value unsets the variable.
    void Set(const char* name, const char* value)
    {
        // The old value is copied into a std::string before setenv or unsetenv runs, since either
        // may invalidate the pointer getenv returned. A variable that was unset is saved as
        // nullopt, which keeps it apart from one that was set to an empty string.
        const char* old = std::getenv(name);
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
private:
    // One entry for each Set call, in call order, not one for each name. The destructor depends on
    // that order.
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// ---- directories ----------------------------------------------------------------

TEST(PfDirs, ConfigDirectoriesFollowTheEnvironment)
{
    // A null input leaves that variable unset for the row, while "" sets it to an empty value. The
    // rows expect the same answers for both.
    struct Case {
        const char* configDir;
        const char* xdgConfig;
        const char* xdgData;
        const char* home;
        const char* wantConfig;
        const char* wantUserConfig;
        const char* wantUserData;
    };
    // DBGATE_CONFIG_DIR is taken as it stands, whereas the XDG directories get "/dbgate" added:
    // /x/cfg gives /x/cfg/dbgate. Without a usable XDG value the user directories are built from
    // HOME, and the machine's directory falls back to /etc/dbgate.
    const Case cases[] = {
        {"/srv/cfg", "/x/cfg", "/x/data", "/home/u", "/srv/cfg", "/x/cfg/dbgate", "/x/data/dbgate"},
        {nullptr, nullptr, nullptr, "/home/u", "/etc/dbgate", "/home/u/.config/dbgate",
         "/home/u/.local/share/dbgate"},
        {"", "", "", "/home/u", "/etc/dbgate", "/home/u/.config/dbgate",
         "/home/u/.local/share/dbgate"},
        // A relative XDG directory is not usable and falls back to the home folder.
        {nullptr, "rel/cfg", "rel/data", "/home/u", "/etc/dbgate", "/home/u/.config/dbgate",
         "/home/u/.local/share/dbgate"},
        // Without any home there is no user directory (never a relative one).
        {nullptr, nullptr, nullptr, nullptr, "/etc/dbgate", "", ""},
    };
    for (const Case& c : cases) {
        // Built inside the loop so that each row's variables are put back before the next row
        // starts. Every row sets all four, nulls included, so nothing from the environment of the
        // test run reaches the results.
        ScopedEnv env;
        env.Set("DBGATE_CONFIG_DIR", c.configDir);
        env.Set("XDG_CONFIG_HOME", c.xdgConfig);
        env.Set("XDG_DATA_HOME", c.xdgData);
        env.Set("HOME", c.home);
        SCOPED_TRACE(c.wantUserConfig);
        EXPECT_EQ(pf::ConfigDir(), c.wantConfig);
        EXPECT_EQ(pf::UserConfigDir(), c.wantUserConfig);
        EXPECT_EQ(pf::UserDataDir(), c.wantUserData);
    }
}

TEST(PfDirs, ExeAndModuleDirectories)
{
    // The expected directory comes from the kernel's link to the running program, so it doesn't
    // depend on how the test was started or on the current directory.
    std::string exe = fs::read_symlink("/proc/self/exe").parent_path().string();
    EXPECT_EQ(pf::ExeDir(), exe);
    // pf is linked statically, so its code lives in the executable.
    EXPECT_EQ(pf::ModuleDirOf(reinterpret_cast<const void*>(&pf::ExeDir)), exe);
    // Where the C library lives differs between systems, so only the form of the answer is
    // checked: not empty, absolute and without a trailing slash. The last check matters to callers
    // that compare directories as strings.
    std::string libcDir = pf::ModuleDirOf(reinterpret_cast<const void*>(&strlen));
    ASSERT_FALSE(libcDir.empty());
    EXPECT_EQ(libcDir[0], '/');
    EXPECT_NE(libcDir.back(), '/');
    EXPECT_EQ(pf::ModuleDirOf(nullptr), "");
}

TEST(PfDirs, FileExistsAndJoinPath)
{
    // FileExists follows links and accepts regular files: "link" counts because its target is
    // there, "dangling" doesn't because its target isn't, and a directory is refused although it
    // exists.
    TempDir tmp("pftest");
    WriteFile(tmp / "f.txt", "x");
    fs::create_symlink(tmp / "f.txt", tmp / "link");
    fs::create_symlink(tmp / "missing", tmp / "dangling");
    EXPECT_TRUE(pf::FileExists(tmp / "f.txt"));
    EXPECT_TRUE(pf::FileExists(tmp / "link"));
    EXPECT_FALSE(pf::FileExists(tmp / "dangling"));
    EXPECT_FALSE(pf::FileExists(tmp.path()));
    EXPECT_FALSE(pf::FileExists(tmp / "missing"));
    EXPECT_FALSE(pf::FileExists(""));

    // A slash is added only when the first part is not empty and doesn't already end in one. An
    // empty first part must leave "b" relative; a slash there would turn it into a path from the
    // root.
    EXPECT_EQ(pf::JoinPath("/a", "b"), "/a/b");
    EXPECT_EQ(pf::JoinPath("/a/", "b"), "/a/b");
    EXPECT_EQ(pf::JoinPath("/", "b"), "/b");
    EXPECT_EQ(pf::JoinPath("", "b"), "b");
}

// The whole text, whatever its size beside the reader's block, and nothing for what
// is not a regular file.
TEST(PfDirs, ReadRegularFileReadsTheWholeText)
{
    TempDir tmp("pftest");
    // The sizes lie at 0, just below, at and just above 8192, at twice that and between multiples,
    // where a loop that reads in blocks may stop early or read once too often.
    for (size_t cb : {0, 1, 100, 8191, 8192, 8193, 16384, 20000}) {
        SCOPED_TRACE(cb);
        std::string text(cb, '\0');
        // The letters repeat every 23 bytes, which doesn't divide 8192, so a lost, doubled or
        // swapped block of that size shows up. Byte 0 is 'a', but byte 8192 is 'e', because 8192 =
        // 356 * 23 + 4.
        for (size_t i = 0; i < cb; ++i)
            text[i] = static_cast<char>('a' + i % 23);
        WriteFile(tmp / "f", text);
        // Starts with text in it to prove that the content is replaced, not appended to. For the
        // file of 0 bytes this is what shows that the string gets cleared.
        std::string out = "stale";
        ASSERT_TRUE(pf::ReadRegularFile(tmp / "f", &out));
        EXPECT_EQ(out, text);
    }
    // Nothing writes to this FIFO, so a plain blocking open for reading would hang the test
    // instead of failing it.
    ASSERT_EQ(mkfifo((tmp / "fifo").c_str(), 0600), 0);
    std::string out = "stale";
    EXPECT_FALSE(pf::ReadRegularFile(tmp / "fifo", &out));
    // A refusal clears the output too, so a caller can't take old text for the file's. The
    // refusals after this start from an empty string and check the return value alone.
    EXPECT_EQ(out, "");
    EXPECT_FALSE(pf::ReadRegularFile(tmp.path(), &out));
    EXPECT_FALSE(pf::ReadRegularFile(tmp / "missing", &out));
    EXPECT_FALSE(pf::ReadRegularFile("", &out));
}

// ---- INI files ------------------------------------------------------------------

const char kIni[] =
    "; a comment\n"
    "# another one\n"
    "[Oracle]\n"
    "MaxParam = 300\n"
    "SelectSize=  42abc \n"
    "Neg=-7\n"
    "Plus=+5\n"
    "Bad=x\n"
    "Empty=\n"
    "Big=99999999999\n"
    "Small=-99999999999\n"
    "Max=2147483647\n"
    "MaxPlus1=2147483648\n"
    "Min=-2147483648\n"
    "  Name  =  Hello World  \n"
    "; Hidden=1\n"
    "#Hidden2=1\n"
    "Dup=first\n"
    "Dup=second\n"
    "NoEquals\n"
    "Eq=a=b\n"
    "[oracle]\n"
    "MaxParam=999\n"
    "OnlyInSecond=1\n"
    "[Other]\n"
    "Other=1\n"
    "[Broken\n"
    "InBroken=1\n";

// Runs each test twice, with the same text written with LF and with CRLF line ends, and expects
// identical answers. GoogleTest makes a new fixture object for every test, so snap_ starts with no
// reads and DiskReads counts those of one test.
class PfIni : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        path_ = tmp_ / "DBGATE_S.INI";
        WriteFile(path_, GetParam() ? WithCrLf(kIni) : std::string(kIni));
    }
    // Asks the same question twice, once straight from the file and once through snap_, and
    // demands equal results, so each caller tests both ways. The size must be 1 to 64: the buffers
    // hold 64 bytes, and with 0 no terminator is written for strlen to find.
    std::string Str(const char* section, const char* key, const char* def = "dflt",
                    uint32_t size = 64, uint32_t* len = nullptr)
    {
        char buf[64];
        // Both buffers start with the same filler, so the memcmp over all 64 bytes also compares
        // what lies behind the terminator. The two ways must leave the rest of the buffer alike,
        // not just return the same string.
        std::memset(buf, '#', sizeof buf);
        uint32_t n = pf::GetPrivateProfileString(section, key, def, buf, size, path_.c_str());
        if (len)
            *len = n;
        // The returned count is the length of the text as stored, after any cut and without the
        // terminator.
        EXPECT_EQ(n, std::strlen(buf));
        // The connect's snapshot of the file answers the same.
        char snapBuf[64];
        std::memset(snapBuf, '#', sizeof snapBuf);
        EXPECT_EQ(pf::GetPrivateProfileString(section, key, def, snapBuf, size, path_.c_str(), &snap_), n);
        EXPECT_EQ(std::memcmp(snapBuf, buf, sizeof buf), 0);
        return buf;
    }
    TempDir tmp_{"pftest"};
    std::string path_;
    pf::FileSnapshot snap_;
};

TEST_P(PfIni, Strings)
{
    struct Case {
        const char* section;
        const char* key;
        const char* want;
    };
    const Case cases[] = {
        {"Oracle", "MaxParam", "300"},
        {"ORACLE", "maxparam", "300"},        // case-insensitive both ways
        {"oracle", "NAME", "Hello World"},    // blanks around key and value trimmed
        {"Oracle", "Empty", ""},
        {"Oracle", "Eq", "a=b"},              // the first '=' splits
        {"Oracle", "Dup", "first"},           // first key wins
        {"Oracle", "OnlyInSecond", "dflt"},   // first section wins
        {"Oracle", "Other", "dflt"},          // keys of another section
        {"Oracle", "Hidden", "dflt"},         // comments are no keys
        {"Oracle", "; Hidden", "dflt"},
        {"Oracle", "#Hidden2", "dflt"},
        {"Oracle", "NoEquals", "dflt"},
        {"Oracle", "InBroken", "dflt"},       // a broken header does not extend [Oracle]
        {"Broken", "InBroken", "dflt"},
        {"Missing", "MaxParam", "dflt"},
        {"Other", "Other", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        EXPECT_EQ(Str(c.section, c.key), c.want);
    }
    EXPECT_EQ(snap_.DiskReads(), 1u);   // one read of the file answered every key
}

TEST_P(PfIni, StringsAreCutToTheBuffer)
{
    uint32_t len = 99;
    // A size of 6 leaves room for five characters and the terminator, so "Hello World" becomes
    // "Hello" and the count is 5, not the full length of 11.
    EXPECT_EQ(Str("Oracle", "Name", "", 6, &len), "Hello");
    EXPECT_EQ(len, 5u);
    // The default is cut by the same rule as a value from the file: size 4 keeps "def" of
    // "default".
    EXPECT_EQ(Str("Oracle", "Missing", "default", 4, &len), "def");
    EXPECT_EQ(len, 3u);
    // With size 1 just the terminator fits, so the result is empty even though the key has a
    // value.
    EXPECT_EQ(Str("Oracle", "Name", "", 1, &len), "");
    EXPECT_EQ(len, 0u);
    // A null default for a missing key acts as an empty string.
    EXPECT_EQ(Str("Oracle", "Missing", nullptr, 64, &len), "");

    // Called directly because Str needs a terminated buffer. With size 0 not even a terminator may
    // be written, which the untouched '#' shows; a null buffer gives 0 whatever size is passed.
    char buf[4] = {'#', '#', '#', '#'};
    EXPECT_EQ(pf::GetPrivateProfileString("Oracle", "Name", "", buf, 0, path_.c_str()), 0u);
    EXPECT_EQ(buf[0], '#');
    EXPECT_EQ(pf::GetPrivateProfileString("Oracle", "Name", "", nullptr, 10, path_.c_str()), 0u);
}

TEST_P(PfIni, Integers)
{
    struct Case {
        const char* key;
        int32_t want;
    };
    // Digits are read up to the first other character, after an optional sign, so "42abc" gives
    // 42. A key that exists without a number gives 0, not the default 17, which is kept for
    // missing keys. Values out of range stop at the limits: 2147483648 becomes 2147483647.
    const Case cases[] = {
        {"MaxParam", 300}, {"SelectSize", 42}, {"Neg", -7}, {"Plus", 5}, {"Bad", 0},
        {"Empty", 0}, {"Name", 0}, {"Big", INT32_MAX}, {"Small", INT32_MIN},
        {"Max", INT32_MAX}, {"MaxPlus1", INT32_MAX}, {"Min", INT32_MIN}, {"Missing", 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(pf::GetPrivateProfileInt("oracle", c.key, 17, path_.c_str()), c.want);
        EXPECT_EQ(pf::GetPrivateProfileInt("oracle", c.key, 17, path_.c_str(), &snap_), c.want);
    }
    // A missing section gives the default as well, and a negative default comes back unchanged.
    EXPECT_EQ(pf::GetPrivateProfileInt("Missing", "MaxParam", -3, path_.c_str()), -3);
    EXPECT_EQ(pf::GetPrivateProfileInt("Missing", "MaxParam", -3, path_.c_str(), &snap_), -3);
    // The failed lookup in a missing section didn't cause another read: the snapshot answers
    // misses from the text it already holds.
    EXPECT_EQ(snap_.DiskReads(), 1u);
}

// The lambda turns the parameter into a name, so a failure shows as Lf or CrLf in the test's name.
INSTANTIATE_TEST_SUITE_P(LineEnds, PfIni, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "CrLf" : "Lf"; });

TEST(PfIniFiles, BareNamesAreFoundInTheConfigDir)
{
    TempDir tmp("pftest");
    ScopedEnv env;
    env.Set("DBGATE_CONFIG_DIR", tmp.path().c_str());
    WriteFile(tmp / "DBGATE_M.INI", "[ORACLE]\nSelectSize=8\n");
    // A bare name is joined to DBGATE_CONFIG_DIR, while an absolute path passes through unchanged.
    // The integer query below takes the bare name and must find the same file.
    EXPECT_EQ(pf::IniPath("DBGATE_M.INI"), tmp / "DBGATE_M.INI");
    EXPECT_EQ(pf::IniPath("/abs/file.ini"), "/abs/file.ini");
    EXPECT_EQ(pf::GetPrivateProfileInt("ORACLE", "SelectSize", 1, "DBGATE_M.INI"), 8);

    // Missing, unreadable-as-text and absent file names give the defaults.
    char buf[16];
    EXPECT_EQ(pf::GetPrivateProfileInt("ORACLE", "SelectSize", 1, "NOFILE.INI"), 1);
    // Here the path names a directory, which opens on Linux but can't be read as text.
    EXPECT_EQ(pf::GetPrivateProfileInt("ORACLE", "SelectSize", 1, tmp.path().c_str()), 1);
    EXPECT_EQ(pf::GetPrivateProfileInt("ORACLE", "SelectSize", 1, nullptr), 1);
    EXPECT_EQ(pf::GetPrivateProfileInt(nullptr, "SelectSize", 1, "DBGATE_M.INI"), 1);
    // A null key falls back to the default, and the count of 1 is the length of "d".
    EXPECT_EQ(pf::GetPrivateProfileString("ORACLE", nullptr, "d", buf, sizeof buf, "DBGATE_M.INI"),
              1u);
    EXPECT_STREQ(buf, "d");
    // With no writer on the FIFO the query must return the default at once; a blocking open would
    // hold up the whole test run.
    ASSERT_EQ(mkfifo((tmp / "FIFO.INI").c_str(), 0600), 0);
    EXPECT_EQ(pf::GetPrivateProfileInt("ORACLE", "SelectSize", 1, "FIFO.INI"), 1);
}

// ---- registry -------------------------------------------------------------------

const char kKey[] = "Software\\Korvane\\TAMBER/QUILLAM\\6.00\\ORACLE";

// Points both hives at files below a temporary directory, so the tests neither read nor change the
// registry files of the account that runs them. A test starts with no files and writes those it
// needs. env_ is declared after tmp_, so it is destroyed first and the variables are put back
// before the directory object goes.
class PfRegistry : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The path is a temporary that ends with this statement; that is enough, because setenv
        // copies the value.
        env_.Set("XDG_CONFIG_HOME", (tmp_ / "xdg").c_str());
        env_.Set("DBGATE_CONFIG_DIR", (tmp_ / "etc").c_str());
    }
    // The user's file lies in a dbgate folder below XDG_CONFIG_HOME, but the machine's file lies
    // directly in DBGATE_CONFIG_DIR. The Values test checks both paths against pf::RegistryFile.
    std::string UserFile() { return tmp_ / "xdg/dbgate/registry.reg"; }
    std::string MachineFile() { return tmp_ / "etc/registry.reg"; }
    // Turns "found" and the value into one optional that tests can compare. The start value
    // 0xDEADBEEF must survive a miss, which proves that a failed query leaves the caller's
    // variable alone.
    std::optional<uint32_t> Dword(const char* key, const char* name,
                                  pf::Hive hive = pf::Hive::CurrentUser)
    {
        uint32_t v = 0xDEADBEEF;
        const bool fFound = pf::RegQueryDword(hive, key, name, &v);
        // A connect's snapshot of the files answers the same.
        pf::FileSnapshot snap;
        uint32_t vSnap = 0xDEADBEEF;
        EXPECT_EQ(pf::RegQueryDword(hive, key, name, &vSnap, &snap), fFound);
        EXPECT_EQ(vSnap, v);
        if (!fFound) {
            EXPECT_EQ(v, 0xDEADBEEF);
            return std::nullopt;
        }
        return v;
    }
    // Works as Dword does, for string data: asked with and without a snapshot, and a miss must
    // leave the text "untouched" in place.
    std::optional<std::string> String(const char* key, const char* name,
                                      pf::Hive hive = pf::Hive::CurrentUser)
    {
        std::string v = "untouched";
        const bool fFound = pf::RegQueryString(hive, key, name, &v);
        pf::FileSnapshot snap;
        std::string vSnap = "untouched";
        EXPECT_EQ(pf::RegQueryString(hive, key, name, &vSnap, &snap), fFound);
        EXPECT_EQ(vSnap, v);
        if (!fFound) {
            EXPECT_EQ(v, "untouched");
            return std::nullopt;
        }
        return v;
    }
    TempDir tmp_{"pftest"};
    ScopedEnv env_;
};

const char kUserReg[] =
    "Windows Registry Editor Version 5.00\n"
    "\n"
    "[HKEY_CURRENT_USER\\Software\\Korvane\\TAMBER/QUILLAM\\6.00\\ORACLE]\n"
    "\"MaxParam\"=dword:00000100\n"
    "\"DBMSNAME\"=\"ODBC/KOVA2V1\"\n"
    "\"Quoted\"=\"say \\\"hi\\\" C:\\\\dir\\\\\"\n"
    "\"Bin\"=hex:01,02,\\\n"
    "  03,04\n"
    "\"After\"=dword:0000000A\n"
    "@=\"default value\"\n"
    "\"Short\"=dword:1f\n"
    "\"Bad1\"=dword:xyz\n"
    "\"Bad2\"=dword:123456789\n"
    "\"Bad3\"=\"no end\n"
    "\"Bad4\"=\"text\" trailing\n"
    "\n"
    "[Software\\Korvane\\TAMBER/QUILLAM\\6.00\\ORACLE\\Sub]\n"
    "\"MaxParam\"=dword:00000001\n"
    "[Software\\Korvane\\TAMBER\\QUILLAM\\6.00\\ORACLE]\n"
    "\"MaxParam\"=dword:00000002\n"
    "[Software\\Korvane\\\\TAMBER/QUILLAM\\6.00\\ORACLE]\n"
    "\"MaxParam\"=dword:00000003\n"
    "[Software\\Broken\n"
    "\"InBroken\"=dword:00000004\n";

TEST_F(PfRegistry, Values)
{
    WriteFile(UserFile(), kUserReg);
    EXPECT_EQ(pf::RegistryFile(pf::Hive::CurrentUser), UserFile());
    EXPECT_EQ(pf::RegistryFile(pf::Hive::LocalMachine), MachineFile());

    // Each row is asked for both as a dword and as a string, and an empty optional expects a miss.
    // A value of the other type therefore counts as not found and isn't converted.
    struct Case {
        const char* key;
        const char* name;
        std::optional<uint32_t> dw;
        std::optional<std::string> str;
    };
    // Dword data is hexadecimal: 00000100 is 256, 0000000A is 10, and a shorter 1f is accepted as
    // 31. The empty name doesn't reach the "@" line. Key paths must match in full apart from case,
    // so a trailing backslash or the hive's name in front of the queried key gives a miss.
    const Case cases[] = {
        {kKey, "MaxParam", 0x100, {}},
        {"software\\korvane\\tamber/quillam\\6.00\\oracle", "maxparam", 0x100, {}},
        {kKey, "DBMSNAME", {}, "ODBC/KOVA2V1"},
        {kKey, "dbmsname", {}, "ODBC/KOVA2V1"},
        {kKey, "Quoted", {}, "say \"hi\" C:\\dir\\"},
        {kKey, "Bin", {}, {}},           // neither dword nor string data
        {kKey, "After", 10, {}},         // the hex continuation line was skipped
        {kKey, "Short", 0x1F, {}},
        {kKey, "Bad1", {}, {}},
        {kKey, "Bad2", {}, {}},
        {kKey, "Bad3", {}, {}},
        {kKey, "Bad4", {}, {}},
        {kKey, "Missing", {}, {}},
        {kKey, "", {}, {}},
        {"Software\\Korvane\\TAMBER/QUILLAM\\6.00\\ORACLE\\Sub", "MaxParam", 1, {}},
        // '/' is part of a key name, not a separator; backslashes are not collapsed.
        {"Software\\Korvane\\TAMBER\\QUILLAM\\6.00\\ORACLE", "MaxParam", 2, {}},
        {"Software\\Korvane\\\\TAMBER/QUILLAM\\6.00\\ORACLE", "MaxParam", 3, {}},
        {"Software\\Korvane\\TAMBER/QUILLAM\\6.00", "MaxParam", {}, {}},
        {"Software\\Korvane\\TAMBER/QUILLAM\\6.00\\ORACLE\\", "MaxParam", {}, {}},
        {"HKEY_CURRENT_USER\\Software\\Korvane\\TAMBER/QUILLAM\\6.00\\ORACLE", "MaxParam", {}, {}},
        {"Software\\Broken", "InBroken", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " : " + c.name);
        EXPECT_EQ(Dword(c.key, c.name), c.dw);
        EXPECT_EQ(String(c.key, c.name), c.str);
    }
    uint32_t dw;
    std::string s;
    // A null key, name or output pointer makes the query answer false, even where the value
    // exists.
    EXPECT_FALSE(pf::RegQueryDword(pf::Hive::CurrentUser, nullptr, "MaxParam", &dw));
    EXPECT_FALSE(pf::RegQueryDword(pf::Hive::CurrentUser, kKey, nullptr, &dw));
    EXPECT_FALSE(pf::RegQueryDword(pf::Hive::CurrentUser, kKey, "MaxParam", nullptr));
    EXPECT_FALSE(pf::RegQueryString(pf::Hive::CurrentUser, kKey, "DBMSNAME", nullptr));
}

TEST_F(PfRegistry, UserAndMachineFilesAreSeparate)
{
    // The two files differ in form on purpose: this one has no header line and no hive name in its
    // section, while the machine's file has both. Each must be readable.
    WriteFile(UserFile(), std::string("[") + kKey + "]\n\"MaxParam\"=dword:00000100\n");
    WriteFile(MachineFile(), std::string("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\") + kKey +
                                 "]\n\"MaxParam\"=dword:00000200\n\"OnlyLM\"=\"lm\"\n");
    EXPECT_EQ(Dword(kKey, "MaxParam", pf::Hive::CurrentUser), 0x100u);
    EXPECT_EQ(Dword(kKey, "MaxParam", pf::Hive::LocalMachine), 0x200u);
    // A miss in the user's hive doesn't fall through to the machine's; a caller that wants such an
    // order has to ask twice.
    EXPECT_EQ(String(kKey, "OnlyLM", pf::Hive::CurrentUser), std::nullopt);
    EXPECT_EQ(String(kKey, "OnlyLM", pf::Hive::LocalMachine), "lm");

    // Read again on each query.
    WriteFile(UserFile(), std::string("[") + kKey + "]\n\"MaxParam\"=dword:00000005\n");
    EXPECT_EQ(Dword(kKey, "MaxParam"), 5u);
    // Removing the user's file takes away its values at once and leaves the machine's answers as
    // they were.
    fs::remove(UserFile());
    EXPECT_EQ(Dword(kKey, "MaxParam"), std::nullopt);
    EXPECT_EQ(Dword(kKey, "MaxParam", pf::Hive::LocalMachine), 0x200u);

    // No home at all: no user file, and nothing is read from the current directory.
    ScopedEnv env;
    // Both variables have to go, since HOME alone would still give a user directory. This local
    // object is destroyed before the fixture's env_, so the variables return first to the
    // fixture's paths and then to their original values.
    env.Set("XDG_CONFIG_HOME", nullptr);
    env.Set("HOME", nullptr);
    EXPECT_EQ(pf::RegistryFile(pf::Hive::CurrentUser), "");
    EXPECT_EQ(Dword(kKey, "MaxParam"), std::nullopt);
}

TEST_F(PfRegistry, LaterLinesReplaceEarlierOnesAsAnImportWould)
{
    std::string k = kKey;
    // Opening a key a second time adds to it, so D survives from the first section. A becomes 2, B
    // changes from string to dword and is no longer found as a string, "C"=- deletes C, and the
    // header with a minus sign deletes Sub together with E.
    WriteFile(UserFile(),
              "[" + k + "]\n\"A\"=dword:00000001\n\"B\"=\"one\"\n\"C\"=\"x\"\n\"D\"=dword:1\n"
              "[" + k + "\\Sub]\n\"E\"=dword:00000001\n"
              "[" + k + "]\n\"A\"=dword:00000002\n\"B\"=dword:00000003\n\"C\"=-\n"
              "[-" + k + "\\Sub]\n"
              "[-" + k + "X]\n");
    EXPECT_EQ(Dword(kKey, "A"), 2u);
    EXPECT_EQ(Dword(kKey, "B"), 3u);
    EXPECT_EQ(String(kKey, "B"), std::nullopt);
    EXPECT_EQ(String(kKey, "C"), std::nullopt);
    EXPECT_EQ(Dword(kKey, "D"), 1u);   // "[-...ORACLEX]" is another key
    EXPECT_EQ(Dword((k + "\\Sub").c_str(), "E"), std::nullopt);
}

TEST_F(PfRegistry, Encodings)
{
    // The name's value is U+30E1 and U+1F600 in UTF-8, three and four bytes. The second lies
    // outside the 16-bit range, so the UTF-16 file below needs a surrogate pair for it.
    std::string text = std::string("Windows Registry Editor Version 5.00\n\n[") + kKey +
                       "]\n\"DBMSNAME\"=\"\xE3\x83\xA1\xF0\x9F\x98\x80\"\n\"MaxParam\"=dword:00000007\n";
    struct Case {
        const char* name;
        std::string bytes;
    };
    // Starts with the little-endian byte order mark. The loops then put a zero byte after each
    // ASCII character, which is its UTF-16LE form.
    std::string utf16 = "\xFF\xFE";
    for (const char* p = "Windows Registry Editor Version 5.00\r\n\r\n["; *p; ++p)
        utf16 += std::string(1, *p) + '\0';
    for (const char* p = kKey; *p; ++p)
        utf16 += std::string(1, *p) + '\0';
    for (const char* p = "]\r\n\"DBMSNAME\"=\""; *p; ++p)
        utf16 += std::string(1, *p) + '\0';
    // The length is given because the fifth byte is zero; without it the string would end there
    // and lose the second half of the surrogate pair. The pairs of bytes read as 30E1, D83D and
    // DE00.
    utf16 += std::string("\xE1\x30\x3D\xD8\x00\xDE", 6);   // U+30E1 and U+1F600
    for (const char* p = "\"\r\n\"MaxParam\"=dword:00000007\r\n"; *p; ++p)
        utf16 += std::string(1, *p) + '\0';
    const Case cases[] = {
        {"utf-8", text},
        {"utf-8 crlf", WithCrLf(text)},
        {"utf-8 bom", "\xEF\xBB\xBF" + text},
        {"utf-16le bom", utf16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(UserFile(), c.bytes);
        // Whatever the file's encoding, strings come back as UTF-8, so one expected value serves
        // all the cases.
        EXPECT_EQ(Dword(kKey, "MaxParam"), 7u);
        EXPECT_EQ(String(kKey, "DBMSNAME"), "\xE3\x83\xA1\xF0\x9F\x98\x80");
    }
}

// ---- a connect's snapshot of its configuration files ----------------------------------

// What a connect asks of its files: the two hives and the INI file, some keys twice.
struct ConfigAnswers {
    // An empty optional means that the value was not found, which keeps a missing value apart from
    // a stored 0.
    std::optional<uint32_t> userMax, machineMax, userDouble;
    bool fUserKey;
    int32_t iniMax, iniSelect;
    std::string iniText;
    // Compares every field, including the ones without initialisers, so AskConfig has to assign
    // all of them before its result is compared.
    bool operator==(const ConfigAnswers&) const = default;
};

// With a null snapshot each query goes to the files as they are now; with one, the queries share
// what it has read. The seven queries cover three files, so there are more questions than files.
ConfigAnswers AskConfig(pf::FileSnapshot* files)
{
    ConfigAnswers a;
    uint32_t dw;
    // dw is copied only on success, because a miss leaves it as it was, here without a value.
    if (pf::RegQueryDword(pf::Hive::CurrentUser, kKey, "MaxParam", &dw, files))
        a.userMax = dw;
    if (pf::RegQueryDword(pf::Hive::LocalMachine, kKey, "MaxParam", &dw, files))
        a.machineMax = dw;
    if (pf::RegQueryDword(pf::Hive::CurrentUser, kKey, "NUMBER_2_DOUBLE", &dw, files))
        a.userDouble = dw;
    a.fUserKey = pf::RegKeyExists(pf::Hive::CurrentUser, kKey, files);
    // The defaults -1 and "none" occur in none of the test files, so a missing file or key can't
    // look like a stored value. SelectSize is asked as a number and as text to have one key read
    // in both ways.
    a.iniMax = pf::GetPrivateProfileInt("ORACLE", "MaxParam", -1, "DBGATE_M.INI", files);
    a.iniSelect = pf::GetPrivateProfileInt("ORACLE", "SelectSize", -1, "DBGATE_M.INI", files);
    char buf[32];
    pf::GetPrivateProfileString("ORACLE", "SelectSize", "none", buf, sizeof buf, "DBGATE_M.INI", files);
    a.iniText = buf;
    return a;
}

// Within one snapshot each file is looked up once, however many keys are asked, and
// the answers are those of reading the files every time; a file changed afterwards is
// not seen by that snapshot but by the next one (the next connect).
TEST(PfFileSnapshot, EachFileReadOnceAndChangesSeenByTheNext)
{
    // The header carries no hive name, so the same text can be used for the user's file and the
    // machine's.
    const std::string key = std::string("[") + kKey + "]\n";
    const std::string kFifo = "<fifo>";   // a FIFO in place of the file
    std::string utf16 = "\xFF\xFE";
    for (const char* p = "REGEDIT4\r\n["; *p; ++p)
        utf16 += std::string(1, *p) + '\0';
    for (const char* p = kKey; *p; ++p)
        utf16 += std::string(1, *p) + '\0';
    for (const char* p = "]\r\n\"MaxParam\"=dword:00000009\r\n"; *p; ++p)
        utf16 += std::string(1, *p) + '\0';
    struct Files {
        std::optional<std::string> user, machine, ini;   // nullopt: missing
    };
    struct Case {
        const char* what;
        Files before, after;
    };
    // The row with the same size in the same tick changes one digit from 1 to 2, so neither the
    // length nor a coarse file time would reveal the change. The rows with missing files check
    // that a snapshot also remembers absence, and keeps it after the file has appeared.
    const Case cases[] = {
        {"all present, each value changed",
         {key + "\"MaxParam\"=dword:00000010\n\"NUMBER_2_DOUBLE\"=dword:1\n", key + "\"MaxParam\"=dword:20\n",
          "[ORACLE]\nMaxParam=30\nSelectSize=5\n"},
         {key + "\"MaxParam\"=dword:00000011\n\"NUMBER_2_DOUBLE\"=dword:0\n", key + "\"MaxParam\"=dword:21\n",
          "[ORACLE]\nMaxParam=31\nSelectSize=6\n"}},
        {"all missing, then written", {}, {key + "\"MaxParam\"=dword:1\n", key, "[ORACLE]\nSelectSize=2\n"}},
        {"all present, then removed", {key + "\"MaxParam\"=dword:1\n", key, "[ORACLE]\nSelectSize=2\n"}, {}},
        {"the same size in the same tick", {{}, {}, "[ORACLE]\nSelectSize=1\n"}, {{}, {}, "[ORACLE]\nSelectSize=2\n"}},
        {"replaced by a FIFO", {key + "\"MaxParam\"=dword:1\n", {}, "[ORACLE]\nSelectSize=3\n"}, {kFifo, {}, kFifo}},
        {"a UTF-16 export", {utf16, utf16, "[ORACLE]\n"}, {key, utf16, "[oracle]\nMaxParam=4\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir tmp("pftest");
        ScopedEnv env;
        env.Set("XDG_CONFIG_HOME", (tmp / "xdg").c_str());
        env.Set("DBGATE_CONFIG_DIR", (tmp / "etc").c_str());
        fs::create_directories(tmp / "xdg/dbgate");
        fs::create_directories(tmp / "etc");
        // Brings the three files into the given state. Each path is removed first, because mkfifo
        // fails on an existing name and writing into a FIFO left from before could block. Removing
        // a missing path is no error, and an empty optional leaves the path missing.
        auto put = [&](const Files& f) {
            const std::pair<const std::optional<std::string>*, std::string> files[] = {
                {&f.user, tmp / "xdg/dbgate/registry.reg"},
                {&f.machine, tmp / "etc/registry.reg"},
                {&f.ini, tmp / "etc/DBGATE_M.INI"}};
            for (const auto& [text, path] : files) {
                fs::remove(path);
                if (*text == kFifo)
                    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
                else if (*text)
                    WriteFile(path, **text);
            }
        };
        put(c.before);
        pf::FileSnapshot snap;
        const ConfigAnswers first = AskConfig(&snap);
        // The answers from the snapshot must equal those read afresh, and asking the same snapshot
        // again must repeat them.
        EXPECT_TRUE(first == AskConfig(nullptr));
        EXPECT_TRUE(first == AskConfig(&snap));
        // Three files, three reads, after two rounds of questions. A missing file counts as well:
        // the row that starts with nothing on disk also expects 3, so looking for it isn't
        // repeated for each key.
        EXPECT_EQ(snap.DiskReads(), 3u);

        put(c.after);
        const ConfigAnswers changed = AskConfig(nullptr);
        // Guards the table itself: if a row changed no answer, the checks that follow would pass
        // even for a snapshot that had read the new files.
        EXPECT_FALSE(changed == first);   // each case changes something
        // The old snapshot keeps its first answers and its count stays at 3, even where the files
        // have been removed or replaced by FIFOs.
        EXPECT_TRUE(AskConfig(&snap) == first);
        EXPECT_EQ(snap.DiskReads(), 3u);
        pf::FileSnapshot next;
        EXPECT_TRUE(AskConfig(&next) == changed);
        EXPECT_EQ(next.DiskReads(), 3u);
    }
    // No home: the user's hive has no file, and nothing is looked up for it.
    ScopedEnv env;
    // With no directory for the user there is no path to look at, unlike a file that is merely
    // missing, which would count as one read.
    env.Set("XDG_CONFIG_HOME", nullptr);
    env.Set("HOME", nullptr);
    pf::FileSnapshot snap;
    uint32_t dw;
    EXPECT_FALSE(pf::RegQueryDword(pf::Hive::CurrentUser, kKey, "MaxParam", &dw, &snap));
    EXPECT_EQ(snap.DiskReads(), 0u);
}

// ---- private append files and the event log --------------------------------------

TEST(PfPrivateFiles, OpenPrivateAppend)
{
    TempDir tmp("pftest");
    std::string path = tmp / "trace.log";
    int fd = pf::OpenPrivateAppend(path);
    ASSERT_GE(fd, 0);
    struct stat st;
    ASSERT_EQ(fstat(fd, &st), 0);
    // The mask drops the file type from st_mode but keeps the special bits, so the comparison
    // demands exactly read and write for the owner.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(write(fd, "one\n", 4), 4);
    close(fd);
    // The second open finds the file already there and must keep its content, so "two" comes after
    // "one".
    fd = pf::OpenPrivateAppend(path);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(write(fd, "two\n", 4), 4);
    close(fd);
    EXPECT_EQ(ReadFile(path), "one\ntwo\n");

    // Refused: a link (even to a regular file), a directory, a FIFO (without hanging),
    // a missing folder, no name.
    WriteFile(tmp / "target", "keep");
    fs::create_symlink(tmp / "target", tmp / "link");
    // Opening a path for creation normally follows a dangling link and creates its target. The
    // check at the end that "nowhere" doesn't exist shows that the refusal came before anything
    // was created.
    fs::create_symlink(tmp / "nowhere", tmp / "dangling");
    // A FIFO without a reader blocks an ordinary open for writing, so the refusal has to come
    // without waiting for one.
    ASSERT_EQ(mkfifo((tmp / "fifo").c_str(), 0600), 0);
    for (const std::string& bad : {tmp / "link", tmp / "dangling", tmp.path(), tmp / "fifo",
                                   tmp / "no/such/dir/f", std::string()}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(pf::OpenPrivateAppend(bad), -1);
    }
    // The return value alone wouldn't show whether the link's target had been touched before the
    // refusal.
    EXPECT_EQ(ReadFile(tmp / "target"), "keep");
    EXPECT_FALSE(fs::exists(tmp / "nowhere"));
}

TEST(PfEventLog, ReportEventAppendsToTheEventLogFile)
{
    TempDir tmp("pftest");
    ScopedEnv env;
    std::string path = tmp / "events.log";
    env.Set("DBGATE_EVENTLOG_FILE", path.c_str());
    pf::ReportEvent("CLI", "listClass SHRT_MAX !!!");
    pf::ReportEvent("ORACLE", "ORA-01017: invalid username/password");
    // Null source and text are written as empty strings, so this event still leaves its line ": ".
    pf::ReportEvent(nullptr, nullptr);
    EXPECT_EQ(ReadFile(path),
              "CLI: listClass SHRT_MAX !!!\nORACLE: ORA-01017: invalid username/password\n: \n");
    struct stat st;
    // The first event created the file, so this checks the permissions it got then: the same 0600
    // as a file from OpenPrivateAppend.
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    // A link in place of the file is not followed.
    WriteFile(tmp / "target", "keep");
    fs::create_symlink(tmp / "target", tmp / "link");
    // Sets the same variable a second time in this test, which ScopedEnv undoes correctly because
    // it restores backwards.
    env.Set("DBGATE_EVENTLOG_FILE", (tmp / "link").c_str());
    pf::ReportEvent("CLI", "text");
    EXPECT_EQ(ReadFile(tmp / "target"), "keep");
}

}  // namespace

// A key exists once a line opens it, with or without values, until a deletion of it
// or of a key above it; each hive is asked alone.
TEST_F(PfRegistry, KeyExists)
{
    // A named string, because the table below keeps a pointer to its characters and needs them
    // until the loop ends.
    const std::string empty = std::string(kKey) + "\\Empty";
    // Empty is opened without any value and still counts as a key. The last line deletes
    // Software\Gone, which was never opened itself, and takes Software\Gone\Sub below it away too.
    WriteFile(UserFile(), std::string("[") + kKey + "]\n\"MaxParam\"=dword:00000100\n[" + empty +
                              "]\n[Software\\Gone\\Sub]\n\"X\"=dword:1\n[-Software\\Gone]\n");
    struct Case {
        const char* key;
        bool fUser;
    } cases[] = {
        {kKey, true},
        {empty.c_str(), true},
        {"Software\\Gone\\Sub", false},
        {"Software\\Korvane", false},  // only a path above keys, never opened itself
        {"Software\\Missing", false},
        {nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key != nullptr ? c.key : "<null>");
        EXPECT_EQ(pf::RegKeyExists(pf::Hive::CurrentUser, c.key), c.fUser);
        // The machine's file isn't written in this test, so every key must be missing there,
        // including those the user's hive has.
        EXPECT_FALSE(pf::RegKeyExists(pf::Hive::LocalMachine, c.key));
    }
}
