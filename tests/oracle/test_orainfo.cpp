// Connection entries and connection ids: what an entry and the connect arguments make
// of the connection's record, the ids and names it gets, and the user check.
#include <string>

#include "conn_fixture.h"
#include "seams.h"

namespace {

using conn::ConnTest;
using conn::Diag;
using conn::Entry;
using conn::Rec;
using conn::Text;

// One row of the table: the entry lines to read, then the state expected in the connection and its
// record. Null in a server, SID, connect string or XA field means the entry left it unset.
struct EntryCase {
    const char* vcWhat;
    Entry entry;
    const char* vcServerOfDbc;  // the connection's server text before the entry is read
    // expected
    const char* vcUser;
    const char* vcAuth;
    // 1 is the normal state, in which the password is upper-cased; DECODE turns it to 0 and the
    // password keeps its case.
    int pwinput;
    // 2 unless the entry names version 6, which gives 1. A rejected version such as \"8\" leaves
    // the 2 in place.
    int32_t fVersion;
    uint32_t fOpt;
    const char* vcServer;
    const char* vcSID;
    const char* vcConStr;
    const char* vcXAMng;
    // The requested size held within 0 to 32000: \"-5\" becomes 0 and \"99999\" becomes 32000.
    int16_t poolingMax;
    // Written as Diag returns it: the SQLSTATE, a blank, then the message, which starts with the
    // line number of the faulty entry line.
    const char* vcDiag;  // the row left on the connection, "" none
};

class EntryTable : public ConnTest {};

TEST_F(EntryTable, KeywordsBecomeFieldsRowsCarryTheLine)
{
    // The rows hold bare pointers into these strings, so they must outlive the loop. A user name
    // of 70 characters is expected back as its first 63, upper-cased.
    const std::string user70(70, 'u'), user63(63, 'U');
    EntryCase cases[] = {
        {"every text keyword",
         Entry{{"username", "scott", 3},
               {"password", "tiger", 4},
               {"remotedbmsname", "srv", 5},
               {"systemid", "SID1", 6},
               {"connectstring", "orcl", 7},
               {"pooling", "3", 8}},
         nullptr, "SCOTT", "TIGER", 1, 2, 0, "srv", "SID1", "orcl", nullptr, 3, ""},
        {"a second username keeps the first and names its own line",
         Entry{{"username", "first", 11}, {"username", "second", 12}}, nullptr, "FIRST", "", 1, 2, 0, nullptr,
         nullptr, nullptr, nullptr, 0, "08001 12:The entry is defined twice."},
        {"a second password", Entry{{"password", "a", 2}, {"password", "b", 9}}, nullptr, "", "A", 1, 2, 0, nullptr,
         nullptr, nullptr, nullptr, 0, "08001 9:The entry is defined twice."},
        {"second connect string", Entry{{"connectstring", "a", 2}, {"connectstring", "b", 3}}, nullptr, "", "", 1, 2,
         0, nullptr, nullptr, "a", nullptr, 0, "08001 3:The entry is defined twice."},
        {"second system id", Entry{{"systemid", "a", 2}, {"systemid", "b", 4}}, nullptr, "", "", 1, 2, 0, nullptr,
         "a", nullptr, nullptr, 0, "08001 4:The entry is defined twice."},
        {"server from the connection, then a remotedbmsname line", Entry{{"remotedbmsname", "other", 5}}, "given", "",
         "", 1, 2, 0, "given", nullptr, nullptr, nullptr, 0, "08001 5:The entry is defined twice."},
        {"version 6", Entry{{"version", "6.0", 2}}, nullptr, "", "", 1, 1, 0, nullptr, nullptr, nullptr, nullptr, 0,
         ""},
        {"version 7.3", Entry{{"version", "7.3", 2}}, nullptr, "", "", 1, 2, 0, nullptr, nullptr, nullptr, nullptr, 0,
         ""},
        {"version 8", Entry{{"version", "8", 21}}, nullptr, "", "", 1, 2, 0, nullptr, nullptr, nullptr, nullptr, 0,
         "08001 21:The content of the entry is invalid."},
        {"version without a value", Entry{{"version", nullptr, 4}}, nullptr, "", "", 1, 2, 0, nullptr, nullptr,
         nullptr, nullptr, 0, "08001 4:The content of the entry is invalid."},
        {"pwinput decode keeps the password's case", Entry{{"pwinput", "decode", 2}, {"password", "Coded", 3}},
         nullptr, "", "Coded", 0, 2, 0, nullptr, nullptr, nullptr, nullptr, 0, ""},
        {"pwinput nothing after decode", Entry{{"pwinput", "DECODE", 2}, {"pwinput", "NOTHING", 3}}, nullptr, "", "",
         1, 2, 0, nullptr, nullptr, nullptr, nullptr, 0, ""},
        {"pwinput of another value", Entry{{"pwinput", "PLAIN", 6}}, nullptr, "", "", 1, 2, 0, nullptr, nullptr,
         nullptr, nullptr, 0, "08001 6:The content of the entry is invalid."},
        {"pwinput without a value", Entry{{"pwinput", nullptr, 7}}, nullptr, "", "", 1, 2, 0, nullptr, nullptr,
         nullptr, nullptr, 0, "08001 7:The content of the entry is invalid."},
        {"oltpname", Entry{{"oltpname", "tm1", 2}}, nullptr, "", "", 1, 2, ORA_OPT_XA, nullptr, nullptr, nullptr,
         "tm1", 0, ""},
        {"second oltpname", Entry{{"oltpname", "tm1", 2}, {"oltpname", "tm2", 3}}, nullptr, "", "", 1, 2, ORA_OPT_XA,
         nullptr, nullptr, nullptr, "tm1", 0, "08001 3:The entry is defined twice."},
        {"connection extend", Entry{{"connection", "extend", 2}}, nullptr, "", "", 1, 2, ORA_OPT_XA, nullptr, nullptr,
         nullptr, nullptr, 0, ""},
        {"connection of another value is ignored", Entry{{"connection", "extended", 2}}, nullptr, "", "", 1, 2, 0,
         nullptr, nullptr, nullptr, nullptr, 0, ""},
        {"pooling below 0", Entry{{"pooling", "-5", 2}}, nullptr, "", "", 1, 2, 0, nullptr, nullptr, nullptr, nullptr,
         0, ""},
        {"pooling above 32000", Entry{{"pooling", "99999", 2}}, nullptr, "", "", 1, 2, 0, nullptr, nullptr, nullptr,
         nullptr, 32000, ""},
        {"pooling 32000", Entry{{"pooling", "32000", 2}}, nullptr, "", "", 1, 2, 0, nullptr, nullptr, nullptr, nullptr,
         32000, ""},
        {"DBCSProtect in any case", Entry{{"dbcsprotect", "on", 2}}, nullptr, "", "", 1, 2, ORA_OPT_DBCS, nullptr,
         nullptr, nullptr, nullptr, 0, ""},
        {"DBCSProtect off", Entry{{"DBCSProtect", "OFF", 2}}, nullptr, "", "", 1, 2, 0, nullptr, nullptr, nullptr,
         nullptr, 0, ""},
        {"keyword names are exact", Entry{{"UserName", "x", 8}}, nullptr, "", "", 1, 2, 0, nullptr, nullptr, nullptr,
         nullptr, 0, "08001 8:The content of the entry is invalid."},
        {"an unknown keyword, reading goes on", Entry{{"colour", "red", 3}, {"username", "u", 4}}, nullptr, "U", "", 1,
         2, 0, nullptr, nullptr, nullptr, nullptr, 0, "08001 3:The content of the entry is invalid."},
        {"a known keyword without a value is skipped", Entry{{"systemid", nullptr, 3}, {"systemid", "S", 4}},
         nullptr, "", "", 1, 2, 0, nullptr, "S", nullptr, nullptr, 0, ""},
        {"username of 70 characters", Entry{{"username", user70.c_str(), 2}}, nullptr, user63.c_str(), "", 1, 2, 0,
         nullptr, nullptr, nullptr, nullptr, 0, ""},
    };
    for (EntryCase& c : cases) {
        SCOPED_TRACE(c.vcWhat);
        // A server text given here counts as the first definition of the server, so a later
        // remotedbmsname line is reported as a duplicate and \"given\" stays.
        CLIDbc* p = NewDbc(c.vcServerOfDbc);
        // The call returns 0 for rows with faulty lines too. A bad line does not stop the
        // connection; it only leaves the diagnostic checked at the end of the loop.
        ASSERT_EQ(Set(p, c.entry), 0);
        DbcInfo* r = Rec(p);
        ASSERT_NE(r, nullptr);
        EXPECT_STREQ(p->usrname, c.vcUser);
        EXPECT_STREQ(p->passwd, c.vcAuth);
        EXPECT_EQ(p->pwinput, c.pwinput);
        EXPECT_EQ(p->account[0], '\0');
        EXPECT_EQ(r->fVersion, c.fVersion);
        EXPECT_EQ(r->fOpt, c.fOpt);
        EXPECT_EQ(Text(r->vcServer), Text(c.vcServer));
        EXPECT_EQ(Text(r->vcSID), Text(c.vcSID));
        EXPECT_EQ(Text(r->vcConStr), Text(c.vcConStr));
        EXPECT_EQ(Text(r->vcXAMng), Text(c.vcXAMng));
        EXPECT_EQ(r->poolingMax, c.poolingMax);
        EXPECT_EQ(r->context, nullptr);
        EXPECT_EQ(r->bdp, nullptr);
        EXPECT_EQ(r->cPrmMax, 0);
        for (uint8_t b : r->fCurMap) EXPECT_EQ(b, ORA_CUR_FREE);
        // Diag joins state and text with a blank, so a connection without a diagnostic reads as a
        // single blank and not as an empty string.
        EXPECT_EQ(*c.vcDiag == '\0' ? std::string(" ") : std::string(c.vcDiag), Diag(p));
        // Gives the id and the record back, so that each row starts with the same free ids.
        ORAResetDbcId(p);
    }
}

// The stale values of a reused connection record do not survive the next entry.
TEST_F(EntryTable, EntryStartsFromClearedUserFields)
{
    // The entry below names neither user nor password, so any old value still found afterwards
    // could only have been left over.
    CLIDbc* p = NewDbc();
    std::strcpy(p->usrname, "OLD");
    std::strcpy(p->passwd, "OLDPW");
    std::strcpy(p->account, "acct");
    // 0 is what an earlier DECODE entry leaves behind. If it survived, the next password would
    // keep its case instead of being upper-cased.
    p->pwinput = 0;
    Entry e{{"systemid", "s", 1}};
    ASSERT_EQ(Set(p, e), 0);
    EXPECT_STREQ(p->usrname, "");
    EXPECT_STREQ(p->passwd, "");
    EXPECT_STREQ(p->account, "");
    EXPECT_EQ(p->pwinput, 1);
}

// Connect arguments laid over an entry that already has a user and a password. A null text keeps
// the entry's value, while an empty text or a length of 0 replaces it with nothing.
struct ArgCase {
    const char* vcWhat;
    const char* vcUser;
    // A count of characters, or SQL_NTS when the text runs to its terminator.
    SQLSMALLINT cbUser;
    const char* vcAuth;
    SQLSMALLINT cbAuth;
    bool fDecode;  // the entry says pwinput DECODE
    std::string user;
    std::string auth;
};

TEST_F(EntryTable, ConnectArgumentsReplaceTheEntrysUserAndPassword)
{
    const std::string user70(70, 'a');
    const std::string auth40(40, 'p');
    // The length is applied before the apostrophes are dropped: \"'ab'cd\" with length 4 becomes
    // \"'ab'\", then \"ab\", then \"AB\". Both ends must carry an apostrophe, as separate
    // characters, which is why \"'\" and \"'abc\" keep theirs.
    const ArgCase cases[] = {
        {"null texts keep the entry's", nullptr, SQL_NTS, nullptr, SQL_NTS, false, "ENTRYUSER", "ENTRYPW"},
        {"lower case user is upper-cased", "scott", SQL_NTS, "tiger", SQL_NTS, false, "SCOTT", "TIGER"},
        {"an empty user empties it", "", SQL_NTS, "", SQL_NTS, false, "", ""},
        {"given lengths", "scottxxx", 5, "tigerxxx", 5, false, "SCOTT", "TIGER"},
        {"length 0", "scott", 0, "tiger", 0, false, "", ""},
        {"user of 70 keeps 63", user70.c_str(), SQL_NTS, nullptr, SQL_NTS, false, std::string(63, 'A'), "ENTRYPW"},
        {"password of 40 keeps 31", nullptr, SQL_NTS, auth40.c_str(), SQL_NTS, false, "ENTRYUSER",
         std::string(31, 'P')},
        {"apostrophes dropped", nullptr, SQL_NTS, "'secret'", SQL_NTS, false, "ENTRYUSER", "SECRET"},
        {"apostrophes inside a given length", nullptr, SQL_NTS, "'ab'cd", 4, false, "ENTRYUSER", "AB"},
        {"two apostrophes leave nothing", nullptr, SQL_NTS, "''", SQL_NTS, false, "ENTRYUSER", ""},
        {"a single apostrophe stays", nullptr, SQL_NTS, "'", SQL_NTS, false, "ENTRYUSER", "'"},
        {"one leading apostrophe stays", nullptr, SQL_NTS, "'abc", SQL_NTS, false, "ENTRYUSER", "'ABC"},
        {"a coded password keeps its case", "u", SQL_NTS, "AbC", SQL_NTS, true, "U", "AbC"},
    };
    for (const ArgCase& c : cases) {
        SCOPED_TRACE(c.vcWhat);
        // The entry's own values differ from the arguments, so the result shows which source won.
        // Kept values come back upper-cased, as ENTRYUSER and ENTRYPW.
        Entry e = c.fDecode ? Entry{{"pwinput", "DECODE", 1}, {"username", "entryuser", 2}, {"password", "entrypw", 3}}
                            : Entry{{"username", "entryuser", 2}, {"password", "entrypw", 3}};
        CLIDbc* p = NewDbc();
        ASSERT_EQ(ORASetConnInfo(p, nullptr, e.Head(), const_cast<char*>(c.vcUser), c.cbUser,
                                 const_cast<char*>(c.vcAuth), c.cbAuth, 0, 0),
                  0);
        EXPECT_EQ(std::string(p->usrname), c.user);
        EXPECT_EQ(std::string(p->passwd), c.auth);
        EXPECT_EQ(p->vcServer, nullptr);  // the field after the password is untouched
        ORAResetDbcId(p);
    }
}

// A password line, whatever the case or spelling of its key, never shows its value;
// the values of keys known not to be secret still do.
TEST_F(EntryTable, NoPasswordValueReachesTheTrace)
{
    // With the trace off the search for the secret would find nothing and the test would pass
    // without proving anything.
    ASSERT_TRUE(fTraceOn);
    seam::ClearLogLines();
    // Only the exact name \"password\" is a keyword; the four other spellings take the path of
    // unknown keywords, and their values must be hidden there as well. The systemid line is the
    // counter-example whose value may be shown.
    Entry e{{"password", "sekrit1", 2},  {"Password", "sekrit2", 3}, {"PASSWORD", "sekrit3", 4},
            {"passwd", "sekrit4", 5},    {"pasword", "sekrit5", 6},  {"systemid", "SIDVALUE", 7}};
    CLIDbc* p = NewDbc();
    ASSERT_EQ(Set(p, e), 0);
    const std::vector<std::string> trace = seam::TraceLines();
    std::string all;
    for (const std::string& line : trace) all += line + "\n";
    // The five secrets share this stem, so one search covers them all. On failure the whole trace
    // is printed.
    EXPECT_EQ(all.find("sekrit"), std::string::npos) << all;
    // The name of the key is still traced; only its value is withheld.
    EXPECT_NE(all.find("plPrm->vcEntName=PASSWORD"), std::string::npos) << all;
    EXPECT_NE(all.find("plPrm->vcEntValue=SIDVALUE"), std::string::npos) << all;
    EXPECT_EQ(Diag(p), "08001 6:The content of the entry is invalid.");
    ORAResetDbcId(p);
}

TEST_F(EntryTable, BadLengthsAndNullRecord)
{
    Entry e{{"username", "u", 1}};
    EXPECT_EQ(ORASetConnInfo(nullptr, nullptr, e.Head(), nullptr, 0, nullptr, 0, 0, 0), -1);
    // SQL_NTS is -3, so these are the negative lengths around it. Each is tried once as the user's
    // length and once as the password's, with the other argument left null.
    for (SQLSMALLINT cbUser : {-1, -2, -4}) {
        CLIDbc* p = NewDbc();
        EXPECT_EQ(ORASetConnInfo(p, nullptr, e.Head(), const_cast<char*>("u"), cbUser, nullptr, SQL_NTS, 0, 0), -1);
        EXPECT_EQ(Diag(p), "HY090 There is a mistake in the buffer length setting.");
        // A refused call leaves no record on the connection.
        EXPECT_EQ(p->dbcinfo, nullptr);
        CLIDbc* q = NewDbc();
        EXPECT_EQ(ORASetConnInfo(q, nullptr, e.Head(), nullptr, SQL_NTS, const_cast<char*>("p"), cbUser, 0, 0), -1);
        EXPECT_EQ(q->sqlca.sqlerr, std::string("HY090"));
        EXPECT_EQ(q->dbcinfo, nullptr);
    }
    // Not even the table was created, so the lengths are checked before an id is looked for.
    EXPECT_EQ(pDbcInfoList, nullptr);  // nothing was entered
}

// ---- ids ------------------------------------------------------------------------------------

class ConnIds : public ConnTest {
protected:
    // Returns the id that the connection got, or -99 when it has no record; ids start at 0, so the
    // two cannot be confused.
    int16_t Connect(CLIDbc* p, Entry& e)
    {
        EXPECT_EQ(Set(p, e), 0) << Diag(p);
        return Rec(p) != nullptr ? Rec(p)->iConId : -99;
    }
};

TEST_F(ConnIds, LocalThenNamedAndLowestFreeReused)
{
    // Without a server or a connect string the connection may take position 0, the default
    // connection, when it is free.
    Entry local{{"username", "u", 1}};
    CLIDbc* a = NewDbc();
    CLIDbc* b = NewDbc();
    CLIDbc* c = NewDbc();
    EXPECT_EQ(Connect(a, local), 0);
    EXPECT_STREQ(Rec(a)->dbname, "TMB00000");
    // The same entry as before, but position 0 is taken now, so the connection becomes a named one
    // and gets the lowest free id from 1 up.
    EXPECT_EQ(Connect(b, local), 1);
    EXPECT_STREQ(Rec(b)->dbname, "TMB00001");
    EXPECT_EQ(Connect(c, local), 2);
    EXPECT_EQ(CLI_ListGetData(pDbcInfoList, 2), Rec(c));
    EXPECT_EQ(ORAGetDbcId(c), 2);

    // Clears the connection's record pointer and empties position 1 of the table. Both sides are
    // checked, since a leftover on either would let two connections meet on one record.
    ORAResetDbcId(b);
    EXPECT_EQ(b->dbcinfo, nullptr);
    EXPECT_EQ(ORAGetDbcId(b), -1);
    EXPECT_EQ(CLI_ListGetData(pDbcInfoList, 1), nullptr);
    ORAResetDbcId(a);
    // The default connection is free again and comes first; then the lowest named id.
    EXPECT_EQ(Connect(a, local), 0);
    EXPECT_EQ(Connect(b, local), 1);
    CLIDbc* d = NewDbc();
    // a holds 0 again, b holds 1 and c never let go of 2, so the lowest free id is 3.
    EXPECT_EQ(Connect(d, local), 3);
    EXPECT_STREQ(Rec(d)->dbname, "TMB00003");
}

// A remote DBMS name or a connect string alone makes a connection named. With XA the entry's
// connect string no longer counts: the row with oltpname gets 0 in spite of it, and only the
// connection's own server text leads to id 1.
TEST_F(ConnIds, WhatMakesAConnectionNamed)
{
    struct Case {
        const char* vcWhat;
        Entry entry;
        const char* vcServerOfDbc;
        int16_t iId;  // with position 0 free
    } cases[] = {
        {"no server, no connect string", Entry{{"systemid", "s", 1}}, nullptr, 0},
        {"a connect string", Entry{{"connectstring", "orcl", 1}}, nullptr, 1},
        {"a remote DBMS name", Entry{{"remotedbmsname", "r", 1}}, nullptr, 1},
        {"the connection's server text", Entry{}, "srv", 1},
        {"XA without a server text of the connection", Entry{{"oltpname", "tm", 1}, {"connectstring", "x", 2}},
         nullptr, 0},
        {"XA with a server text of the connection", Entry{{"connection", "EXTEND", 1}}, "srv", 1},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.vcWhat);
        CLIDbc* p = NewDbc(c.vcServerOfDbc);
        EXPECT_EQ(Connect(p, c.entry), c.iId);
        // Position 0 must be free again for the next row, or a local connection would get 1 and
        // look like a named one.
        ORAResetDbcId(p);
    }
}

