// The DBINITRC reader: fixture files give the names, parameters, line ranges and
// rows that reach the driver, in LF-only and in CR LF files alike.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cli_internal.h"
#include "dbentry.h"
#include "support/env.h"
#include "support/files.h"

namespace {

// What the stand-in driver's SetConnInfo received.
struct Handed {
    // Separates a driver that was never reached from one that was handed an empty list, since both
    // leave the strings below empty.
    bool fCalled = false;
    std::string names, params, user, passwd;
    int32_t iFirst = 0, iLast = 0;
};
Handed g_handed;
// What FakeSetConnInfo answers. SetUp puts it back to SQL_SUCCESS, so a test that wants a refusal
// sets it in its own body, before the read.
SQLRETURN g_setConnInfoRc = SQL_SUCCESS;

// Flattens the name list in list order, so one string comparison checks content, order and count:
// S then T gives "S,T", and a null list gives "".
std::string Join(const CLILDBName* p)
{
    std::string s;
    for (; p != nullptr; p = p->plNext) s += std::string(s.empty() ? "" : ",") + p->vcName;
    return s;
}

// Writes each parameter as name=value@line. The "=" appears only when there is a value pointer,
// which keeps two cases apart: an empty value reads "account=@4", a line with no value at all
// reads "transaction@3".
std::string Join(const CLIDBParam* p)
{
    std::string s;
    for (; p != nullptr; p = p->plNext) {
        if (!s.empty()) s += ",";
        s += p->vcEntName;
        if (p->vcEntValue != nullptr) s += std::string("=") + p->vcEntValue;
        s += "@" + std::to_string(p->iLine);
    }
    return s;
}

// Stands in for a driver's setup call. It copies everything into g_handed as text, so the checks
// do not depend on the lists still existing after the read. The two length arguments are ignored
// and user and password are read up to their terminator; a null pointer is recorded as "<NULL>" to
// tell it from an empty string.
SQLRETURN FakeSetConnInfo(CLIDbc*, CLILDBName* names, CLIDBParam* params, char* user, SQLSMALLINT,
                          char* passwd, SQLSMALLINT, int32_t first, int32_t last)
{
    g_handed.fCalled = true;
    g_handed.names = Join(names);
    g_handed.params = Join(params);
    g_handed.user = user != nullptr ? user : "<NULL>";
    g_handed.passwd = passwd != nullptr ? passwd : "<NULL>";
    g_handed.iFirst = first;
    g_handed.iLast = last;
    return g_setConnInfoRc;
}

// The slot's index in pDbInfo is also the dbmsid of each connection bound to it, so the sibling,
// the slot and the final check in Reader must all use this constant.
constexpr int16_t kFakeSlot = 3;

// An environment whose slot 3 already serves the kind FAKE through a stand-in table
// held by a sibling connection, so "dbtype fake" binds without loading anything, and
// a configuration folder whose INI names drivers that cannot be opened.
class EntryFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(dir_.path().empty());
        // Three kinds that have a section but cannot be bound: two name libraries that do not
        // exist, the third names the library from DBGATE_TEST_NOEXPORT. The section of 63 K's is
        // reached by a dbtype of 63 small k's, because the kind is put in upper case before it is
        // looked up.
        WriteFile(dir_ / "cfg/DBGATE_S.INI",
                  "[BROKEN]\nCLIDRIVER=/nonexistent/libbroken.so\n"
                  "[" + std::string(63, 'K') + "]\nCLIDRIVER=/nonexistent/libk.so\n"
                  "[NOEXPORT]\nCLIDRIVER=" + std::string(DBGATE_TEST_NOEXPORT) + "\n",
                  0644);
        table_ = CLIFunc{};
        table_.SetConnInfo = FakeSetConnInfo;
        // The record is global and outlives a test, so what the last test received has to be
        // cleared here or fCalled could be true without a call.
        g_handed = Handed{};
        g_setConnInfoRc = SQL_SUCCESS;
        ASSERT_EQ(SQLAllocEnv(&henv_), SQL_SUCCESS);
        ASSERT_EQ(SQLAllocConnect(henv_, &hsibling_), SQL_SUCCESS);
        ASSERT_EQ(SQLAllocConnect(henv_, &hdbc_), SQL_SUCCESS);
        CLIDbInfo* slot = &env()->pDbInfo[kFakeSlot];
        // Upper case, to match the kind after the reader has converted it: "dbtype fake" and
        // "dbtype Fake" both arrive as FAKE.
        std::strcpy(slot->vcDbName, "FAKE");
        std::strcpy(slot->vcDllName, "fake");
        slot->cInitFuncCall = 1;
        sibling()->dbmsid = kFakeSlot;
        sibling()->pCliFunc = &table_;
    }
    // The order matters. Release comes first, while the slot and the sibling still describe the
    // driver. Then the sibling lets go of table_ and the slot is emptied, so the calls that free
    // the handles meet no trace of a driver that was never loaded.
    void TearDown() override
    {
        Release();
        sibling()->pCliFunc = nullptr;
        sibling()->dbmsid = -1;
        env()->pDbInfo[kFakeSlot] = CLIDbInfo{};
        EXPECT_EQ(SQLFreeConnect(hdbc_), SQL_SUCCESS);
        EXPECT_EQ(SQLFreeConnect(hsibling_), SQL_SUCCESS);
        EXPECT_EQ(SQLFreeEnv(henv_), SQL_SUCCESS);
    }
    // What a failed or finished connect gives back.
    void Release()
    {
        SQLFreeDBmsFunction(dbc());
        dbc()->dbmsid = -1;
        FreeLDBNames(dbc()->dblist);
        dbc()->dblist = nullptr;
    }
    // Writes the text as the DBINITRC and reads it for one server, with the global lock held
    // around the read and no user or password from the caller. The mode defaults to 0600 because
    // an entry with a password is refused when group or others have access to the file.
    int32_t Read(const std::string& text, const char* server, int32_t cbServer, mode_t mode = 0600)
    {
        WriteFile(rcPath_, text, mode);
        pf::Lock lock(cli::GlobalLock());
        return SQLReadDBEnt(rcPath_.c_str(), dbc(), server, cbServer, nullptr, SQL_NTS, nullptr, SQL_NTS);
    }
    // Gives the pending row in the form the case tables use, SQLSTATE, a blank and the message. An
    // empty sqlerr means that no row is pending, whatever sqlerrm holds.
    std::string Pending() const
    {
        const CLISqlCa& ca = static_cast<CLIDbc*>(hdbc_)->sqlca;
        if (ca.sqlerr[0] == '\0') return "";
        return std::string(ca.sqlerr) + " " + ca.sqlerrm;
    }
    SQLPENV env() { return static_cast<SQLPENV>(henv_); }
    CLIDbc* dbc() { return static_cast<CLIDbc*>(hdbc_); }
    CLIDbc* sibling() { return static_cast<CLIDbc*>(hsibling_); }

    // The tests compare message texts word for word, so the language is fixed before any call can
    // raise one.
    ScopedEnv lang_{"LC_ALL", "en_US.UTF-8"};
    // Members are built in the order of declaration, and config_ and rcPath_ both take their paths
    // from dir_, so it has to stay above them.
    TempDir dir_;
    ScopedEnv config_{"DBGATE_CONFIG_DIR", (dir_ / "cfg").c_str()};
    std::string rcPath_ = dir_ / "DBINITRC";
    // The sibling holds a plain pointer to this member, so it must not be moved or replaced while
    // the sibling is attached.
    CLIFunc table_{};
    SQLHENV henv_ = nullptr;
    SQLHDBC hsibling_ = nullptr, hdbc_ = nullptr;
};

