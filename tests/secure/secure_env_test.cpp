// A root-owned set-user-id program run by another user takes none of the paths its
// caller's environment names: the configuration folder (and with it the INI's
// CLIDRIVER), DBINITRC, HOME, the XDG folders (and with them the embedded database a
// default connection opens), the event-log file, the ODBC driver manager and the
// monitor's debug builds; it uses the system defaults. The same program
// without the bit, run by the same user, shows that each lookup does follow its variable.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "support/files.h"
#include "support/libdir.h"

namespace {

namespace fs = std::filesystem;

constexpr uid_t kUser = 65534;  // nobody
constexpr char kSetpriv[] = "/usr/bin/setpriv";

// The libraries the probe loads, copied where the other user can read them.
const char* const kLibs[] = {"libdbgate_s.so", "libodbcdrv.so", "liborart.so",    "libappplt.so",
                             "libapprt.so",    "libsqlmon_rt.so", "libsqlmon_s.so", "libsqlmon_sd.so"};

// Two entries: a kind only the user's INI names, and the ODBC kind.
constexpr char kUserEntries[] = "EVIL\ndbtype EVIL\n&\nTRUSTED\ndbtype ODBC\ndbname SECURE_PROBE_NONE\n&\n";

std::string Capture(const std::string& command)
{
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (p == nullptr) return out;
    char buf[512];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

std::map<std::string, std::string> Lines(const std::string& text)
{
    std::map<std::string, std::string> v;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (size_t eq = line.find('='); eq != std::string::npos) v[line.substr(0, eq)] = line.substr(eq + 1);
    return v;
}

class SecureEnv : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (geteuid() != 0) GTEST_SKIP() << "needs root: the set-user-id program must be owned by root";
        if (access(kSetpriv, X_OK) != 0) GTEST_SKIP() << "needs " << kSetpriv << " to run as another user";
        ASSERT_FALSE(top_.path().empty());
        // The other user must reach the programs and libraries.
        chmod(top_.path().c_str(), 0755);
        fs::create_directories(top_ / "lib");
        for (const char* lib : kLibs) fs::copy_file(tsup::LibDir() + "/" + lib, top_ / "lib/" + lib);
        fs::copy_file(SECURE_PROBE, top_ / "probe_suid");
        fs::copy_file(SECURE_PROBE, top_ / "probe_plain");
        ASSERT_EQ(chown((top_ / "probe_suid").c_str(), 0, 0), 0);
        ASSERT_EQ(chmod((top_ / "probe_suid").c_str(), 04755), 0);
        // The executable's folder is searched for DBINITRC after the system's places.
        WriteFile(top_ / "DBINITRC", "TRUSTED\ndbtype ODBC\ndbname SECURE_PROBE_NONE\n&\n", 0644);
        MakeUserFolder();
    }

    void MakeUserFolder()
    {
        WriteFile(user_ + "/cfg/DBGATE_S.INI", "[EVIL]\nCLIDRIVER=" + user_ + "/driver.so\n", 0644);
        WriteFile(user_ + "/DBINITRC", kUserEntries, 0600);
        WriteFile(user_ + "/home/DBINITRC", kUserEntries, 0600);
        fs::create_directories(user_ + "/xdgconfig/dbgate");
        fs::create_directories(user_ + "/xdgdata/dbgate");
        fs::copy_file(SECURE_PLANTED, user_ + "/driver.so");
        fs::copy_file(SECURE_PLANTED, user_ + "/dm.so");
        for (const auto& e : fs::recursive_directory_iterator(user_)) lchown(e.path().c_str(), kUser, kUser);
        lchown(user_.c_str(), kUser, kUser);
    }

    // The probe run by the other user with every variable naming that user's folder.
    std::string Run(const char* program) const
    {
        const std::string env = "DBGATE_CONFIG_DIR=" + user_ + "/cfg DBINITRC=" + user_ + "/DBINITRC HOME=" + user_ +
                                "/home XDG_CONFIG_HOME=" + user_ + "/xdgconfig XDG_DATA_HOME=" + user_ +
                                "/xdgdata DBGATE_EVENTLOG_FILE=" + user_ + "/events.log DBGATE_ODBC_DM=" + user_ +
                                "/dm.so ZEBSQLTRACE=1 LC_ALL=C";
        return Capture(std::string(kSetpriv) + " --reuid=" + std::to_string(kUser) + " --regid=" +
                       std::to_string(kUser) + " --clear-groups env -i " + env + " " + (top_ / program) + " " +
                       (top_ / "lib") + " 2>&1");
    }

    bool Left(const char* name) const { return fs::exists(user_ + "/" + name); }

    TempDir top_;
    const std::string user_ = top_ / "user";
};

TEST_F(SecureEnv, SetUserIdProgramIgnoresPathVariables)
{
    const std::string out = Run("probe_suid");
    auto v = Lines(out);
    ASSERT_EQ(v["uid"], std::to_string(kUser)) << out;
    if (v["euid"] != "0") GTEST_SKIP() << "the temporary folder does not honour set-user-id bits:\n" << out;

    EXPECT_EQ(out.find(user_), std::string::npos) << "a path of the caller's folder was used:\n" << out;
    EXPECT_EQ(v["config"], "/etc/dbgate") << out;
    EXPECT_EQ(v["userconfig"], "") << out;
    EXPECT_EQ(v["userdata"], "") << out;
    // No per-user folder, so no default database: never one beside the caller.
    EXPECT_EQ(v["orartdb"], "0 ") << out;
    // Neither $DBINITRC nor $HOME/DBINITRC was read: no entry holds EVIL.
    EXPECT_EQ(v["connect.EVIL"], "-1 08001 Invalid logical database name.") << out;
    EXPECT_FALSE(Left("driver.so.ran")) << "the caller's CLIDRIVER was loaded:\n" << out;
    EXPECT_FALSE(Left("dm.so.ran")) << "the caller's driver manager was loaded:\n" << out;
    EXPECT_FALSE(Left("events.log")) << out;
    EXPECT_NE(v["sqlmon"].find("libsqlmon_s.so"), std::string::npos) << out;
    EXPECT_EQ(out.find("libsqlmon_sd.so"), std::string::npos) << out;
}

// The same lookups without the bit follow the variables: what the test above shows
// ignored is really what each of them steers.
TEST_F(SecureEnv, PlainProgramFollowsPathVariables)
{
    const std::string out = Run("probe_plain");
    auto v = Lines(out);
    ASSERT_EQ(v["euid"], std::to_string(kUser)) << out;
    EXPECT_EQ(v["config"], user_ + "/cfg") << out;
    EXPECT_EQ(v["userconfig"], user_ + "/xdgconfig/dbgate") << out;
    EXPECT_EQ(v["userdata"], user_ + "/xdgdata/dbgate") << out;
    EXPECT_EQ(v["orartdb"], "0 " + user_ + "/xdgdata/dbgate/orart.db") << out;
    EXPECT_TRUE(Left("driver.so.ran")) << out;
    EXPECT_TRUE(Left("dm.so.ran")) << out;
    EXPECT_TRUE(Left("events.log")) << out;
    EXPECT_NE(v["sqlmon"].find("libsqlmon_sd.so"), std::string::npos) << out;
}

}  // namespace