// Fills positions 1..iLast of the table with stand-in records.
void FillTable(int iLast, std::vector<DbcInfo>* pStore)
{
    // Position 0 is the head that CLI_ListCreate returns and stays unset; each node linked behind
    // it is the next position.
    pDbcInfoList = CLI_ListCreate();
    // Sized before any address is taken. Growing the vector later would move the records and leave
    // the table pointing at the old places.
    pStore->resize(static_cast<size_t>(iLast) + 1);
    listClass* pTail = pDbcInfoList;
    for (int i = 1; i <= iLast; ++i) {
        auto* n = static_cast<listClass*>(CLIGetMemory(sizeof(listClass)));
        *n = listClass{nullptr, 0, nullptr, &(*pStore)[static_cast<size_t>(i)]};
        // Appending through a tail pointer spares a walk from the head for each of up to 32767
        // nodes.
        pTail->pNext = n;
        pTail = n;
    }
}

void EmptyTable()
{
    // Clears the values and keeps the nodes linked. The records belong to the caller's vector,
    // which is destroyed at the end of the test, so the table must not keep pointers to them.
    for (listClass* n = pDbcInfoList; n != nullptr; n = n->pNext) n->pValue = nullptr;
}

TEST_F(ConnIds, IdOfTheLimitIsRefusedAndGivenBack)
{
    std::vector<DbcInfo> store;
    // With 1 to 31999 taken, the next free id is 32000, the first one that is refused.
    FillTable(31999, &store);
    // A server and a connect string make the connection named, so the free position 0 is no way
    // out.
    Entry named{{"connectstring", "orcl", 1}, {"remotedbmsname", "srv", 2}};
    CLIDbc* p = NewDbc();
    EXPECT_EQ(Set(p, named), -1);
    EXPECT_EQ(Diag(p), "HY014 Exceeded the number of connection against [ORACLE].");
    EXPECT_EQ(p->dbcinfo, nullptr);
    // The refused id must not stay occupied by a record that no connection owns.
    EXPECT_EQ(CLI_ListGetData(pDbcInfoList, 32000), nullptr);  // the id is free again

    // A place below the limit is still handed out.
    pDbcInfoList->pNext->pNext->pValue = nullptr;  // position 2
    EXPECT_EQ(Set(p, named), 0);
    EXPECT_EQ(ORAGetDbcId(p), 2);
    // Done before EmptyTable, while position 2 still leads to this connection's record.
    ORAResetDbcId(p);
    EmptyTable();
}

