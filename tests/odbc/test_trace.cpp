// The driver's trace and SQL log of a whole session, written by a helper in a folder
// of its own: the driver's lines are there, and no file holds a password, clear or
// encoded, nor the value of a key the driver does not know.
#include <filesystem>
#include <fstream>

#include "engine/trace_util.h"
#include "odbc_util.h"

namespace fs = std::filesystem;
using namespace odbct;

namespace {

TEST(OdbcTrace, SessionTraceHoldsNoPassword)
{
    Scene scene;
    const std::string encoded = Lib().SQLPasswdEncode(const_cast<char*>(kPassword));
    scene.Entries(OdbcEntry("DECODE", "FAKE", "scott", encoded, "pwinput DECODE\ntransaction off\n") +
                  OdbcEntry("PLAIN", "FAKE", "scott", kPassword, "passwd Sekr1tValue\nPassword Other9\n") +
                  OdbcEntry("BADPW", "FAKE", "scott", "Wr0ngPw"));
    TempDir run;
    const std::string helper = run / "odbc_trace_helper";
    fs::copy_file(ODBC_TRACE_HELPER, helper);
    WriteFile(run / "CLI.log", "", 0644);
    WriteFile(run / "CLISQL.log", "", 0644);
    int exitCode = -1;
    const std::string out = eng::RunHelper(helper, &exitCode);
    ASSERT_EQ(exitCode, 0) << out;

    std::string all;
    int cFiles = 0;
    for (const auto& f : fs::directory_iterator(run.path())) {
        const std::string name = f.path().filename().string();
        if (name.rfind("CLI", 0) != 0 || name == "CLI.log" || name == "CLISQL.log") continue;
        all += eng::ReadAll(f.path().string());
        ++cFiles;
    }
    EXPECT_GE(cFiles, 2);
    for (const char* line : {"| Odbinfo:", "load... ODBC Interface Dll.", "----- ODBCSetConnInfo", "----- ODBCConnect",
                             "----- ODBCAllocStmt", "check. SQLConnect( )", "----- ODBCTransact",
                             "----- ODBCDisconnect", "| Odbfconf:", "plPrm->vcEntName=passwd",
                             "plPrm->vcEntName=password", "pDbcInfo->fTransaction=0L"})
        EXPECT_NE(all.find(line), std::string::npos) << line;
    for (const std::string& secret : {std::string(kPassword), encoded, std::string("Sekr1tValue"),
                                      std::string("Other9"), std::string("Wr0ngPw")})
        EXPECT_EQ(all.find(secret), std::string::npos) << secret;
}

}  // namespace
