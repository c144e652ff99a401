// Finding DBINITRC, and mapping DBMS kinds to slots and driver files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "cli_internal.h"
#include "dbentry.h"
#include "support/env.h"
#include "support/files.h"

namespace {

// Checks how the library finds its DBINITRC file and how it turns a DBMS kind into a slot number
// and a driver file name. The first group calls the search directly on a bare connection record,
// with private folders set through the environment, and reads back either the path or the stored
// error. The second works on a real environment and connection: a kind is looked for in the slot
// table, then in DBGATE_S.INI, then among the built-in names, and the slot taken goes into dbmsid.
// No driver is loaded, so the tests give mapped slots back themselves before the handles are
// freed.
class RcFileSearch : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(dir_.path().empty());
        std::memset(&dbc_, 0, sizeof dbc_);
    }
    // The path found, or "-1 <SQLSTATE> <message>".
    std::string Found()
    {
        char path[RC_PATH_SIZE];
        if (DBrcGetRcFile(&dbc_, path, sizeof path) == 0) return path;
        return std::string("-1 ") + dbc_.sqlca.sqlerr + " " + dbc_.sqlca.sqlerrm;
    }

    // dir_ must stay above config_ and home_: members are built in declaration order, and both
    // take their folder from it.
    ScopedEnv lang_{"LC_ALL", "en_US.UTF-8"};
    TempDir dir_;
    ScopedEnv rc_{"DBINITRC", nullptr};
    ScopedEnv config_{"DBGATE_CONFIG_DIR", (dir_ / "cfg").c_str()};
    ScopedEnv home_{"HOME", (dir_ / "home").c_str()};
    CLIDbc dbc_;
};

TEST_F(RcFileSearch, EnvironmentVariableIsUsedAsGiven)
{
    ScopedEnv rc("DBINITRC", "/no/such/file");
    WriteFile(dir_ / "cfg/DBINITRC", "");
    // The file in the configuration folder exists and the named one does not, yet the variable
    // wins: its path is not tested for existence.
    EXPECT_EQ(Found(), "/no/such/file");
}

TEST_F(RcFileSearch, EnvironmentVariableTooLong)
{
    // 512 characters plus the terminator overflow the path buffer, while the 511 of the second
    // half just fit. A value that is too long is an error; the search does not move on to the next
    // place.
    std::string longPath = "/" + std::string(511, 'd');
    ScopedEnv rc("DBINITRC", longPath.c_str());
    EXPECT_EQ(Found(), "-1 08001 Can't open \"%DBINITRC%\".");
    std::string fits = "/" + std::string(510, 'd');
    ScopedEnv rc2("DBINITRC", fits.c_str());
    EXPECT_EQ(Found(), fits);
}

TEST_F(RcFileSearch, ConfigDirBeforeHome)
{
    WriteFile(dir_ / "home/DBINITRC", "");
    // With nothing in cfg yet the search falls through to HOME; once both files exist, cfg wins.
    EXPECT_EQ(Found(), dir_ / "home/DBINITRC");
    WriteFile(dir_ / "cfg/DBINITRC", "");
    EXPECT_EQ(Found(), dir_ / "cfg/DBINITRC");
}

TEST_F(RcFileSearch, HomeTooLong)
{
    std::string home = "/" + std::string(502, 'h');  // 503 + 8 + 2 > 512
    ScopedEnv h("HOME", home.c_str());
    EXPECT_EQ(Found(), "-1 08001 Can't open \"%HOME%\\DBINITRC\".");
}

// Neither the current directory nor PATH is searched; with nothing found the fixed
// path is the answer (unless the test's own folder holds a DBINITRC).
TEST_F(RcFileSearch, CurrentDirectoryAndPathAreNotSearched)
{
    WriteFile(dir_ / "cwd/DBINITRC", "");
    WriteFile(dir_ / "bin/DBINITRC", "");
    ScopedEnv path("PATH", (dir_ / "bin").c_str());
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(chdir((dir_ / "cwd").c_str()), 0);
    std::string found = Found();
    // Back to the old folder before anything is checked, so that a failed expectation cannot leave
    // the process inside a folder about to be removed.
    ASSERT_EQ(chdir(old), 0);
    std::string exeRc = pf::JoinPath(pf::ExeDir(), "DBINITRC");
    EXPECT_EQ(found, pf::FileExists(exeRc) ? exeRc : "/usr/lib/tamber/DBINITRC");
}