struct ReadCase {
    std::string name;
    std::string text;      // LF line ends; the CR LF run converts them
    std::string server;
    // SQL_NTS, or the number of characters of server that count: "SALES" with 3 looks for SAL, and
    // with 0 nothing can match.
    int32_t cbServer;
    // In this table 0 goes with an entry handed over and nothing pending. With 1 a row is pending
    // although a later or the same entry was handed over, or the driver could not be opened. With
    // -1 a row is pending and no entry reached the driver.
    int32_t rc;
    std::string pending;   // "SQLSTATE message", or "" for nothing pending
    bool fHanded;          // SetConnInfo was called
    std::string names, params;
    int32_t iFirst, iLast;
};

// Found by gtest through the type's namespace; a failing case is then shown by its name instead of
// a dump of the struct.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

std::vector<ReadCase> ReadCases()
{
    // The two sides of the limit on a kind's length. With 63 characters the name is accepted and
    // fails only when the library is opened; with 64 it is refused at its own line as an invalid
    // type.
    const std::string k63(63, 'k'), k64(64, 'k');
    // Lengths are chosen to land on limits. A line keeps 511 characters: "username " takes 9 of
    // them, so 502 of the 600 u's remain. In LineEndAcrossBlocks "#" and 254 x's make 255 bytes,
    // so the CR is byte 256 and its LF opens the next block. A reader that took the two for
    // separate line ends would shift each later line number by one.
    return {
        {"ExampleEntry",
         "# logical databases for the tests\n\nSALES SALESDB\n# production\ndbtype fake\nusername 'sales01'\n&\n",
         "SALES", SQL_NTS, 0, "", true, "SALES,SALESDB", "username=sales01@6", 3, 7},
        {"NameTwiceCountsOnce", "A B A\ndbtype fake\n&\n", "B", SQL_NTS, 0, "", true, "A,B", "", 1, 3},
        {"ServerLengthCutsTheName",
         "SAL\ndbtype fake\nusername short\n&\nSALES\ndbtype fake\nusername long\n&\n", "SALES", 3, 0, "", true,
         "SAL", "username=short@3", 1, 4},
        {"TerminatedServerMatchesWholeName",
         "SAL\ndbtype fake\nusername short\n&\nSALES\ndbtype fake\nusername long\n&\n", "SALES", SQL_NTS, 0, "",
         true, "SALES", "username=long@7", 5, 8},
        {"SingleQuotesKeepBlanks", "S\ndbtype fake\nusername 'my user'\n&\n", "S", SQL_NTS, 0, "", true, "S",
         "username=my user@3", 1, 4},
        {"UnclosedSingleQuoteAbandonsEntry", "S\ndbtype fake\nusername u\npassword 'abc\n&\n", "S", SQL_NTS, -1,
         "08001 4:' unmatched.", false, "", "", 0, 0},
        {"UnclosedDoubleQuote", "S\ndbtype fake\nusername \"abc\n&\n", "S", SQL_NTS, -1, "08001 3:\" unmatched.",
         false, "", "", 0, 0},
        {"ThirdTokenIsSyntaxError", "S\ndbtype fake\nusername a b\n&\n", "S", SQL_NTS, -1,
         "08001 3:Invalid syntax.", false, "", "", 0, 0},
        {"AbandonedEntryThenLaterEntry",
         "S\ndbtype fake\nusername a b\n&\nS\ndbtype fake\nusername good\n&\n", "S", SQL_NTS, 1,
         "08001 3:Invalid syntax.", true, "S", "username=good@7", 5, 8},
        // The kind an abandoned entry chose does not carry over to the later entry.
        {"AbandonedEntryKindIsDropped",
         "S\ndbtype broken\nusername a b\n&\nS\ndbtype fake\nusername good\n&\n", "S", SQL_NTS, 1,
         "08001 3:Invalid syntax.", true, "S", "username=good@7", 5, 8},
        {"IndentedCommentIsCounted", "S\ndbtype fake\n   # note\nusername 'x\n&\n", "S", SQL_NTS, -1,
         "08001 4:' unmatched.", false, "", "", 0, 0},
        {"EndOfFileEndsEntry", "S\ndbtype fake\nusername u\n# no end mark\n", "S", SQL_NTS, 1,
         "08001 4:Invalid syntax.", true, "S", "username=u@3", 1, 4},
        {"LastLineWithoutEndKeepsLastCharacter", "S\ndbtype fake\nusername u1", "S", SQL_NTS, 1,
         "08001 3:Invalid syntax.", true, "S", "username=u1@3", 1, 3},
        {"NoDbtype", "OTHER\n&\nS\n# c\nusername u\naccount a\n&\n", "S", SQL_NTS, -1,
         "08001 3-7:\"dbtype\":Undefined.", false, "", "", 0, 0},
        {"SecondEntryOfServerNeverRead", "S\ndbtype fake\nusername first\n&\nS\ndbtype fake\nusername 'oops\n&\n",
         "S", SQL_NTS, 0, "", true, "S", "username=first@3", 1, 4},
        {"DoubleQuotedTextIsDropped", "S\ndbtype fake\nusername a\"bc\"d\naccount \"\"\n\"\"\n&\n", "S", SQL_NTS, 0,
         "", true, "S", "username=ad@3,account=@4,@5", 1, 6},
        {"CommentsAfterTokens", "S # names\ndbtype fake # kind\nusername u1 # who\n&  # end\n", "S", SQL_NTS, 0,
         "", true, "S", "username=u1@3", 1, 4},
        {"AmpersandInsideTokens", "S\ndbtype fake\npassword a&b\nkey &\nother &x\n&\n", "S", SQL_NTS, 0, "", true,
         "S", "password=a&b@3,key=&@4,other=&x@5", 1, 6},
        {"NameWithoutValue", "S\ndbtype fake\ntransaction\n&\n", "S", SQL_NTS, 0, "", true, "S", "transaction@3", 1,
         4},
        {"MoreAfterEndMark", "S\ndbtype fake\nusername u\n& more\n&\n", "S", SQL_NTS, -1, "08001 4:Invalid syntax.",
         false, "", "", 0, 0},
        {"EndMarkOnNamesLine", "S &\n&\nS\ndbtype fake\n&\n", "S", SQL_NTS, 1, "08001 2:Invalid syntax.", true, "S",
         "", 3, 5},
        {"DbtypeTwice", "S\ndbtype fake\ndbtype fake\nusername u\n&\n", "S", SQL_NTS, 1,
         "08001 3:The entry is defined twice.", true, "S", "username=u@4", 1, 5},
        {"DbtypeWithoutValue", "S\ndbtype\ndbtype fake\n&\n", "S", SQL_NTS, 1, "08001 2:Invalid syntax.", true, "S",
         "", 1, 4},
        {"UnknownKind", "S\ndbtype nosuch\nusername u\n&\n", "S", SQL_NTS, -1, "08001 2:Invalid DBMS type.", false,
         "", "", 0, 0},
        {"KindOf64Characters", "S\ndbtype " + k64 + "\n&\n", "S", SQL_NTS, -1, "08001 2:Invalid DBMS type.", false,
         "", "", 0, 0},
        {"KindOf63CharactersFitsItsSlot", "S\ndbtype " + k63 + "\n&\n", "S", SQL_NTS, 1,
         "08001 1-3:Can't open related DLLs.", false, "", "", 0, 0},
        {"DriverCannotBeOpened", "S\ndbtype broken\nusername u\n&\n", "S", SQL_NTS, 1,
         "08001 1-4:Can't open related DLLs.", false, "", "", 0, 0},
        {"DriverWithoutSetupExport", "S\ndbtype noexport\n&\n", "S", SQL_NTS, 1, "08001 1-3:Can't open related DLLs.",
         false, "", "", 0, 0},
        {"NoEntryNamesServer", "OTHER\ndbtype fake\n&\n", "S", SQL_NTS, -1, "08001 Invalid logical database name.",
         false, "", "", 0, 0},
        {"OtherEntriesErrorsAreDropped", "OTHER\nusername 'x\n& junk\n&\nS\ndbtype fake\n&\n", "S", SQL_NTS, 0, "",
         true, "S", "", 5, 7},
        {"NamesLowerKindAndPwinputUpper", "S\nDBTYPE Fake\nUSERNAME Mixed\npwinput decode\n&\n", "S", SQL_NTS, 0, "",
         true, "S", "username=Mixed@3,pwinput=DECODE@4", 1, 5},
        {"LongLineKeeps511Characters", "S\ndbtype fake\nusername " + std::string(600, 'u') + "\n&\n", "S", SQL_NTS, 0,
         "", true, "S", "username=" + std::string(502, 'u') + "@3", 1, 4},
        // With CR LF ends the CR of the first line is the last byte of the first block.
        {"LineEndAcrossBlocks", "#" + std::string(254, 'x') + "\nS\ndbtype fake\nusername u\n&\n", "S", SQL_NTS, 0,
         "", true, "S", "username=u@4", 2, 5},
        {"LoneCrIsBlank", "S\ndbtype fake\nusername\ru\n&\n", "S", SQL_NTS, 0, "", true, "S", "username=u@3", 1, 4},
        {"EmptyServer", "S\ndbtype fake\n&\n", "", SQL_NTS, -1, "08001 Invalid logical database name.", false, "", "",
         0, 0},
        {"ZeroLengthServer", "S\ndbtype fake\n&\n", "S", 0, -1, "08001 Invalid logical database name.", false, "", "",
         0, 0},
    };
}

