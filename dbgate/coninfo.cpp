// Finding the DBINITRC file and reading the entry of a logical database.
#include <cstdlib>
#include <cstring>
#include <string>

#include "cli_internal.h"
#include "dbentry.h"

static const char kMod[] = "coninfo";

namespace {

const char kRcName[] = "DBINITRC";
const char kFixedPath[] = "/usr/lib/tamber/DBINITRC";

bool Fits(const std::string& path, size_t cbPath) { return path.size() + 1 <= cbPath; }

int32_t Take(const std::string& path, char* vcPath)
{
    std::memcpy(vcPath, path.c_str(), path.size() + 1);
    CLI_TRACE_S(kMod, "DBINITRC", vcPath);
    return 0;
}

}  // namespace

// The search leaves out the current directory and PATH: a file planted there would
// decide where connections, and their passwords, go.
int32_t DBrcGetRcFile(CLIDbc* dbc, char* vcPath, size_t cbPath)
{
    CLI_ENTRY(kMod, "DBrcGetRcFile");
    if (vcPath == nullptr || cbPath == 0) return -1;
    vcPath[0] = '\0';

    // 1. $DBINITRC, used as given.
    if (const char* v = pf::PathEnv("DBINITRC")) {
        if (std::strlen(v) + 1 > cbPath) return cli::Fail(dbc, cli::ERR_CANNOT_OPEN, "%DBINITRC%");
        return Take(v, vcPath);
    }
    // 2. The configuration directory.
    std::string path = pf::JoinPath(pf::ConfigDir(), kRcName);
    if (!Fits(path, cbPath)) return cli::Fail(dbc, cli::ERR_CANNOT_OPEN, path.c_str());
    if (pf::FileExists(path)) return Take(path, vcPath);
    // 3. $HOME.
    if (const char* home = pf::PathEnv("HOME")) {
        if (std::strlen(home) + std::strlen(kRcName) + 2 > cbPath)
            return cli::Fail(dbc, cli::ERR_CANNOT_OPEN, "%HOME%\\DBINITRC");
        path = pf::JoinPath(home, kRcName);
        if (pf::FileExists(path)) return Take(path, vcPath);
    }
    // 4. The executable's folder.
    std::string exe = pf::ExeDir();
    if (!exe.empty()) {
        path = pf::JoinPath(exe, kRcName);
        if (Fits(path, cbPath) && pf::FileExists(path)) return Take(path, vcPath);
    }
    // 5. The fixed path, without a test.
    return Take(kFixedPath, vcPath);
}

EntResult DBrcSetLogicalDbent(CLIDbc* dbc, const char* szServer, SQLSMALLINT cbServer, char* szUser,
                              SQLSMALLINT cbUser, char* szPasswd, SQLSMALLINT cbPasswd)
{
    CLI_ENTRY(kMod, "DBrcSetLogicalDbent");
    char vcPath[RC_PATH_SIZE];
    if (DBrcGetRcFile(dbc, vcPath, sizeof vcPath) != 0) return ENT_FAILED;
    int32_t cb = cbServer;
    if (cb == SQL_NTS) cb = szServer != nullptr ? static_cast<int32_t>(strnlen(szServer, 0x7fffffff)) : 0;
    return SQLReadDBEnt(vcPath, dbc, szServer, cb, szUser, cbUser, szPasswd, cbPasswd);
}
