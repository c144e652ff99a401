// Runs one scenario of the library's trace writer in a process of its own; the tests
// copy it into a fresh folder (with or without the switch file) and read what it left.
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "cli_internal.h"
#include "dbgate/sqlcli.h"
#include "helper_util.h"

static const char kMod[] = "helper";

// Trace points and password functions; argv[2] is the test password.
static int Lines(const char* pw)
{
    CLI_ENTRY("cli_conn", "SQLAllocEnv");
    CLI_TRACE_S(kMod, "szServer", static_cast<const char*>(nullptr));
    CLI_TRACE_S(kMod, "szUser", "");
    CLI_TRACE_L(kMod, "cbPasswd", -3);
    // Handed over unmasked: the writer masks it itself.
    std::string sql = std::string("CREATE USER u IDENTIFIED BY ") + pw;
    CLI_TRACE_S(kMod, "szSqlStr", sql.c_str());
    sql = std::string("connect demo/") + pw;
    CLI_TRACE_S(kMod, "szSqlStr", sql.c_str());

    char clear[128] = {};
    std::strncpy(clear, pw, sizeof clear - 1);
    std::string encoded = SQLPasswdEncode(clear);
    char* decoded = DBrcPasswdDecode(encoded.data());
    DBrcPasswdNothing(clear);
    SQLGetPasswdDecodeFunc(0);
    std::printf("roundtrip=%d\n", decoded != nullptr && std::strcmp(decoded, pw) == 0);
    return 0;
}

int main(int argc, char** argv)
{
    std::string what = argc > 1 ? argv[1] : "";
    std::string arg = argc > 2 ? argv[2] : "";
    std::string own = OwnFile("CLI");
    int rc = 0;
    if (what == "lines") {
        rc = Lines(arg.c_str());
    } else if (what == "late") {
        CLI_TRACE(kMod, "before the switch");
        Touch(OwnDir() + "/CLI.log");
        CLI_TRACE(kMod, "after the switch");
    } else if (what == "limit") {
        CLI_TRACE(kMod, "first");
        Grow(own, 1000000);
        CLI_TRACE(kMod, "at limit");
        CLI_TRACE(kMod, "past limit");
    } else if (what == "rotate") {
        CLI_TRACE_L(kMod, "rot", 0);
        for (long k = 1; k <= 10; ++k) {
            Grow(own, 1000001);
            CLI_TRACE_L(kMod, "rot", k);
        }
    } else if (what == "threads") {
        // One rotation in each of two threads: the copies share one numbering.
        auto rotateOnce = [] {
            std::string mine = OwnFile("CLI");
            CLI_TRACE(kMod, "one");
            Grow(mine, 1000001);
            CLI_TRACE(kMod, "two");
            std::printf("tid=%d\n", static_cast<int>(gettid() & 0xffff));
        };
        std::thread a(rotateOnce);
        a.join();
        std::thread b(rotateOnce);
        b.join();
    } else if (what == "planted") {
        if (!Plant(arg, own)) return 2;
        CLI_TRACE(kMod, "planted");
    } else if (what == "copylink") {
        CLI_TRACE(kMod, "old");
        if (!Plant("symlink", own + ".001")) return 2;
        Grow(own, 1000001);
        CLI_TRACE(kMod, "new");
    } else {
        return 2;
    }
    std::printf("fTraceOn=%d\n", fTraceOn ? 1 : 0);
    return rc;
}