// ---- slots ---------------------------------------------------------------------

class Slots : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(dir_.path().empty());
        WriteIni("");
        ASSERT_EQ(SQLAllocEnv(&henv_), SQL_SUCCESS);
        ASSERT_EQ(SQLAllocConnect(henv_, &hdbc_), SQL_SUCCESS);
    }
    void TearDown() override
    {
        // The tests set dbmsid by hand, so it is put back to "no slot" before the handle is freed.
        dbc()->dbmsid = -1;
        EXPECT_EQ(SQLFreeConnect(hdbc_), SQL_SUCCESS);
        EXPECT_EQ(SQLFreeEnv(henv_), SQL_SUCCESS);
    }
    void WriteIni(const std::string& extra)
    {
        WriteFile(dir_ / "cfg/DBGATE_S.INI",
                  "[ORACLE]\nCLIDRIVER=oralink92_s.dll\n[INFORMIX]\nCLIDRIVER=inf\n[KOVA]\nCLIDRIVER=kova\n"
                  "[ALPHA]\nCLIDRIVER=alpha\n[BETA]\nCLIDRIVER=beta\n[GAMMA]\nCLIDRIVER=gamma\n" + extra,
                  0644);
    }
    int16_t Map(const char* kind)
    {
        // A copy, because the lookup writes the upper-cased kind back into the text it is given.
        std::string text = kind;
        dbc()->dbmsid = -1;
        return SQLGetDBmsidByDBName(dbc(), text.data());
    }
    // What the last connection of a slot does when it lets the slot go.
    void Close(int16_t id)
    {
        dbc()->dbmsid = id;
        EXPECT_TRUE(CloseDBLib(dbc()));
        dbc()->dbmsid = -1;
    }
    SQLPENV env() { return static_cast<SQLPENV>(henv_); }
    CLIDbc* dbc() { return static_cast<CLIDbc*>(hdbc_); }

    TempDir dir_;
    ScopedEnv config_{"DBGATE_CONFIG_DIR", (dir_ / "cfg").c_str()};
    SQLHENV henv_ = nullptr;
    SQLHDBC hdbc_ = nullptr;
};

// Slots 0 to 2 belong to ORACLE, INFORMIX and KOVA whatever the order of calls; other kinds take
// the lowest free slot from 3 on. ALPHA gets 3 and BETA 4; after both are closed, GAMMA gets 3
// again, not 5.
TEST_F(Slots, ReservedKindsAndFirstFreeSlot)
{
    EXPECT_EQ(Map("ORACLE"), 0);
    EXPECT_EQ(Map("informix"), 1);
    EXPECT_EQ(Map("Kova"), 2);
    EXPECT_EQ(Map("alpha"), 3);
    EXPECT_EQ(dbc()->dbmsid, 3);
    EXPECT_EQ(Map("BETA"), 4);
    EXPECT_STREQ(env()->pDbInfo[0].vcDllName, "oralink92_s.dll");
    EXPECT_STREQ(env()->pDbInfo[3].vcDbName, "ALPHA");
    EXPECT_STREQ(env()->pDbInfo[3].vcDllName, "alpha");
    // Mapping a kind fills in the names alone; the driver's functions are not bound yet.
    EXPECT_EQ(env()->pDbInfo[3].cInitFuncCall, 0);
    // A named slot answers without the INI file being read again.
    std::filesystem::remove(dir_ / "cfg/DBGATE_S.INI");
    EXPECT_EQ(Map("Alpha"), 3);
    // GAMMA has no slot yet, so its lookup needs the INI file back.
    WriteIni("");
    Close(3);
    Close(4);
    EXPECT_STREQ(env()->pDbInfo[3].vcDbName, "");
    EXPECT_EQ(Map("gamma"), 3);
    Close(0);
    Close(1);
    Close(2);
    Close(3);
}

TEST_F(Slots, KindTextIsUpperCasedInPlace)
{
    char kind[] = "alpha";
    EXPECT_EQ(SQLGetDBmsidByDBName(dbc(), kind), 3);
    EXPECT_STREQ(kind, "ALPHA");
    Close(3);
}

