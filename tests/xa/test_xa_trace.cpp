// The XA driver's trace and SQL log: the build line at load, each only with its
// switch file, and an XA connection that takes the service context and never
// connects, commits or releases, written with the engine's source name.
#include <sstream>

#include "engine/engine_util.h"
#include "engine/trace_util.h"
#include "support/run.h"

using namespace eng;

namespace {

constexpr char kLoadLine[] = "load... XA(Ferrigan) Interface Dll.";

struct Logs {
    std::string trace, sqlLog;
};

// The helper run once in a folder of its own with the given switch files.
Logs RunWith(std::initializer_list<const char*> switches)
{
    tsup::HelperDir run(XA_TRACE_HELPER);
    EXPECT_TRUE(run.Ready());
    for (const char* sw : switches) run.Put(sw);
    const tsup::Ran ran = run.Start({}, {std::string("XA_HELPER_PASSWORD=") + kPassword});
    EXPECT_EQ(ran.exitCode, 0) << ran.out;
    EXPECT_EQ(ran.out, "done\n");
    return {run.Logs("CLI"), run.Logs("CLISQL")};
}

bool Has(const std::vector<std::string>& v, const std::string& s)
{
    return std::find(v.begin(), v.end(), s) != v.end();
}

class XaTrace : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(scene.Ready());
        WriteFile(scene.Cfg("DBGATE_M.INI"), "[ORACLE]\nCLIDRIVER=oralink92_xf\n", 0644);
        scene.Entries("XAEXT\ndbtype ORACLE\nconnection EXTEND\n&\n");
    }
    Scene scene{"oralink92_xf"};
};