// The bool selects the line ends: true converts the text to CR LF before it is written.
class Reader : public EntryFixture, public ::testing::WithParamInterface<std::tuple<ReadCase, bool>> {};

TEST_P(Reader, Entry)
{
    const auto& [c, fCrLf] = GetParam();
    // Both runs share one set of expectations, so line numbers, values and messages may not depend
    // on the line ends.
    std::string text = fCrLf ? WithCrLf(c.text) : c.text;
    EXPECT_EQ(Read(text, c.server.c_str(), c.cbServer), c.rc);
    EXPECT_EQ(Pending(), c.pending);
    EXPECT_EQ(g_handed.fCalled, c.fHanded);
    // Without a call the recorded fields hold only their reset values, so there is nothing in them
    // to compare.
    if (c.fHanded) {
        EXPECT_EQ(g_handed.names, c.names);
        EXPECT_EQ(g_handed.params, c.params);
        EXPECT_EQ(g_handed.iFirst, c.iFirst);
        EXPECT_EQ(g_handed.iLast, c.iLast);
        // The driver took the names: they are the connection's now.
        EXPECT_EQ(Join(dbc()->dblist), c.names);
        EXPECT_EQ(dbc()->dbmsid, kFakeSlot);
    } else {
        EXPECT_EQ(dbc()->dblist, nullptr);
    }
    // Gives back the connection's own binding first. A name still found in another slot must then
    // come from a kind that an abandoned entry or a failed open did not give back. The fake slot
    // is skipped because the sibling still holds it.
    Release();
    for (int i = 0; i < CLI_MAX_DBMS; ++i) {
        if (i != kFakeSlot) {
            EXPECT_STREQ(env()->pDbInfo[i].vcDbName, "") << "slot " << i;
        }
    }
}