TEST_F(Slots, KindsWithoutDriver)
{
    WriteFile(dir_ / "cfg/DBGATE_S.INI", "[OTHER]\nCLIDRIVER=\n", 0644);
    EXPECT_EQ(Map("ORACLE"), -1);  // no built-in name: the INI must name it
    EXPECT_EQ(Map("OTHER"), -1);   // an empty value names nothing
    EXPECT_EQ(Map(""), -1);
    EXPECT_EQ(dbc()->dbmsid, -1);
    for (const CLIDbInfo& slot : env()->pDbInfo) EXPECT_STREQ(slot.vcDbName, "");
}

TEST_F(Slots, KindLengthLimit)
{
    // A slot's name field holds 64 bytes with the terminator, so 63 characters are the longest
    // kind. Both lengths have an INI section, so the refusal of the longer one is due to its
    // length.
    std::string k63(63, 'K'), k64(64, 'K');
    WriteIni("[" + k63 + "]\nCLIDRIVER=k63\n[" + k64 + "]\nCLIDRIVER=k64\n");
    EXPECT_EQ(Map(k64.c_str()), -1);
    EXPECT_EQ(Map(k63.c_str()), 3);
    EXPECT_EQ(std::string(env()->pDbInfo[3].vcDbName), k63);
    Close(3);
}

TEST_F(Slots, AllSlotsTaken)
{
    // Names written straight into the table fill it without 61 INI sections. The reserved slots
    // stay empty, which is why ORACLE can still be mapped below.
    for (int i = 3; i < CLI_MAX_DBMS; ++i) std::snprintf(env()->pDbInfo[i].vcDbName, 64, "KIND%d", i);
    EXPECT_EQ(Map("ALPHA"), -1);
    EXPECT_EQ(Map("KIND63"), 63);  // a kind already named still answers
    EXPECT_EQ(Map("ORACLE"), 0);
    // These names never came from a mapping, so the slots are cleared directly instead of through
    // Close.
    for (CLIDbInfo& slot : env()->pDbInfo) slot = CLIDbInfo{};
}

// A built-in name counts when its file lies in the driver folder (here the test
// program's own folder); the file is not loaded to see.
TEST_F(Slots, BuiltInNamesAreProbedNotLoaded)
{
    std::string probe = pf::JoinPath(DriverDir(), "libodbcdrv.so");
    // The test creates and deletes this file, so it stops rather than overwrite one that is
    // already there.
    ASSERT_FALSE(pf::FileExists(probe)) << "a stray " << probe;
    EXPECT_EQ(Map("ODBC"), -1);
    WriteFile(probe, "not a library", 0644);
    EXPECT_EQ(Map("odbc"), 3);
    // The slot keeps the built-in name in its DLL form, although the file probed for is
    // libodbcdrv.so.
    EXPECT_STREQ(env()->pDbInfo[3].vcDllName, "odbcdrv.DLL");
    std::filesystem::remove(probe);
    Close(3);

    char out[256];
    EXPECT_EQ(ChkDbNameInINI("SYBASE", out, sizeof out), -1);
    EXPECT_EQ(ChkDbNameInINI("TAMBER-ISAM", out, sizeof out), -1);
    // An INI key wins over the built-in name.
    WriteIni("[ODBC]\nCLIDRIVER=/opt/odbc/libmine.so\n");
    EXPECT_EQ(ChkDbNameInINI("ODBC", out, sizeof out), 0);
    EXPECT_STREQ(out, "/opt/odbc/libmine.so");
}

TEST_F(Slots, NoSlotWithoutEnvironment)
{
    // Zeroed, so dbmsid is 0, a valid slot number: the refusals come from the missing environment,
    // not from a missing slot.
    CLIDbc scratch{};
    char kind[] = "ALPHA";
    EXPECT_EQ(SQLGetDBmsidByDBName(&scratch, kind), -1);
    EXPECT_EQ(SQLGetDBmsidByDBName(dbc(), nullptr), -1);
    EXPECT_FALSE(SQLSetupDBmsFunction(&scratch));
    EXPECT_FALSE(OpenDBLib(&scratch));
    EXPECT_FALSE(CloseDBLib(&scratch));
}

}  // namespace
