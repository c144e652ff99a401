// Runs one scenario of the drivers' trace, SQL-log and event-log writers in a process
// of its own; the tests copy it into a fresh folder with the switch files they want.
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "clilog.h"
#include "helper_util.h"

static const char* Flags()
{
    static char buf[4];
    buf[0] = fTraceOn ? '1' : '0';
    buf[1] = fSqlLogOn ? '1' : '0';
    buf[2] = fEventLogOn ? '1' : '0';
    return buf;
}

// argv[2] is the test password.
static void Lines(const std::string& pw)
{
    // The attach lines are not guarded: they settle both switches.
    CLIWriteTrace("| %s:%06d | %s", "orafconf", __LINE__, "load... Multi Thread Dll.");
    CLIWriteSQLLog("| %s", "load... Multi Thread Dll.");
    CLI_ENTRY("ostmt", "ORAFreeStmt");
    CLI_TRACE_S("ostmt", "pStmt->vcCurName", static_cast<const char*>(nullptr));
    CLI_TRACE_S("ostmt", "szSqlStr", "");
    CLI_TRACE_L("ostmt", "fOption", 1);
    std::string sql = "ALTER USER scott IDENTIFIED BY " + pw + " REPLACE " + pw;
    // Handed over unmasked: the writer masks it itself.
    CLI_TRACE_S("ostmt", "szSqlStr", sql.c_str());
    if (fSqlLogOn) CLIWriteSQLLog("| %s", cli::SqlTraceText(sql.c_str()).c_str());
    if (fSqlLogOn) CLIWriteSQLLog("| %s", sql.c_str());
    std::string connect = "connect scott/" + pw + "@sales";
    CLI_TRACE_S("ostmt", "szSqlStr", connect.c_str());
    if (fSqlLogOn) CLIWriteSQLLog("| %s", connect.c_str());
    if (fSqlLogOn) CLIWriteSQLLog("| %s", cli::SqlTraceText(nullptr).c_str());
    if (fSqlLogOn) CLIWriteSQLLog("| %s", cli::SqlTraceText("").c_str());
    CLIReportEvent("Connection pool is full.\r\nRetry later.");
    CLIReportEvent(("CREATE USER u IDENTIFIED BY " + pw).c_str());
}

static void AllOnce(const char* text)
{
    CLIWriteTrace("| %s", text);
    CLIWriteSQLLog("| %s", text);
    CLIReportEvent(text);
}

int main(int argc, char** argv)
{
    std::string what = argc > 1 ? argv[1] : "";
    std::string arg = argc > 2 ? argv[2] : "";
    if (what == "lines") {
        Lines(arg);
    } else if (what == "late") {
        AllOnce("before the switch");
        for (const char* name : {"/CLI.log", "/CLISQL.log", "/CLI.err"}) Touch(OwnDir() + name);
        AllOnce("after the switch");
    } else if (what == "threads") {
        // Both threads make their first call at once.
        std::mutex m;
        auto work = [&m] {
            CLI_TRACE("othread", "one line");
            if (fSqlLogOn) CLIWriteSQLLog("| %s", "one statement");
            std::lock_guard<std::mutex> lock(m);
            std::printf("tid=%d\n", static_cast<int>(gettid() & 0xffff));
        };
        std::thread a(work), b(work);
        a.join();
        b.join();
    } else if (what == "planted") {
        if (!Plant(arg, OwnFile("CLI")) || !Plant(arg, OwnFile("CLISQL"))) return 2;
        AllOnce("planted");
    } else {
        return 2;
    }
    std::printf("flags=%s\n", Flags());
    return 0;
}