// Combine runs each case twice. gtest needs unique test names made of letters, digits and
// underscores, so the suffix tells the two runs apart and the case names carry no blanks.
INSTANTIATE_TEST_SUITE_P(Files, Reader, ::testing::Combine(::testing::ValuesIn(ReadCases()), ::testing::Bool()),
                         [](const auto& info) {
                             return std::get<0>(info.param).name + (std::get<1>(info.param) ? "_CrLf" : "_Lf");
                         });

TEST_F(EntryFixture, CallerUserAndPasswordReachTheDriverUnchanged)
{
    WriteFile(rcPath_, "S\ndbtype fake\n&\n");
    char user[] = "scott", passwd[] = "tiger";
    pf::Lock lock(cli::GlobalLock());
    // The password is passed with a length of 3, yet the driver must see all of "tiger": the
    // reader hands the pointer on and does not cut the text itself.
    EXPECT_EQ(SQLReadDBEnt(rcPath_.c_str(), dbc(), "S", SQL_NTS, user, SQL_NTS, passwd, 3), 0);
    EXPECT_EQ(g_handed.user, "scott");
    EXPECT_EQ(g_handed.passwd, "tiger");
}

TEST_F(EntryFixture, RefusedEntryKeepsNoNames)
{
    g_setConnInfoRc = SQL_ERROR;
    // The entry itself is sound and reaches the driver, so the -1 comes from the driver's answer
    // alone. The names S and T must then not stay on the connection.
    EXPECT_EQ(Read("S T\ndbtype fake\n&\n", "S", SQL_NTS), -1);
    EXPECT_TRUE(g_handed.fCalled);
    EXPECT_EQ(dbc()->dblist, nullptr);
}