TEST_F(XaTrace, BuildLineOnlyWithItsSwitch)
{
    struct Case {
        const char* name;
        bool fTrace, fSqlLog;
    } cases[] = {{"both", true, true}, {"trace", true, false}, {"sqllog", false, true}, {"none", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Logs logs = c.fTrace && c.fSqlLog ? RunWith({"CLI.log", "CLISQL.log"})
                    : c.fTrace            ? RunWith({"CLI.log"})
                    : c.fSqlLog           ? RunWith({"CLISQL.log"})
                                          : RunWith({});
        EXPECT_EQ(Has(EngineLines(logs.trace, "orafconf"), kLoadLine), c.fTrace);
        EXPECT_EQ(logs.sqlLog.find(std::string("| ") + kLoadLine + "\n") != std::string::npos, c.fSqlLog)
            << logs.sqlLog;
        EXPECT_EQ(logs.trace.empty(), !c.fTrace);
    }
}

TEST_F(XaTrace, XaConnectionTakesTheServiceContextAndNeverConnects)
{
    const Logs logs = RunWith({"CLI.log"});
    const std::vector<std::string> lines = EngineLines(logs.trace, "clioxa");
    ASSERT_FALSE(lines.empty()) << logs.trace;
    std::vector<std::string> statements;
    for (const std::string& l : lines)
        if (IsStatementLine(l)) statements.push_back(l);
    // The XA connection's part: up to the ordinary connection's connect.
    const std::vector<std::string> want = {
        "----- ORAConnect",
        "*** EXEC SQL AT :a_sb1PDbName EXECUTE IMMEDIATE :alt_session; ***",
        "*** EXEC SQL DECLARE st1YY STATEMENT; ***",
        "*** EXEC SQL DECLARE cur001YY CURSOR FOR st1YY; ***",
    };
    ASSERT_GE(statements.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(statements[i], want[i]) << i;
    size_t iOrd = 0;
    for (size_t i = 1; i < statements.size(); ++i)
        if (statements[i] == "----- ORAConnect") iOrd = i;
    ASSERT_GT(iOrd, 0u);
    for (size_t i = 0; i < iOrd; ++i) {
        EXPECT_EQ(statements[i].find("CONNECT :usr_pass"), std::string::npos) << statements[i];
        EXPECT_EQ(statements[i].find("RELEASE"), std::string::npos) << statements[i];
    }
    // The transaction end is traced, not run; the ordinary connection connects.
    EXPECT_TRUE(std::find(statements.begin(), statements.begin() + static_cast<long>(iOrd),
                          "*** EXEC SQL AT :a_sb1PDbName COMMIT WORK; ***") != statements.begin() + static_cast<long>(iOrd));
    EXPECT_EQ(statements[iOrd + 1], "*** EXEC SQL CONNECT :usr_pass AT :a_sb1PDbName USING :dbstring; ***");
    for (const char* l : {"Call. xaoSvcCtx(a_sb1PDbName);", "sccsid=@(#) incl_con 02/03/19 [Xa]",
                          "a_sb1PDbName=FRG1", "sccsid=@(#) incl_pre 02/12/12", "sccsid=@(#) incl_cw 01/09/24"})
        EXPECT_TRUE(Has(lines, l)) << l;
    EXPECT_EQ(logs.trace.find(kPassword), std::string::npos);
}

// A query of an XA connection, from its prepare to its release: each statement's
// head lines, then the service context, then the statement.
TEST_F(XaTrace, QueryLinesInTheirOrder)
{
    const Logs logs = RunWith({"CLI.log"});
    const std::vector<std::string> lines = EngineLines(logs.trace, "clioxa");
    const std::vector<std::string> want = {
        "----- ORAPrepare",
        "sccsid=@(#) incl_pre 02/12/12", "a_sbiDbId=1L", "a_sb1PDbName=FRG1", "Call. xaoSvcCtx(a_sb1PDbName);",
        "*** EXEC SQL PREPARE st1YY FROM :sqlstr; ***",
        "----- ORAExecute",
        "sccsid=@(#) incl_ope 02/12/12", "a_sbiDbId=1L", "a_sb1PDbName=FRG1", "Call. xaoSvcCtx(a_sb1PDbName);",
        "pStmt->appParam.cDesc=0L", "*** EXEC SQL OPEN cur1YY; ***",
        "sccsid=@(#) incl_des 02/12/12", "a_sbiDbId=1L", "a_sb1PDbName=FRG1", "Call. xaoSvcCtx(a_sb1PDbName);",
        "*** EXEC SQL DESCRIBE SELECT LIST FOR st1YY INTO sdp; ***",
        "----- ORAFetch",
        "sccsid=@(#) incl_fet 02/12/12", "a_sbiDbId=1L", "a_sb1PDbName=FRG1", "Call. xaoSvcCtx(a_sb1PDbName);",
        "*** EXEC SQL FOR :cSelSiz FETCH cur1YY USING DESCRIPTOR sdp; ***",
        "Called. ORACloseCur",
        "sccsid=@(#) incl_clo 02/12/12", "a_sbiDbId=1L", "a_sb1PDbName=FRG1", "Call. xaoSvcCtx(a_sb1PDbName);",
        "*** EXEC SQL CLOSE cur1YY; ***",
    };
    auto it = std::find(lines.begin(), lines.end(), "*** EXEC SQL DECLARE cur001YY CURSOR FOR st1YY; ***");
    ASSERT_NE(it, lines.end()) << logs.trace;
    std::vector<std::string> seen;
    for (const std::string& w : want) {
        it = std::find(it, lines.end(), w);
        if (it == lines.end()) break;
        seen.push_back(w);
    }
    EXPECT_EQ(seen, want) << logs.trace;
    // The context step comes right after each head.
    for (size_t i = 1; i < lines.size(); ++i) {
        if (lines[i] == "Call. xaoSvcCtx(a_sb1PDbName);") {
            EXPECT_EQ(lines[i - 1].rfind("a_sb1PDbName=", 0), 0u) << i;
        }
    }
    // The slot of a global transaction comes from the provider, traced by its source.
    EXPECT_NE(logs.trace.find("| ocommon:"), std::string::npos);
    EXPECT_NE(logs.trace.find("TrnsName_sz="), std::string::npos);
}

// The TUXEDO build writes its own line at load, and its provider's.
TEST_F(XaTrace, TuxedoBuildLines)
{
    WriteFile(scene.Cfg("DBGATE_M.INI"), "[ORACLE]\nCLIDRIVER=oralink92_xt\n", 0644);
    const Logs logs = RunWith({"CLI.log", "CLISQL.log"});
    EXPECT_TRUE(Has(EngineLines(logs.trace, "orafconf"), "load... XA(TUXEDO) Interface Dll.")) << logs.trace;
    EXPECT_NE(logs.sqlLog.find("| load... XA(TUXEDO) Interface Dll.\n"), std::string::npos) << logs.sqlLog;
    EXPECT_EQ(logs.trace.find("XA(Ferrigan)"), std::string::npos);
    const std::vector<std::string> tux = EngineLines(logs.trace, "tux");
    EXPECT_TRUE(Has(tux, "txinfo.xid.bqual_length=7L")) << logs.trace;
    EXPECT_TRUE(std::any_of(tux.begin(), tux.end(), [](const std::string& l) { return l.rfind("hex_data=", 0) == 0; }));
    EXPECT_TRUE(Has(EngineLines(logs.trace, "clioxa"), "*** EXEC SQL PREPARE st1YY FROM :sqlstr; ***"));
}

}  // namespace
