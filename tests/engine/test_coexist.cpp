// Libraries that share names in one process: dbgate_s (linked) beside dbgate_m (loaded
// as the SQL monitor loads it), and two Oracle builds of two DBMS kinds. Each library
// keeps its own code and state; the Oracle builds share one run-time instance.
#include <dlfcn.h>
#include <link.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "engine_util.h"
#include "support/exports.h"
#include "support/libdir.h"

namespace {

using eng::kPassword;
using eng::Sql;

// Information 1: the statement slots of the driver build serving the connection.
int16_t SlotsOf(SQLRETURN (*pfnGetInfo)(SQLHDBC, SQLUSMALLINT, SQLPOINTER, SQLSMALLINT, SQLSMALLINT*),
                SQLHDBC hdbc)
{
    int16_t v = 0;
    SQLSMALLINT cb = 0;
    EXPECT_EQ(pfnGetInfo(hdbc, 1, &v, sizeof v, &cb), SQL_SUCCESS);
    return v;
}

int CountMapped(const char* vcFileName)
{
    struct Count {
        const char* name;
        int n;
    } c{vcFileName, 0};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* p) {
            auto* pc = static_cast<Count*>(p);
            std::string path = info->dlpi_name != nullptr ? info->dlpi_name : "";
            const std::string want = std::string("/") + pc->name;
            if (path.size() >= want.size() && path.compare(path.size() - want.size(), want.size(), want) == 0) ++pc->n;
            return 0;
        },
        &c);
    return c.n;
}

class Coexist : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(scene.Ready());
        // Two DBMS kinds for dbgate_s, each with its own Oracle build; dbgate_m names a
        // third choice for ORACLE in its own INI file.
        WriteFile(scene.Cfg("DBGATE_S.INI"), "[ORACLE]\nCLIDRIVER=oralink92_m\n[ORACLE9]\nCLIDRIVER=oralink90_m256\n",
                  0644);
        scene.DriverIni("CLIDRIVER=oralink90_m256\n");
        scene.Entries(std::string("ORA9DB\ndbtype ORACLE9\nusername scott\npassword ") + kPassword + "\n&\n");
    }
    eng::Scene scene;
};

TEST_F(Coexist, TwoOracleBuildsOfTwoKindsShareOneRunTime)
{
    eng::Session s;
    SQLHDBC h92 = nullptr, h90 = nullptr;
    ASSERT_EQ(s.Connect("ORADB", &h92), SQL_SUCCESS) << eng::Show(h92);
    ASSERT_EQ(s.Connect("ORA9DB", &h90), SQL_SUCCESS) << eng::Show(h90);
    EXPECT_EQ(SlotsOf(SQLGetInfo, h92), 16);
    EXPECT_EQ(SlotsOf(SQLGetInfo, h90), 256);
    EXPECT_EQ(CountMapped("liboralink92_m.so"), 1);
    EXPECT_EQ(CountMapped("liboralink90_m256.so"), 1);
    EXPECT_EQ(CountMapped("liborart.so"), 1);

    // Both work on one database: what one build writes and commits the other reads.
    eng::Exec(s.Stmt(h92), "create table coexist (id number(5), name varchar2(10))");
    eng::Exec(s.Stmt(h90), "insert into coexist values (1, 'ninety')");
    ASSERT_EQ(SQLTransact(nullptr, h90, SQL_COMMIT), SQL_SUCCESS) << eng::Show(h90);
    SQLHSTMT q = s.Stmt(h92);
    ASSERT_EQ(SQLExecDirect(q, Sql("select name from coexist where id = 1"), SQL_NTS), SQL_SUCCESS) << eng::Show(q);
    ASSERT_EQ(SQLFetch(q), SQL_SUCCESS) << eng::Show(q);
    char name[16] = {};
    SQLINTEGER cb = 0;
    ASSERT_EQ(SQLGetData(q, 1, SQL_C_CHAR, name, sizeof name, &cb), SQL_SUCCESS) << eng::Show(q);
    EXPECT_STREQ(name, "ninety");
}

