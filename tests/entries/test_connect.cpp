// SQLConnect and SQLDisconnect through the shipped libdbgate_s.so and the test driver
// libtestdrv.so, found beside it through the INI key CLIDRIVER.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "dbgate/clirec.h"
#include "drv_fixture.h"
#include "support/diag.h"
#include "support/env.h"
#include "support/files.h"

namespace {

// Drives connect and disconnect through the library and a test driver that logs each load, setup
// call, connect and unload. A connect finds the entry in this text, maps its dbtype to a slot,
// loads and binds the driver, hands it the entry and then calls its Connect. The tests compare the
// log with the connection record and the slot table, which the connections of one environment
// share. The TESTDRV_ variables make the driver refuse a call or leave a function out, and the
// failure tests check that slot, table and library are given back. The line numbers at the right
// are part of the tests, since error messages and the log quote them.
const char kRcText[] =
    "# entries for the connect tests\n"  // 1
    "SALES SALESDB\n"                    // 2
    "dbtype testdb\n"                    // 3
    "username sales01\n"                 // 4
    "password secret1\n"                 // 5
    "account acct\n"                     // 6
    "&\n"                                // 7
    "SAL\n"                              // 8
    "dbtype TestDB\n"                    // 9
    "username short\n"                   // 10
    "&\n"                                // 11
    "ORA\n"                              // 12
    "dbtype oracle\n"                    // 13
    "username scott\n"                   // 14
    "&\n"                                // 15
    "CODED\n"                            // 16
    "dbtype testdb\n"                    // 17
    "password QUJD\n"                    // 18
    "pwinput decode\n"                   // 19
    "&\n"                                // 20
    "NOLIB\n"                            // 21
    "dbtype nolib\n"                     // 22
    "&\n"                                // 23
    "NOSETUP\n"                          // 24
    "dbtype nosetup\n"                   // 25
    "&\n"                                // 26
    "NOKIND\n"                           // 27
    "username u\n"                       // 28
    "&\n";                               // 29

// The function ids in slot order, the order in which the library must ask the driver for them.
constexpr int32_t kIds[] = CLI_FUNC_IDS;

// RTLD_NOLOAD answers with a handle just for a library already in the process and never loads one.
// The handle counts as a reference, so it is closed again; otherwise this check itself would keep
// the driver loaded and the unload tests would fail.
bool IsLoaded(const std::string& path)
{
    void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (h != nullptr) dlclose(h);
    return h != nullptr;
}

// Joins the linked name list with commas, so that order and completeness show in one comparison;
// an empty list gives an empty text.
std::string Names(const CLILDBName* p)
{
    std::string s;
    for (; p != nullptr; p = p->plNext) s += std::string(s.empty() ? "" : ",") + p->vcName;
    return s;
}

// Stands in for a driver's Disconnect where the test has left that slot empty.
SQLRETURN PlainDisconnect(CLIDbc*) { return SQL_SUCCESS; }

class Connect : public DrvFixture {
protected:
    void SetUp() override
    {
        // Two more kinds for the failure cases: one whose driver file does not exist, and one
        // whose driver lacks the setup export.
        Start(kRcText, "[NOLIB]\nCLIDRIVER=missingdrv.DLL\n"
                       "[NOSETUP]\nCLIDRIVER=testdrv_noexport\n");
    }
    std::string Diag(int i)
    {
        DiagRow r = ReadDiag(nullptr, hdbc_[i], nullptr);
        return r.state + " " + r.message;
    }
    std::vector<std::string> Log() { return ReadLines(logPath_); }
    // Counts whole lines, so "load" does not also count "unload".
    int Count(const std::string& line)
    {
        int n = 0;
        for (const std::string& l : Log()) n += l == line;
        return n;
    }
    int CountSetups()
    {
        int n = 0;
        for (const std::string& l : Log()) n += l.rfind("setup ", 0) == 0;
        return n;
    }
    // A connection back in its first state, holding nothing of a driver.
    void ExpectReleased(int i)
    {
        CLIDbc* d = dbc(i);
        EXPECT_EQ(d->state, 2);
        EXPECT_EQ(d->dbmsid, -1);
        EXPECT_EQ(d->pCliFunc, nullptr);
        EXPECT_EQ(d->dblist, nullptr);
    }
    // Checks what the slots remember, not whether a library is still in the process: the ORACLE
    // slot is emptied while its library stays loaded.
    void ExpectAllSlotsFree()
    {
        for (int i = 0; i < CLI_MAX_DBMS; ++i) {
            EXPECT_STREQ(env()->pDbInfo[i].vcDbName, "") << "slot " << i;
            EXPECT_EQ(env()->pDbInfo[i].cInitFuncCall, 0) << "slot " << i;
            EXPECT_EQ(env()->pDbInfo[i].hLibrary, nullptr) << "slot " << i;
        }
    }
    SQLPENV env() { return static_cast<SQLPENV>(henv_); }
    CLIDbc* dbc(int i) { return static_cast<CLIDbc*>(hdbc_[i]); }

};

TEST_F(Connect, BindsTheDriverAndHandsItTheEntry)
{
    ASSERT_EQ(Conn(0, "SALES"), SQL_SUCCESS);
    CLIDbc* d = dbc(0);
    EXPECT_EQ(d->state, 1);
    EXPECT_STREQ(d->usrname, "sales01");
    EXPECT_STREQ(d->passwd, "secret1");
    EXPECT_STREQ(d->account, "acct");
    // TESTDB has no reserved slot, so it takes the first free one after the three reserved ones.
    EXPECT_EQ(d->dbmsid, 3);
    EXPECT_EQ(Names(d->dblist), "SALES,SALESDB");
    const CLIDbInfo& slot = env()->pDbInfo[3];
    EXPECT_STREQ(slot.vcDbName, "TESTDB");
    EXPECT_STREQ(slot.vcDllName, "testdrv");
    EXPECT_EQ(slot.cInitFuncCall, 1);
    EXPECT_NE(slot.hLibrary, nullptr);
    EXPECT_TRUE(IsLoaded(TESTDRV_PATH));

    // One load, then every id once in slot order, then the entry, then the connect.
    std::vector<std::string> expected = {"load"};
    for (int32_t id : kIds) expected.push_back("setup " + std::to_string(id));
    // The @ numbers are the lines of the parameters in the DBINITRC text, and lines=2-7 runs from
    // the names to the closing "&".
    expected.push_back("SetConnInfo names=SALES,SALESDB params=username=sales01@4,password=***@5,account=acct@6 "
                       "lines=2-7");
    expected.push_back("Connect user=sales01 decode=nothing");
    EXPECT_EQ(Log(), expected);

    ASSERT_EQ(SQLDisconnect(hdbc_[0]), SQL_SUCCESS);
    ExpectReleased(0);
    // A disconnect clears the user and the password but leaves the account in the record.
    EXPECT_STREQ(d->usrname, "");
    EXPECT_STREQ(d->passwd, "");
    EXPECT_STREQ(d->account, "acct");
    ExpectAllSlotsFree();
    EXPECT_EQ(Log().back(), "unload");
    EXPECT_FALSE(IsLoaded(TESTDRV_PATH));
}

TEST_F(Connect, CallerUserAndPasswordReachTheDriver)
{
    SQLCHAR server[] = "SALES", user[] = "other", passwd[] = "pwXYZ";
    // The user and password given by the caller replace those of the entry. The password length is
    // 2, so "pwXYZ" arrives as "pw"; the length has to be honoured although the text is terminated
    // further on.
    ASSERT_EQ(SQLConnect(hdbc_[0], server, SQL_NTS, user, SQL_NTS, passwd, 2), SQL_SUCCESS);
    EXPECT_STREQ(dbc(0)->usrname, "other");
    EXPECT_STREQ(dbc(0)->passwd, "pw");
}

TEST_F(Connect, EncodedPasswordGetsTheDecoder)
{
    ASSERT_EQ(Conn(0, "CODED"), SQL_SUCCESS);
    // "pwinput decode" sets the flag to 0 and the driver is handed a real decoder, logged as
    // "other". A plain password gets one logged as "nothing".
    EXPECT_EQ(dbc(0)->pwinput, 0);
    EXPECT_EQ(Count("Connect user= decode=other"), 1);
}

// The first connection loads and binds the driver; the second, from another entry of the same
// kind, reuses slot and table without one further setup call. The slot is emptied and the library
// unloaded when the last of the two disconnects, whichever connected first.
TEST_F(Connect, TwoConnectionsOfOneKindShareOneTable)
{
    ASSERT_EQ(Conn(0, "SALES"), SQL_SUCCESS);
    ASSERT_EQ(Conn(1, "SAL"), SQL_SUCCESS);
    EXPECT_EQ(dbc(1)->dbmsid, 3);
    EXPECT_EQ(dbc(1)->pCliFunc, dbc(0)->pCliFunc);
    EXPECT_EQ(Count("load"), 1);
    EXPECT_EQ(CountSetups(), CLI_FUNC_SLOTS);
    EXPECT_EQ(env()->pDbInfo[3].cInitFuncCall, 1);

    ASSERT_EQ(SQLDisconnect(hdbc_[0]), SQL_SUCCESS);
    ExpectReleased(0);
    EXPECT_NE(dbc(1)->pCliFunc, nullptr);
    EXPECT_STREQ(env()->pDbInfo[3].vcDbName, "TESTDB");
    EXPECT_EQ(Count("unload"), 0);
    EXPECT_TRUE(IsLoaded(TESTDRV_PATH));
    // The remaining connection still works through the table.
    EXPECT_EQ(SQLTransact(nullptr, hdbc_[1], SQL_COMMIT), SQL_SUCCESS);

    ASSERT_EQ(SQLDisconnect(hdbc_[1]), SQL_SUCCESS);
    ExpectReleased(1);
    ExpectAllSlotsFree();
    EXPECT_EQ(Count("unload"), 1);
    EXPECT_FALSE(IsLoaded(TESTDRV_PATH));
}

// An ORACLE disconnect empties the slot but leaves the library in the process. The second connect
// therefore binds afresh, which doubles the setup lines, while the "load" line stays at one.
TEST_F(Connect, OracleSlotIsNeverUnloaded)
{
    ASSERT_EQ(Conn(0, "ORA"), SQL_SUCCESS);
    EXPECT_EQ(dbc(0)->dbmsid, 0);
    EXPECT_STREQ(env()->pDbInfo[0].vcDbName, "ORACLE");
    ASSERT_EQ(SQLDisconnect(hdbc_[0]), SQL_SUCCESS);
    ExpectAllSlotsFree();
    EXPECT_TRUE(IsLoaded(oraDriver_));
    EXPECT_EQ(Count("unload"), 0);
    // The slot forgot the library; the next connect maps and binds afresh and finds
    // the library still in the process.
    ASSERT_EQ(Conn(1, "ORA"), SQL_SUCCESS);
    EXPECT_EQ(Count("load"), 1);
    EXPECT_EQ(CountSetups(), 2 * CLI_FUNC_SLOTS);
}

TEST_F(Connect, UnservedSlotStaysNullAndAnswersHYC00)
{
    // Id 23 is the Transact slot. A function the driver does not serve leaves a null pointer and
    // does not fail the connect; the error comes when the function is called.
    ScopedEnv unserve("TESTDRV_UNSERVE", "23");
    ASSERT_EQ(Conn(0, "SALES"), SQL_SUCCESS);
    EXPECT_EQ(dbc(0)->pCliFunc->Transact, nullptr);
    EXPECT_NE(dbc(0)->pCliFunc->Cancel, nullptr);
    EXPECT_EQ(CountSetups(), CLI_FUNC_SLOTS);  // the unserved id was asked for all the same
    EXPECT_EQ(SQLTransact(nullptr, hdbc_[0], SQL_COMMIT), SQL_ERROR);
    EXPECT_EQ(Diag(0), "HYC00 Function is not implemented.");
}

TEST_F(Connect, DriverWithoutSetConnInfo)
{
    // Id 65536 is SetConnInfo, which is optional: without it the connect goes on with what the
    // library itself copied from the entry.
    ScopedEnv unserve("TESTDRV_UNSERVE", "65536");
    ASSERT_EQ(Conn(0, "SALES"), SQL_SUCCESS);
    // The library copied the entry itself; the password form is the default, plain.
    EXPECT_STREQ(dbc(0)->usrname, "sales01");
    EXPECT_STREQ(dbc(0)->passwd, "secret1");
    EXPECT_STREQ(dbc(0)->account, "acct");
    EXPECT_EQ(dbc(0)->pwinput, 1);
    EXPECT_EQ(Count("Connect user=sales01 decode=nothing"), 1);
}

struct ConnectCase {
    const char* name;
    const char* server;
    SQLSMALLINT cbServer;
    SQLRETURN rc;
    const char* diag;  // after a failure
    const char* user;  // after a success
};

// Makes googletest print the case's name in place of the raw bytes of the struct.
void PrintTo(const ConnectCase& c, std::ostream* os) { *os << c.name; }

// "SALXX" with length 3 becomes "SAL" and must find the entry with user "short": names match as a
// whole, so the prefix of SALES does not count. A zero length is an empty name, not a length
// error. The numbers that open some messages are the lines of the entry, so NOKIND gives 27-29 and
// NOLIB 21-23.
const ConnectCase kConnectCases[] = {
    {"NullServer", nullptr, SQL_NTS, SQL_ERROR, "HY009 NULL pointer was used for argument.", nullptr},
    {"NegativeLength", "SALES", -5, SQL_ERROR, "HY090 There is a mistake in the buffer length setting.", nullptr},
    {"ZeroLength", "SALES", 0, SQL_ERROR, "08001 Invalid logical database name.", nullptr},
    {"TerminatedWholeName", "SALESDB", SQL_NTS, SQL_SUCCESS, nullptr, "sales01"},
    {"LengthCutsTheName", "SALXX", 3, SQL_SUCCESS, nullptr, "short"},
    {"UnknownName", "NOSUCH", SQL_NTS, SQL_ERROR, "08001 Invalid logical database name.", nullptr},
    {"EntryWithoutKind", "NOKIND", SQL_NTS, SQL_ERROR, "08001 27-29:\"dbtype\":Undefined.", nullptr},
    {"DriverFileMissing", "NOLIB", SQL_NTS, SQL_ERROR, "08001 21-23:Can't open related DLLs.", nullptr},
    {"DriverWithoutSetupExport", "NOSETUP", SQL_NTS, SQL_ERROR, "08001 24-26:Can't open related DLLs.", nullptr},
};

class ConnectArgs : public Connect, public ::testing::WithParamInterface<ConnectCase> {};

TEST_P(ConnectArgs, Result)
{
    const ConnectCase& c = GetParam();
    SQLRETURN rc = SQLConnect(hdbc_[0], reinterpret_cast<SQLCHAR*>(const_cast<char*>(c.server)), c.cbServer,
                              nullptr, 0, nullptr, 0);
    EXPECT_EQ(rc, c.rc);
    if (rc == SQL_SUCCESS) {
        EXPECT_STREQ(dbc(0)->usrname, c.user);
        // The connection stays open here; TearDown disconnects it.
        return;
    }
    EXPECT_EQ(Diag(0), c.diag);
    ExpectReleased(0);
    ExpectAllSlotsFree();
    // Holds for the refused arguments as well as for the entries that fail at the driver.
    EXPECT_FALSE(IsLoaded(TESTDRV_PATH));
}

// The case name becomes part of the test name, so it must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ConnectArgs, ::testing::ValuesIn(kConnectCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Connect, AlreadyConnectedLeavesTheConnectionAlone)
{
    ASSERT_EQ(Conn(0, "SALES"), SQL_SUCCESS);
    // Kept to show that the refused second connect neither replaces nor rebinds the table. SAL has
    // another user and other names, so an entry copied too early would show below.
    CLIFunc* table = dbc(0)->pCliFunc;
    EXPECT_EQ(Conn(0, "SAL"), SQL_ERROR);
    EXPECT_EQ(Diag(0), "08002 Already connected.");
    EXPECT_EQ(dbc(0)->state, 1);
    EXPECT_EQ(dbc(0)->dbmsid, 3);
    EXPECT_EQ(dbc(0)->pCliFunc, table);
    EXPECT_STREQ(dbc(0)->usrname, "sales01");
    EXPECT_EQ(Names(dbc(0)->dblist), "SALES,SALESDB");
    EXPECT_EQ(Count("Connect user=sales01 decode=nothing"), 1);
}

TEST_F(Connect, FailedConnectGivesEverythingBack)
{
    char server[] = "tns-alias";
    // Option 201 stores a server text in the connection. It is set here so that the test can see
    // the failed connect release it.
    ASSERT_EQ(SQLSetConnectOption(hdbc_[0], 201, server), SQL_SUCCESS);
    {
        // The scope ends the forced failure before the second attempt below.
        ScopedEnv fail("TESTDRV_FAIL", "Connect");
        EXPECT_EQ(Conn(0, "SALES"), SQL_ERROR);
    }
    // The driver's own message survives although the driver has been unloaded by now.
    EXPECT_EQ(Diag(0), "HY000 testdrv: Connect refused");
    ExpectReleased(0);
    EXPECT_EQ(dbc(0)->vcServer, nullptr);
    ExpectAllSlotsFree();
    EXPECT_EQ(Log().back(), "unload");
    EXPECT_FALSE(IsLoaded(TESTDRV_PATH));
    // Nothing is left over to trip the next attempt.
    EXPECT_EQ(Conn(0, "SALES"), SQL_SUCCESS);
}

// The driver refusing the entry in SetConnInfo ends the connect early; the slot, the
// table and the global lock are given back all the same.
TEST_F(Connect, RefusedEntryGivesEverythingBack)
{
    char server[] = "tns-alias";
    ASSERT_EQ(SQLSetConnectOption(hdbc_[0], 201, server), SQL_SUCCESS);
    {
        ScopedEnv fail("TESTDRV_FAIL", "SetConnInfo");
        EXPECT_EQ(Conn(0, "SALES"), SQL_ERROR);
    }
    EXPECT_EQ(Diag(0), "HY000 testdrv: SetConnInfo refused");
    ExpectReleased(0);
    EXPECT_EQ(dbc(0)->vcServer, nullptr);
    ExpectAllSlotsFree();
    EXPECT_FALSE(IsLoaded(TESTDRV_PATH));
    // The driver's Connect must not run once it has refused the entry.
    EXPECT_EQ(Count("Connect user=sales01 decode=nothing"), 0);

    // Another thread can take the global lock (SQLAllocConnect needs it).
    auto done = std::make_shared<std::promise<SQLRETURN>>();
    std::future<SQLRETURN> result = done->get_future();
    SQLHENV henv = henv_;
    // The thread is detached and shares ownership of the promise: if the lock were still held, it
    // would block past the end of this test, and a join would hang the whole run. The timed wait
    // turns that into a plain failure.
    std::thread([henv, done] {
        SQLHDBC h = nullptr;
        SQLRETURN rc = SQLAllocConnect(henv, &h);
        if (rc == SQL_SUCCESS) SQLFreeConnect(h);
        done->set_value(rc);
    }).detach();
    ASSERT_EQ(result.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "global lock still held";
    EXPECT_EQ(result.get(), SQL_SUCCESS);
}

TEST_F(Connect, ServerTextStaysWhenNoSlotWasReached)
{
    char server[] = "tns-alias";
    ASSERT_EQ(SQLSetConnectOption(hdbc_[0], 201, server), SQL_SUCCESS);
    // The name is unknown, so the connect ends before a slot is taken, and the server text stays
    // for the next attempt. Once a slot has been taken, a failure releases it.
    EXPECT_EQ(Conn(0, "NOSUCH"), SQL_ERROR);
    ASSERT_NE(dbc(0)->vcServer, nullptr);
    EXPECT_STREQ(dbc(0)->vcServer, "tns-alias");
    // SQLFreeConnect in TearDown releases it (the sanitizer build checks for a leak).
}

TEST_F(Connect, DisconnectOfAnUnconnectedHandleCallsNoDriver)
{
    // Disconnecting a handle that was never connected succeeds and changes nothing, whereas a null
    // handle is an error.
    EXPECT_EQ(SQLDisconnect(hdbc_[0]), SQL_SUCCESS);
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(SQLDisconnect(nullptr), SQL_INVALID_HANDLE);
    EXPECT_EQ(SQLConnect(nullptr, nullptr, 0, nullptr, 0, nullptr, 0), SQL_INVALID_HANDLE);
}

// When the driver refuses, the connection must stay usable: state, table, user and names are kept,
// so the same call succeeds once the driver agrees.
TEST_F(Connect, RefusedDisconnectReleasesNothing)
{
    ASSERT_EQ(Conn(0, "SALES"), SQL_SUCCESS);
    CLIFunc* table = dbc(0)->pCliFunc;
    {
        ScopedEnv fail("TESTDRV_FAIL", "Disconnect");
        EXPECT_EQ(SQLDisconnect(hdbc_[0]), SQL_ERROR);
    }
    EXPECT_EQ(Diag(0), "HY000 testdrv: Disconnect refused");  // through the driver's Error slot
    EXPECT_EQ(dbc(0)->state, 1);
    EXPECT_EQ(dbc(0)->pCliFunc, table);
    EXPECT_STREQ(dbc(0)->usrname, "sales01");
    EXPECT_EQ(Names(dbc(0)->dblist), "SALES,SALESDB");
    EXPECT_EQ(SQLDisconnect(hdbc_[0]), SQL_SUCCESS);
    ExpectReleased(0);
}

TEST_F(Connect, UnservedDisconnect)
{
    // Id 9 is Disconnect. The table is filled at connect, so its slot stays null even after this
    // variable is restored at the end of the test.
    ScopedEnv unserve("TESTDRV_UNSERVE", "9");
    ASSERT_EQ(Conn(0, "SALES"), SQL_SUCCESS);
    EXPECT_EQ(SQLDisconnect(hdbc_[0]), SQL_ERROR);
    EXPECT_EQ(Diag(0), "HYC00 Function is not implemented.");
    EXPECT_EQ(dbc(0)->state, 1);
    dbc(0)->pCliFunc->Disconnect = PlainDisconnect;  // lets TearDown disconnect
}

TEST_F(Connect, PasswordInReadableFileIsRefused)
{
    chmod(rcPath_.c_str(), 0644);
    EXPECT_EQ(Conn(0, "SALES"), SQL_ERROR);
    EXPECT_EQ(Diag(0), "08001 5:\"password\":The content of the entry is invalid.");
    ExpectReleased(0);
    ExpectAllSlotsFree();
    EXPECT_TRUE(Log().empty());  // no driver was loaded
    // An entry without a password in the same file is still served.
    EXPECT_EQ(Conn(0, "SAL"), SQL_SUCCESS);
}

}  // namespace
