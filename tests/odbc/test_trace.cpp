// The driver's trace and SQL log of a whole session, written by a helper in a folder
// of its own: the driver's lines are there, and no file holds a password, clear or
// encoded, nor the value of a key the driver does not know.
#include <set>

#include "odbc_util.h"
#include "support/run.h"

using namespace odbct;

namespace {

TEST(OdbcTrace, SessionTraceHoldsNoPassword)
{
    Scene scene;
    const std::string encoded = Lib().SQLPasswdEncode(const_cast<char*>(kPassword));
    scene.Entries(OdbcEntry("DECODE", "FAKE", "scott", encoded, "pwinput DECODE\ntransaction off\n") +
                  OdbcEntry("PLAIN", "FAKE", "scott", kPassword, "passwd Sekr1tValue\nPassword Other9\n") +
                  OdbcEntry("BADPW", "FAKE", "scott", "Wr0ngPw"));
    tsup::HelperDir run(ODBC_TRACE_HELPER);
    ASSERT_TRUE(run.Ready());
    run.Put("CLI.log");
    run.Put("CLISQL.log");
    const tsup::Ran ran = run.Start();
    ASSERT_EQ(ran.exitCode, 0) << ran.out;

    const std::string all = run.Logs("CLI") + run.Logs("CLISQL");
    const size_t cFiles = run.Left({"CLI.log", "CLISQL.log"}).size();
    EXPECT_GE(cFiles, 2u);
    for (const char* line : {"| Odbinfo:", "load... ODBC Interface Dll.", "----- ODBCSetConnInfo", "----- ODBCConnect",
                             "----- ODBCAllocStmt", "check. SQLConnect( )", "----- ODBCTransact",
                             "----- ODBCDisconnect", "| Odbfconf:", "plPrm->vcEntName=passwd",
                             "plPrm->vcEntName=password", "pDbcInfo->fTransaction=0L"})
        EXPECT_NE(all.find(line), std::string::npos) << line;
    for (const std::string& secret : {std::string(kPassword), encoded, std::string("Sekr1tValue"),
                                      std::string("Other9"), std::string("Wr0ngPw")})
        EXPECT_EQ(run.Holding(secret), std::set<std::string>{}) << secret;
}

}  // namespace