// The exports of dbgate_m, looked up in the loaded library.
struct DbgateM {
    void* h = nullptr;
    SQLRETURN (*AllocEnv)(SQLHENV*) = nullptr;
    SQLRETURN (*AllocConnect)(SQLHENV, SQLHDBC*) = nullptr;
    SQLRETURN (*Connect)(SQLHDBC, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT) = nullptr;
    SQLRETURN (*GetInfo)(SQLHDBC, SQLUSMALLINT, SQLPOINTER, SQLSMALLINT, SQLSMALLINT*) = nullptr;
    SQLRETURN (*Disconnect)(SQLHDBC) = nullptr;
    SQLRETURN (*FreeConnect)(SQLHDBC) = nullptr;
    SQLRETURN (*FreeEnv)(SQLHENV) = nullptr;

    bool Load(const std::string& path)
    {
        h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (h == nullptr) return false;
        return Bind(&AllocEnv, "SQLAllocEnv") && Bind(&AllocConnect, "SQLAllocConnect") &&
               Bind(&Connect, "SQLConnect") && Bind(&GetInfo, "SQLGetInfo") && Bind(&Disconnect, "SQLDisconnect") &&
               Bind(&FreeConnect, "SQLFreeConnect") && Bind(&FreeEnv, "SQLFreeEnv");
    }
    template <typename F>
    bool Bind(F* pf, const char* name)
    {
        *pf = reinterpret_cast<F>(dlsym(h, name));
        return *pf != nullptr;
    }
};

TEST_F(Coexist, SingleAndMultiThreadLibrariesKeepTheirOwnConnections)
{
    DbgateM m;
    ASSERT_TRUE(m.Load(tsup::LibPath("dbgate_m"))) << dlerror();
    ASSERT_NE(reinterpret_cast<void*>(m.Connect), reinterpret_cast<void*>(&SQLConnect));

    eng::Session s;  // dbgate_s, linked
    SQLHDBC hs = nullptr;
    ASSERT_EQ(s.Connect("ORADB", &hs), SQL_SUCCESS) << eng::Show(hs);

    SQLHENV henvM = nullptr;
    SQLHDBC hm = nullptr;
    ASSERT_EQ(m.AllocEnv(&henvM), SQL_SUCCESS);
    ASSERT_EQ(m.AllocConnect(henvM, &hm), SQL_SUCCESS);
    ASSERT_EQ(m.Connect(hm, Sql("ORADB"), SQL_NTS, nullptr, 0, nullptr, 0), SQL_SUCCESS) << eng::Show(hm);

    // Each library numbered its connection in its own environment and bound the driver
    // its own INI file names: DBGATE_S.INI the 16-slot build, DBGATE_M.INI the 256-slot one.
    EXPECT_EQ(static_cast<CLIDbc*>(hs)->id, 0);
    EXPECT_EQ(static_cast<CLIDbc*>(hm)->id, 0);
    EXPECT_EQ(SlotsOf(SQLGetInfo, hs), 16);
    EXPECT_EQ(SlotsOf(m.GetInfo, hm), 256);
    EXPECT_EQ(CountMapped("liborart.so"), 1);

    EXPECT_EQ(m.Disconnect(hm), SQL_SUCCESS) << eng::Show(hm);
    EXPECT_EQ(m.FreeConnect(hm), SQL_SUCCESS);
    EXPECT_EQ(m.FreeEnv(henvM), SQL_SUCCESS);
    dlclose(m.h);
    // dbgate_s's connection is untouched by the other library's release.
    SQLHSTMT q = s.Stmt(hs);
    EXPECT_EQ(SQLExecDirect(q, Sql("select 1 from dual"), SQL_NTS), SQL_SUCCESS) << eng::Show(q);
}

// Every library's calls of its own exports bind inside it: no dynamic relocation of a
// function slot names one of its exported functions.
TEST(OwnCalls, NoLibraryCallsItsExportsThroughThePLT)
{
    for (const char* lib : {"libdbgate_s.so", "libdbgate_m.so", "liboralink92_m.so", "liborart.so"}) {
        const std::string path = tsup::LibDir() + "/" + lib;
        const std::set<std::string> exported = DefinedDynamicSymbols(path, "T");
        ASSERT_FALSE(exported.empty()) << path;

        const std::string cmd = "readelf -rW '" + path + "'";
        FILE* p = popen(cmd.c_str(), "r");
        ASSERT_NE(p, nullptr);
        char line[512];
        while (std::fgets(line, sizeof line, p) != nullptr) {
            std::string l = line;
            if (l.find("JUMP_SLOT") == std::string::npos) continue;
            for (const std::string& name : exported)
                EXPECT_EQ(l.find(" " + name + " "), std::string::npos) << lib << ": " << l;
        }
        pclose(p);
    }
}

}  // namespace