TEST_F(EntryFixture, FileThatCannotBeOpened)
{
    std::string missing = dir_ / "missing/DBINITRC";
    pf::Lock lock(cli::GlobalLock());
    EXPECT_EQ(SQLReadDBEnt(missing.c_str(), dbc(), "S", SQL_NTS, nullptr, 0, nullptr, 0), -1);
    EXPECT_EQ(Pending(), "08001 Can't open \"" + missing + "\".");
    // A folder is not a file to read.
    EXPECT_EQ(SQLReadDBEnt(dir_.path().c_str(), dbc(), "S", SQL_NTS, nullptr, 0, nullptr, 0), -1);
    EXPECT_EQ(Pending(), "08001 Can't open \"" + dir_.path() + "\".");
}

// The library's own copy of the entry, as getdefname's scratch record gets it: no
// kind is bound and the last line of a name wins.
TEST_F(EntryFixture, ScratchRecordIsFilledByTheLibrary)
{
    WriteFile(rcPath_, "S\ndbtype oracle\nusername first\nusername second\npassword "
                       "pw\naccount acct\npwinput decode\n&\n");
    // A zeroed record that SQLAllocConnect did not make. Its dbmsid starts at 0, not at the -1 the
    // fixture uses for an unbound connection, which is why 0 is the unchanged value below.
    CLIDbc scratch{};
    EXPECT_EQ(SQLReadDBEnt(rcPath_.c_str(), &scratch, "S", SQL_NTS, nullptr, 0, nullptr, 0), 0);
    EXPECT_STREQ(scratch.usrname, "second");
    EXPECT_STREQ(scratch.passwd, "pw");
    EXPECT_STREQ(scratch.account, "acct");
    EXPECT_EQ(scratch.pwinput, 0);
    EXPECT_EQ(scratch.dbmsid, 0);  // untouched: a scratch record binds nothing
    EXPECT_EQ(scratch.dblist, nullptr);

    CLIDbc other{};
    // For a scratch record a server that no entry names is no error: the answer is 0 and the
    // fields stay empty, where a connection gets -1 and a row.
    EXPECT_EQ(SQLReadDBEnt(rcPath_.c_str(), &other, "NONE", SQL_NTS, nullptr, 0, nullptr, 0), 0);
    EXPECT_STREQ(other.usrname, "");
}