TEST_F(ConnIds, FullTableIsOutOfMemory)
{
    std::vector<DbcInfo> store;
    // 32767 is the largest value of an int16_t, the type of the connection id, so no position is
    // left to hand out. This fails earlier than the limit of 32000 does and is reported as HY001
    // instead of HY014.
    FillTable(32767, &store);
    Entry named{{"connectstring", "orcl", 1}};
    CLIDbc* p = NewDbc();
    EXPECT_EQ(Set(p, named), -1);
    EXPECT_EQ(Diag(p), "HY001 Failed to allocate memory.");
    EXPECT_EQ(p->dbcinfo, nullptr);
    EmptyTable();
}

TEST_F(ConnIds, ContextAccessorsNeedARecord)
{
    CLIDbc* p = NewDbc();
    // A made-up address that the test only stores and compares, and never follows.
    auto* ctx = reinterpret_cast<orart_context*>(0x1234);
    EXPECT_EQ(ORAGetContext(p), nullptr);
    ORASetContext(p, ctx);  // nothing to write to
    EXPECT_EQ(ORAGetDbcId(p), -1);
    EXPECT_EQ(ORAGetDbcId(nullptr), -1);
    Entry e{{"username", "u", 1}};
    ASSERT_EQ(Set(p, e), 0);
    // A new record starts without a context, so the pointer read back below can only come from
    // ORASetContext.
    EXPECT_EQ(ORAGetContext(p), nullptr);
    ORASetContext(p, ctx);
    EXPECT_EQ(ORAGetContext(p), ctx);
    EXPECT_EQ(Rec(p)->context, ctx);
    // Takes the made-up address out again, so that nothing later can treat it as a real context.
    ORASetContext(p, nullptr);
}

