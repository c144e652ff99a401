// Run by the set-user-id test, as root's set-user-id program and as a plain one: prints
// where every lookup that an environment variable could steer went, one "name=value"
// a line. Usage: secure_probe <folder of the libraries>
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "dbgate/sqlcli.h"
#include "pf.h"

// A set-user-id process cannot be stopped by the leak checker's tracer: leave it out.
extern "C" int __lsan_is_turned_off() { return 1; }

namespace {

std::string g_dir;

void* Load(const char* name, int flags = RTLD_NOW | RTLD_LOCAL)
{
    void* lib = dlopen((g_dir + "/" + name).c_str(), flags);
    if (lib == nullptr) std::printf("error=%s\n", dlerror());
    return lib;
}

// Connects the logical name through the library and prints the result and its row.
void Connect(void* lib, const char* server)
{
    auto allocEnv = reinterpret_cast<decltype(&SQLAllocEnv)>(dlsym(lib, "SQLAllocEnv"));
    auto allocConnect = reinterpret_cast<decltype(&SQLAllocConnect)>(dlsym(lib, "SQLAllocConnect"));
    auto connect = reinterpret_cast<decltype(&SQLConnect)>(dlsym(lib, "SQLConnect"));
    auto error = reinterpret_cast<decltype(&SQLError)>(dlsym(lib, "SQLError"));
    SQLHENV henv = nullptr;
    SQLHDBC hdbc = nullptr;
    if (allocEnv(&henv) != SQL_SUCCESS || allocConnect(henv, &hdbc) != SQL_SUCCESS) return;
    auto* name = reinterpret_cast<SQLCHAR*>(const_cast<char*>(server));
    const SQLRETURN rc = connect(hdbc, name, SQL_NTS, nullptr, 0, nullptr, 0);
    SQLCHAR state[6] = {};
    SQLCHAR msg[600] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT cb = 0;
    error(nullptr, hdbc, nullptr, state, &native, msg, sizeof msg, &cb);
    std::printf("connect.%s=%d %s %s\n", server, rc, reinterpret_cast<char*>(state), reinterpret_cast<char*>(msg));
}

// The monitor builds the dispatcher loaded as it attached.
std::string MonitorBuilds()
{
    std::string out;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* p) {
            const char* base = std::strrchr(info->dlpi_name, '/');
            base = base != nullptr ? base + 1 : info->dlpi_name;
            if (std::strncmp(base, "libsqlmon_", 10) == 0 && std::strcmp(base, "libsqlmon_rt.so") != 0)
                *static_cast<std::string*>(p) += std::string(base) + " ";
            return 0;
        },
        &out);
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) return 2;
    g_dir = argv[1];
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::printf("uid=%d\neuid=%d\n", static_cast<int>(getuid()), static_cast<int>(geteuid()));
    std::printf("config=%s\n", pf::ConfigDir().c_str());
    std::printf("userconfig=%s\n", pf::UserConfigDir().c_str());
    std::printf("userdata=%s\n", pf::UserDataDir().c_str());
    pf::ReportEvent("secure_probe", "event");

    // The embedded database a default connection opens.
    if (void* rt = Load("liborart.so")) {
        using PathFn = int (*)(const char*, char*, size_t);
        char db[1024] = {};
        const int rc = reinterpret_cast<PathFn>(dlsym(rt, "orart_database_path"))("", db, sizeof db);
        std::printf("orartdb=%d %s\n", rc, db);
    }

    void* lib = Load("libdbgate_s.so");
    if (lib == nullptr) return 1;
    Connect(lib, "EVIL");     // a kind whose driver only the caller's INI names
    Connect(lib, "TRUSTED");  // the ODBC kind: the driver manager's library
    // What the monitor builds need, so the dispatcher finds it loaded already.
    Load("libappplt.so");
    Load("libapprt.so");
    if (Load("libsqlmon_rt.so") == nullptr) return 1;
    std::printf("sqlmon=%s\n", MonitorBuilds().c_str());
    return 0;
}