// A password in a file that other users may read is refused, the way libpq refuses a
// password file with group or world permissions; files without one stay usable.
struct ModeCase {
    const char* name;
    const char* text;
    mode_t mode;
    int32_t rc;
    const char* pending;
};

void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

// Access of any kind for group or others refuses the password, even write access alone as in 0620.
// The rule applies only to a password with text in it and only in the entry being read, so an
// empty one, or one in the entry of T, passes at 0644. The row names the password's line: 4 when a
// username line stands before it, else 3.
const ModeCase kModeCases[] = {
    {"PasswordOwnerOnly", "S\ndbtype fake\npassword secret\n&\n", 0600, 0, ""},
    {"PasswordOwnerReadOnly", "S\ndbtype fake\npassword secret\n&\n", 0400, 0, ""},
    {"PasswordWorldReadable", "S\ndbtype fake\nusername u\npassword secret\n&\n", 0644, -1,
     "08001 4:\"password\":The content of the entry is invalid."},
    {"PasswordGroupReadable", "S\ndbtype fake\npassword secret\n&\n", 0640, -1,
     "08001 3:\"password\":The content of the entry is invalid."},
    {"PasswordGroupWritable", "S\ndbtype fake\npassword secret\n&\n", 0620, -1,
     "08001 3:\"password\":The content of the entry is invalid."},
    {"NoPasswordWorldReadable", "S\ndbtype fake\nusername u\n&\n", 0644, 0, ""},
    {"EmptyPasswordWorldReadable", "S\ndbtype fake\npassword ''\npassword\n&\n", 0644, 0, ""},
    {"OtherEntrysPasswordWorldReadable", "T\ndbtype fake\npassword secret\n&\nS\ndbtype fake\n&\n", 0644, 0, ""},
};

class FileMode : public EntryFixture, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(FileMode, Entry)
{
    const ModeCase& c = GetParam();
    EXPECT_EQ(Read(c.text, "S", SQL_NTS, c.mode), c.rc);
    EXPECT_EQ(Pending(), c.pending);
    // A refused password must end the entry before the driver is called, so that the driver is not
    // handed the rest of the entry without it.
    EXPECT_EQ(g_handed.fCalled, c.rc == 0);
}

INSTANTIATE_TEST_SUITE_P(Files, FileMode, ::testing::ValuesIn(kModeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EntryFixture, ScratchRecordRefusesReadablePassword)
{
    // The rule about file permissions holds without a driver too: the read fails and the password
    // is not copied into the record.
    WriteFile(rcPath_, "S\npassword secret\n&\n", 0644);
    CLIDbc scratch{};
    EXPECT_EQ(SQLReadDBEnt(rcPath_.c_str(), &scratch, "S", SQL_NTS, nullptr, 0, nullptr, 0), -1);
    EXPECT_STREQ(scratch.passwd, "");
}

}  // namespace