// ---- the user check -------------------------------------------------------------------------

TEST_F(EntryTable, ChkConnInfoComparesUserAndPassword)
{
    // Two connections with the two password modes: this one holds TIGER and compares without
    // regard to case, the coded one holds Tiger and compares exactly.
    CLIDbc* plain = NewDbc();
    Entry e{{"username", "scott", 1}, {"password", "tiger", 2}};
    ASSERT_EQ(Set(plain, e), 0);
    CLIDbc* coded = NewDbc();
    Entry d{{"username", "scott", 1}, {"password", "Tiger", 2}, {"pwinput", "DECODE", 3}};
    ASSERT_EQ(Set(coded, d), 0);

    struct Case {
        CLIDbc* pDbc;
        const char* vcUser;
        const char* vcAuth;
        // 0 for a match, 100 (SQL_NO_DATA) when user or password differs. A null connection gives
        // -2 (SQL_INVALID_HANDLE), checked after the loop.
        SQLRETURN rc;
    } cases[] = {
        {plain, "scott", "tiger", 0},  {plain, "SCOTT", "TIGER", 0},   {plain, "scott", "TiGeR", 0},
        {plain, "scot", "tiger", 100}, {plain, "scott", "tige", 100},  {plain, nullptr, "tiger", 100},
        {coded, "scott", "Tiger", 0},  {coded, "scott", "tiger", 100}, {coded, "scott", "TIGER", 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(Text(c.vcUser)) + "/" + Text(c.vcAuth));
        // The user is compared in upper case in both modes, so \"scott\" matches on the coded
        // connection too. Prefixes such as \"scot\" and \"tige\" do not match.
        EXPECT_EQ(ORAChkConnInfo(c.pDbc, const_cast<char*>(c.vcUser), const_cast<char*>(c.vcAuth)), c.rc);
    }
    CLIDbc* none = NewDbc();
    // An entry with no lines leaves user and password empty, which is what the two null arguments
    // have to match.
    Entry empty{};
    ASSERT_EQ(Set(none, empty), 0);
    EXPECT_EQ(ORAChkConnInfo(none, nullptr, nullptr), 0);  // null texts count as empty
    EXPECT_EQ(ORAChkConnInfo(nullptr, const_cast<char*>("a"), const_cast<char*>("b")), -2);
    // A longer password compares by what the record could hold of it.
    const std::string auth40(40, 'p');
    CLIDbc* longer = NewDbc();
    ASSERT_EQ(Set(longer, empty, "u", auth40.c_str()), 0);
    // The record kept 31 of the 40 characters. The same 40 must match again, so the argument has
    // to be cut in the same way before it is compared.
    EXPECT_EQ(ORAChkConnInfo(longer, const_cast<char*>("u"), const_cast<char*>(auth40.c_str())), 0);
}

}  // namespace
