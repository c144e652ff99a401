// Options, statement attributes, cursor names, information numbers and the driver's
// Error entry, on connection records made from entries as SetConnInfo makes them.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "conn_fixture.h"
#include "clidiag.h"

namespace {

using conn::Diag;
using conn::Entry;
using conn::Rec;

// Works for connection and statement handles alike because the diagnostic area sits at the very
// start of each record. A handle whose record began with something else would be misread here
// without any compile error.
std::string State(const void* handle) { return static_cast<const CLISqlCa*>(handle)->sqlerr; }
// Joins SQLSTATE and message with one space, so a single comparison such as "34000 This cursor
// name is already used." checks both. With no error pending the result is not empty but holds at
// least that space.
std::string DiagOf(const void* handle)
{
    const auto* ca = static_cast<const CLISqlCa*>(handle);
    return std::string(ca->sqlerr) + " " + ca->sqlerrm;
}

// Adds statements to the connection fixture. Connections that get a statement through NewStmt are
// remembered, so that their statements can be dropped before the base class takes the connections
// down.
class OptTest : public conn::ConnTest {
protected:
    // The order matters: statements first, then the table that lists them, then the connections in
    // the base class. A statement dropped after its connection would work on a parent that is
    // gone.
    void TearDown() override
    {
        for (CLIDbc* p : withStmts_) {
            // cStmt is the size of the table, not the number of live statements, so empty slots
            // are normal and are passed over.
            for (int16_t i = 0; i < p->cStmt; ++i)
                if (p->pStmtLst[i] != nullptr) {
                    EXPECT_EQ(ORAFreeStmt(p->pStmtLst[i], SQL_DROP), 0);
                }
            CLIFreeMemory(p->pStmtLst);
            // Leaves no dangling table pointer in the record for the base class teardown that
            // follows.
            p->pStmtLst = nullptr;
        }
        ConnTest::TearDown();
    }
    // A connection whose entry has been taken, as after SetConnInfo.
    CLIDbc* Connected(Entry& e, const char* vcServer = nullptr, const char* user = nullptr)
    {
        // No login takes place: the entry is applied with Set and the state is then forced to
        // connected. The checks are EXPECT and not ASSERT because a gtest ASSERT returns without a
        // value and so cannot be used in a function that returns one.
        CLIDbc* p = NewDbc(vcServer);
        EXPECT_EQ(Set(p, e, user), 0);
        EXPECT_NE(Rec(p), nullptr);
        p->state = CLI_DBC_CONNECTED;
        return p;
    }
    CLIStmt* NewStmt(CLIDbc* p)
    {
        SQLHSTMT h = nullptr;
        EXPECT_EQ(ORAAllocStmt(p, &h), 0);
        // A connection is listed once however many statements it has. TearDown nulls the table but
        // leaves cStmt as it is, so a second visit to the same connection would index a null
        // pointer.
        if (std::find(withStmts_.begin(), withStmts_.end(), p) == withStmts_.end()) withStmts_.push_back(p);
        return static_cast<CLIStmt*>(h);
    }
    // Connections that have had a statement from NewStmt. The pointers are borrowed; only their
    // statements and statement tables are released through this list.
    std::vector<CLIDbc*> withStmts_;
};

// ---- connection options ----------------------------------------------------------------------

TEST_F(OptTest, AutoCommitStartsOffAndFollowsTheOption)
{
    Entry e{{"username", "scott", 1}};
    CLIDbc* p = Connected(e);
    // Neither 0 nor 1, so a getter that returns success without writing is noticed.
    int16_t v = -1;
    ASSERT_EQ(ORAGetConnectOption(p, 102, &v), 0);
    EXPECT_EQ(v, 0);
    // The repeated 1 tells setting from toggling: a toggle would go 1, 0 and fail on the second
    // step. The later 0 and 1 show that the option can be switched off and on again.
    for (int16_t set : {1, 1, 0, 1}) {
        EXPECT_EQ(ORASetConnectOption(p, 102, &set), 0);
        ASSERT_EQ(ORAGetConnectOption(p, 102, &v), 0);
        EXPECT_EQ(v, set);
        // Checks the flag in the driver's record as well, so the setter and getter cannot agree
        // with each other while the stored bit is wrong.
        EXPECT_EQ((Rec(p)->fOpt & ORA_OPT_AUTOCOMMIT) != 0, set == 1);
    }
}

TEST_F(OptTest, RefusedConnectOptionsChangeNothing)
{
    Entry e{{"username", "scott", 1}};
    CLIDbc* p = Connected(e);
    int16_t on = 1;
    ASSERT_EQ(ORASetConnectOption(p, 102, &on), 0);
    // Taken with auto-commit on, so a refused call that clears the bit shows up just as one that
    // sets another bit does. The whole word is compared after each refusal.
    const uint32_t fOpt = Rec(p)->fOpt;
    struct Case {
        const char* vcWhat;
        SQLSMALLINT fOption;
        int16_t value;
        bool fNullPointer;
        const char* vcState;
    };
    // Each row has one thing wrong. The rows for options 101 and 201 pass 0, which option 102
    // would accept, so it is the option number that is refused; the null pointer row names a valid
    // option, so only the pointer can be the cause.
    const Case cases[] = {
        {"value 2", 102, 2, false, "HY090"},
        {"value -1", 102, -1, false, "HY090"},
        {"another option", 101, 0, false, "HY090"},
        {"option 201 is read only", 201, 0, false, "HY090"},
        {"null value pointer", 102, 0, true, "HY009"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vcWhat);
        int16_t v = c.value;
        EXPECT_EQ(ORASetConnectOption(p, c.fOption, c.fNullPointer ? nullptr : &v), -1);
        EXPECT_EQ(State(p), c.vcState);
        EXPECT_EQ(Rec(p)->fOpt, fOpt);
    }
    int16_t v = 0;
    EXPECT_EQ(ORAGetConnectOption(p, 103, &v), -1);
    EXPECT_EQ(Diag(p), "HY090 Undefined value was used for the argument that represents questions");
    EXPECT_EQ(ORAGetConnectOption(p, 102, nullptr), -1);
    EXPECT_EQ(State(p), "HY009");
    // With no connection record there is nowhere to store a diagnostic, so the answer is the
    // invalid handle code and not -1.
    EXPECT_EQ(ORASetConnectOption(nullptr, 102, &v), SQL_INVALID_HANDLE);
}

TEST_F(OptTest, Option201GivesTheConnectionName)
{
    Entry local{{"username", "a", 1}};
    Entry named{{"username", "b", 1}};
    CLIDbc* p0 = Connected(local);
    CLIDbc* p1 = Connected(named, "remote");
    char* name = nullptr;
    // The option writes a pointer into the caller's variable, so the argument is the address of a
    // char* and not a text buffer.
    ASSERT_EQ(ORAGetConnectOption(p0, 201, &name), 0);
    EXPECT_STREQ(name, "TMB00000");
    ASSERT_EQ(ORAGetConnectOption(p1, 201, &name), 0);
    EXPECT_STREQ(name, "TMB00001");
    EXPECT_EQ(name, Rec(p1)->dbname);  // the record's own text, not a copy

    // An emptied name is answered with a null pointer, not with a pointer to an empty string.
    // Callers have to test for null before they read the text.
    Rec(p1)->dbname[0] = '\0';
    ASSERT_EQ(ORAGetConnectOption(p1, 201, &name), 0);
    EXPECT_EQ(name, nullptr);
}

TEST_F(OptTest, Option202GivesTheWholeContext)
{
    Entry e{{"username", "a", 1}};
    CLIDbc* p = Connected(e);
    // An address above 4 GB: a 32-bit answer would lose it.
    auto* ctx = reinterpret_cast<orart_context*>(uintptr_t{0x7f12345678a0});
    Rec(p)->context = ctx;
    orart_context* got = nullptr;
    EXPECT_EQ(ORAGetConnectOption(p, 202, &got), 0);
    EXPECT_EQ(got, ctx);
    // The address is made up and must not be followed. It is taken out again before teardown,
    // which would otherwise find what looks like a real context in the record.
    Rec(p)->context = nullptr;
}

// ---- statement options and attributes -----------------------------------------------------

TEST_F(OptTest, StatementOption102)
{
    Entry e{{"username", "a", 1}};
    CLIStmt* s = NewStmt(Connected(e));
    int16_t v = -1;
    ASSERT_EQ(ORAGetStmtOption(s, 102, &v), 0);
    EXPECT_EQ(v, 1);  // the privilege form of the table catalogue
    int16_t off = 0, bad = 2;
    EXPECT_EQ(ORASetStmtOption(s, 102, &off), 0);
    ASSERT_EQ(ORAGetStmtOption(s, 102, &v), 0);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(ORASetStmtOption(s, 102, &bad), -1);
    EXPECT_EQ(State(s), "HY090");
    EXPECT_EQ(ORASetStmtOption(s, 103, &off), -1);
    EXPECT_EQ(State(s), "HY090");
    EXPECT_EQ(ORAGetStmtOption(s, 101, &v), -1);
    EXPECT_EQ(ORASetStmtOption(s, 102, nullptr), -1);
    EXPECT_EQ(State(s), "HY009");
    // The three refused set calls above must have left the last accepted value, 0, in place.
    ASSERT_EQ(ORAGetStmtOption(s, 102, &v), 0);
    EXPECT_EQ(v, 0);
}

TEST_F(OptTest, StatementAttributesSetThenGet)
{
    Entry e{{"username", "a", 1}};
    CLIStmt* s = NewStmt(Connected(e));
    // The driver's own part of the statement, read directly so that the stored values are checked
    // independently of ORAGetStmtAttr.
    const ORAStmt* o = ORAStmtOf(StmtRec(s));
    SQLUINTEGER processed = 0, fetched = 0;

    // Attributes 21 and 26 keep the caller's address itself, with length code -4, so the two
    // variables must outlive their use by the statement. Attributes 22 and 27 carry a number
    // inside the pointer argument, and nothing is dereferenced.
    ASSERT_EQ(ORASetStmtAttr(s, 21, &processed, -4), 0);
    ASSERT_EQ(ORASetStmtAttr(s, 26, &fetched, -4), 0);
    // 70000 does not fit in 16 bits: a field or cast of that width would turn it into 4464.
    ASSERT_EQ(ORASetStmtAttr(s, 22, reinterpret_cast<SQLPOINTER>(intptr_t{70000}), -6), 0);
    ASSERT_EQ(ORASetStmtAttr(s, 27, reinterpret_cast<SQLPOINTER>(intptr_t{25}), 0), 0);
    EXPECT_EQ(o->pParamsProcessed, &processed);
    EXPECT_EQ(o->pRowsFetched, &fetched);
    EXPECT_EQ(o->cParamSet, 70000);
    EXPECT_EQ(o->iRowNum, 25);

    SQLUINTEGER* ptr = nullptr;
    SQLINTEGER cb = -1;
    ASSERT_EQ(ORAGetStmtAttr(s, 21, &ptr, -4, &cb), 0);
    EXPECT_EQ(ptr, &processed);
    EXPECT_EQ(cb, static_cast<SQLINTEGER>(sizeof ptr));
    ASSERT_EQ(ORAGetStmtAttr(s, 26, &ptr, -4, nullptr), 0);
    EXPECT_EQ(ptr, &fetched);

    // Pairs a length code with the number of bytes the getter must write and report: -8 and -7
    // give two bytes, -6 and -5 give four.
    struct Width {
        SQLINTEGER cbValueMax;
        SQLINTEGER cb;
    };
    for (Width w : {Width{-8, 2}, Width{-7, 2}, Width{-6, 4}, Width{-5, 4}}) {
        SCOPED_TRACE(w.cbValueMax);
        int32_t word = -1;  // the bytes past a 16-bit answer stay as they were
        ASSERT_EQ(ORAGetStmtAttr(s, 27, &word, w.cbValueMax, &cb), 0);
        EXPECT_EQ(cb, w.cb);
        if (w.cb == 4) {
            EXPECT_EQ(word, 25);
        } else {
            // The word starts as 0xffffffff, so a two-byte answer of 25 leaves 0xffff0019. A low
            // half of 25 and an untouched high half together prove the width. The masks assume a
            // little-endian machine.
            EXPECT_EQ(word & 0xffff, 25);
            EXPECT_EQ(static_cast<uint32_t>(word) >> 16, 0xffffu);
        }
    }
    int32_t word = 0;
    ASSERT_EQ(ORAGetStmtAttr(s, 22, &word, -5, &cb), 0);
    EXPECT_EQ(word, 70000);
}

TEST_F(OptTest, StatementAttributeRefusals)
{
    Entry e{{"username", "a", 1}};
    CLIStmt* s = NewStmt(Connected(e));
    const ORAStmt* o = ORAStmtOf(StmtRec(s));
    SQLUINTEGER n = 0;
    struct SetCase {
        const char* vcWhat;
        SQLINTEGER fAttr;
        SQLPOINTER pv;
        SQLINTEGER cb;
        const char* vcDiag;
    };
    // The pointer attributes accept only -4 among the lengths tried here, and the number
    // attributes refuse it. The negative row array size comes with length 0, which attribute 27
    // accepts, so it is the value that is refused and the state is HY092 instead of HY090.
    const SetCase sets[] = {
        {"pointer attribute with a length", 21, &n, -5, "HY090 There is a mistake in the buffer length setting."},
        {"rows fetched pointer with length 0", 26, &n, 0, "HY090 There is a mistake in the buffer length setting."},
        {"a size given as a pointer", 22, reinterpret_cast<SQLPOINTER>(intptr_t{5}), -4,
         "HY090 There is a mistake in the buffer length setting."},
        {"a negative row array size", 27, reinterpret_cast<SQLPOINTER>(intptr_t{-3}), 0,
         "HY092 Undefined value was used for the argument."},
        {"another attribute", 19, &n, -4, "HY090 Undefined value was used for the argument that represents questions"},
    };
    for (const SetCase& c : sets) {
        SCOPED_TRACE(c.vcWhat);
        EXPECT_EQ(ORASetStmtAttr(s, c.fAttr, c.pv, c.cb), -1);
        EXPECT_EQ(DiagOf(s), c.vcDiag);
    }
    // The statement is fresh, so null and 0 are its starting values. Any refused call that stored
    // its argument before checking it would show here.
    EXPECT_EQ(o->pParamsProcessed, nullptr);
    EXPECT_EQ(o->pRowsFetched, nullptr);
    EXPECT_EQ(o->cParamSet, 0);
    EXPECT_EQ(o->iRowNum, 0);

    struct GetCase {
        SQLINTEGER fAttr;
        SQLINTEGER cbValueMax;
        const char* vcState;
    };
    // Attributes 27, 22, 21 and 26 are asked for with a length code that does not suit them.
    // Attribute 20 comes with -4, which is valid for a pointer attribute, so there it is the
    // number itself that is refused.
    for (GetCase c : {GetCase{27, -4, "HY090"}, GetCase{22, 4, "HY090"}, GetCase{21, -6, "HY090"},
                      GetCase{26, 8, "HY090"}, GetCase{20, -4, "HY090"}}) {
        SCOPED_TRACE(c.fAttr);
        // Eight distinct bytes, as wide as the largest answer, so even a partial write before the
        // refusal changes the value. The length variable gets its own marker for the same reason.
        int64_t buf = 0x1122334455667788;
        SQLINTEGER cb = -9;
        EXPECT_EQ(ORAGetStmtAttr(s, c.fAttr, &buf, c.cbValueMax, &cb), -1);
        EXPECT_EQ(State(s), c.vcState);
        EXPECT_EQ(buf, 0x1122334455667788);
        EXPECT_EQ(cb, -9);
    }
    EXPECT_EQ(ORAGetStmtAttr(s, 27, nullptr, -6, nullptr), -1);
    EXPECT_EQ(State(s), "HY009");
}

// ---- cursor names -------------------------------------------------------------------------

TEST_F(OptTest, CursorNamesAreUniqueWithinTheConnection)
{
    // Two statements share connection p and a third belongs to q. The calls below form one
    // sequence: each outcome depends on the names left by the earlier ones, so steps cannot be
    // reordered or removed on their own.
    Entry e1{{"username", "a", 1}};
    Entry e2{{"username", "b", 1}};
    CLIDbc* p = Connected(e1);
    CLIDbc* q = Connected(e2, "other");
    CLIStmt* s1 = NewStmt(p);
    CLIStmt* s2 = NewStmt(p);
    CLIStmt* t1 = NewStmt(q);
    // The entry takes a non-const pointer, so the const of the literal is cast away. The memory
    // behind it must still not be written.
    auto name = [](const char* s) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(s)); };

    ASSERT_EQ(ORASetCursorName(s1, name("C_ORDERS"), SQL_NTS), 0);
    EXPECT_EQ(ORASetCursorName(s2, name("C_ORDERS"), SQL_NTS), -1);
    EXPECT_EQ(DiagOf(s2), "34000 This cursor name is already used.");
    // The refused name was not stored: the second statement still has none.
    EXPECT_STREQ(s2->vcCurName, "");
    EXPECT_EQ(ORASetCursorName(s2, name("C_ORDERS_XX"), 8), -1);  // the same after the length cut
    EXPECT_EQ(ORASetCursorName(s1, name("C_ORDERS"), SQL_NTS), 0);  // its own name again
    EXPECT_EQ(ORASetCursorName(t1, name("C_ORDERS"), SQL_NTS), 0);  // another connection
    // Names that share a beginning are different names.
    EXPECT_EQ(ORASetCursorName(s2, name("C_ORDER"), SQL_NTS), 0);
    EXPECT_EQ(ORASetCursorName(s2, name("C_ORDERS2"), SQL_NTS), 0);
    EXPECT_EQ(ORASetCursorName(s1, name("c_orders2"), SQL_NTS), 0);  // case counts
    // Once the first statement takes another name, its old one is free.
    EXPECT_EQ(ORASetCursorName(s1, name("C_NEW"), SQL_NTS), 0);
    // The first statement held this name two calls ago and gave it up for C_NEW. If names were
    // only added to a list and not released, this call would be refused as a duplicate.
    EXPECT_EQ(ORASetCursorName(s2, name("c_orders2"), SQL_NTS), 0);
}

TEST_F(OptTest, CursorNameLengths)
{
    Entry e{{"username", "a", 1}};
    CLIStmt* s = NewStmt(Connected(e));
    struct Case {
        const char* vcIn;
        SQLSMALLINT cb;
        std::string name;
    };
    // Longer than the 31 characters a cursor name keeps. It is cut without a warning, both when
    // the length is given as 40 and when the terminator ends it.
    const std::string long40(40, 'N');
    // The given length is an upper bound, not a promise: "ABCDEF" with 3 gives "ABC", but "AB", a
    // zero byte and "CD" with 5 stops at the zero and gives "AB".
    for (const Case& c : {Case{"ABCDEF", 3, "ABC"}, Case{"AB\0CD", 5, "AB"}, Case{long40.c_str(), SQL_NTS,
                                                                                   std::string(31, 'N')},
                          Case{long40.c_str(), 40, std::string(31, 'N')}}) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(ORASetCursorName(s, reinterpret_cast<SQLCHAR*>(const_cast<char*>(c.vcIn)), c.cb), 0);
        EXPECT_EQ(std::string(s->vcCurName), c.name);
    }
    EXPECT_EQ(ORASetCursorName(s, nullptr, 3), -1);
    EXPECT_EQ(State(s), "HY009");
    // SQL_NTS is the one negative length with a meaning; -2 is refused.
    EXPECT_EQ(ORASetCursorName(s, reinterpret_cast<SQLCHAR*>(const_cast<char*>("X")), -2), -1);
    EXPECT_EQ(State(s), "HY090");
    // Still the name from the last accepted call in the loop, so neither refusal cleared or
    // replaced it.
    EXPECT_EQ(std::string(s->vcCurName), std::string(31, 'N'));
}

TEST_F(OptTest, GetCursorNameCutsToTheBuffer)
{
    Entry e{{"username", "a", 1}};
    CLIStmt* s = NewStmt(Connected(e));
    // Written straight into the record, so this test does not depend on ORASetCursorName.
    std::strcpy(s->vcCurName, "C_ORDERS");
    struct Case {
        SQLSMALLINT cbMax;
        SQLRETURN rc;
        const char* vcOut;
        const char* vcState;
    };
    // The name has 8 characters and needs 9 bytes with its terminator. A buffer of 9 just fits, 8
    // returns "C_ORDER" with a warning, and 1 has room for the terminator alone.
    for (Case c : {Case{9, 0, "C_ORDERS", ""}, Case{40, 0, "C_ORDERS", ""}, Case{8, 1, "C_ORDER", "01004"},
                   Case{1, 1, "", "01004"}}) {
        SCOPED_TRACE(c.cbMax);
        // Keeps a warning from an earlier case from being taken for this one's.
        CLIClearError(s);
        char buf[64];
        std::memset(buf, 'x', sizeof buf);
        SQLSMALLINT cb = -1;
        EXPECT_EQ(ORAGetCursorName(s, reinterpret_cast<SQLCHAR*>(buf), c.cbMax, &cb), c.rc);
        EXPECT_STREQ(buf, c.vcOut);
        // The full length is reported even when the text was cut, so a caller can size a second
        // attempt from it. ORAGetInfo differs: it reports the length after the cut.
        EXPECT_EQ(cb, 8);
        EXPECT_EQ(State(s), c.vcState);
    }
    s->vcCurName[0] = '\0';
    char buf[4] = "zzz";
    SQLSMALLINT cb = -1;
    // A statement without a name is not an error here: the answer is success with an empty text
    // and length 0.
    EXPECT_EQ(ORAGetCursorName(s, reinterpret_cast<SQLCHAR*>(buf), sizeof buf, &cb), 0);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(cb, 0);
    EXPECT_EQ(ORAGetCursorName(s, reinterpret_cast<SQLCHAR*>(buf), 0, &cb), -1);
    EXPECT_EQ(State(s), "HY090");
    EXPECT_EQ(ORAGetCursorName(s, nullptr, 4, &cb), -1);
    EXPECT_EQ(State(s), "HY009");
}

// ---- information numbers --------------------------------------------------------------------

class InfoTest : public OptTest {
protected:
    // Fills slot 0 of a zeroed environment record by hand. Conn points its connections at that
    // slot, so the answers about library and DBMS kind come from these two strings.
    void SetUp() override
    {
        OptTest::SetUp();
        std::memset(&env_, 0, sizeof env_);
        std::strcpy(env_.pDbInfo[0].vcDbName, "ORACLE");
        std::strcpy(env_.pDbInfo[0].vcDllName, "oralink92_m");
    }
    // A connection of the environment's ORACLE slot with the names "SALES" and "SALESDB".
    CLIDbc* Conn(Entry& e, const char* user = "scott")
    {
        // Links the connection to the fixture's environment, slot and name list. All of them are
        // fixture members, so they stay valid until after TearDown.
        CLIDbc* p = Connected(e, nullptr, user);
        p->parent = &env_;
        p->dbmsid = 0;
        p->dblist = &names_[0];
        return p;
    }
    struct Answer {
        SQLRETURN rc;
        std::string text;
        SQLSMALLINT cb;
    };
    // Calls ORAGetInfo with a buffer of known content. The byte at index 64 is always a
    // terminator, so the later strlen stays inside the array even if the driver writes nothing.
    // cbMax must not exceed 64.
    Answer Text(CLIDbc* p, SQLUSMALLINT type, SQLSMALLINT cbMax = 64)
    {
        char buf[65];
        std::memset(buf, 'x', 64);
        buf[64] = '\0';
        SQLSMALLINT cb = -1;
        SQLRETURN rc = ORAGetInfo(p, type, buf, cbMax, &cb);
        // Past the answer the whole given buffer is cleared.
        for (SQLSMALLINT i = static_cast<SQLSMALLINT>(std::strlen(buf)); i < cbMax; ++i)
            EXPECT_EQ(buf[i], '\0') << "byte " << i;
        return {rc, buf, cb};
    }
    SQLENVREC env_;
    char n1_[6] = "SALES", n2_[8] = "SALESDB";
    // A linked list: "SALES" points to "SALESDB", which ends it. A connection starts at the first
    // element, and that is the logical name reported.
    CLILDBName names_[2] = {{n1_, &names_[1]}, {n2_, nullptr}};
};

TEST_F(InfoTest, NumberAnswers)
{
    Entry e{{"username", "a", 1}};
    CLIDbc* p = Conn(e);
    struct Case {
        SQLUSMALLINT type;
        int16_t value;
    };
    for (Case c : {Case{0, 3}, Case{1, 16}, Case{23, 2}, Case{24, 2}, Case{30, 30}, Case{31, 32}, Case{35, 30}}) {
        SCOPED_TRACE(c.type);
        // All bits set, so a 16-bit answer of 3 leaves 0xffff0003 and a wider write would clear
        // the upper half.
        int32_t word = -1;
        SQLSMALLINT cb = -1;
        // The buffer length is 0 and still accepted: numeric answers have a fixed size. For a text
        // answer the same length is refused, as the Refusals test shows.
        ASSERT_EQ(ORAGetInfo(p, c.type, &word, 0, &cb), 0);
        EXPECT_EQ(word & 0xffff, c.value);
        EXPECT_EQ(static_cast<uint32_t>(word) >> 16, 0xffffu);  // 16 bits only
        EXPECT_EQ(cb, 2);
    }
}

TEST_F(InfoTest, TextAnswers)
{
    struct Case {
        const char* vcWhat;
        Entry entry;
        SQLUSMALLINT type;
        const char* vcText;
    };
    // For type 13 a connect string wins over the remote name; without one, the text is "t:", the
    // remote name, a colon and the system id, which may be missing. A system id alone gives
    // nothing. For type 1001 a connect string also wins, even when it yields nothing: "t:host" has
    // no second colon, so the answer is empty although a system id is present. The user name is
    // the one given to Conn, in upper case, not the entry's "a".
    Case cases[] = {
        {"first logical name", Entry{{"username", "a", 1}}, 2, "SALES"},
        {"driver library of the slot", Entry{{"username", "a", 1}}, 6, "oralink92_m"},
        {"DBMS kind of the slot", Entry{{"username", "a", 1}}, 17, "ORACLE"},
        {"database name is empty", Entry{{"username", "a", 1}}, 16, ""},
        {"DBMS version is empty", Entry{{"username", "a", 1}}, 18, ""},
        {"user name", Entry{{"username", "a", 1}}, 47, "SCOTT"},
        {"server: the connect string", Entry{{"connectstring", "t:host:ORCL", 1}, {"remotedbmsname", "R", 2}}, 13,
         "t:host:ORCL"},
        {"server: remote name without system id", Entry{{"remotedbmsname", "REMOTE1", 1}}, 13, "t:REMOTE1:"},
        {"server: remote name and system id", Entry{{"remotedbmsname", "R", 1}, {"systemid", "S1", 2}}, 13, "t:R:S1"},
        {"server: neither", Entry{{"systemid", "S1", 1}}, 13, ""},
        {"1001: after the second colon", Entry{{"connectstring", "t:host:SID1", 1}}, 1001, "SID1"},
        {"1001: one colon only", Entry{{"connectstring", "t:host", 1}, {"systemid", "S1", 2}}, 1001, ""},
        {"1001: three colons", Entry{{"connectstring", "t:h:S:x", 1}}, 1001, "S:x"},
        {"1001: the system id", Entry{{"systemid", "SID2", 1}}, 1001, "SID2"},
        {"1001: nothing", Entry{{"username", "a", 1}}, 1001, ""},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.vcWhat);
        CLIDbc* p = Conn(c.entry);
        Answer a = Text(p, c.type);
        EXPECT_EQ(a.rc, 0);
        EXPECT_EQ(a.text, c.vcText);
        EXPECT_EQ(a.cb, static_cast<SQLSMALLINT>(std::strlen(c.vcText)));
        EXPECT_EQ(State(p), "");
        ORAResetDbcId(p);
    }
}

TEST_F(InfoTest, TextsAreCutToTheBuffer)
{
    Entry e{{"username", "a", 1}};
    CLIDbc* p = Conn(e);
    std::strcpy(p->usrname, "SMITH");
    struct Case {
        SQLSMALLINT cbMax;
        SQLRETURN rc;
        const char* vcText;
        SQLSMALLINT cb;
        const char* vcState;
    };
    // The name has 5 characters, so 6 bytes hold it whole and 5 do not. With 4 bytes the text is
    // "SMI" and the reported length is 3, the part delivered, so the caller cannot learn the full
    // length from it.
    for (Case c : {Case{4, 1, "SMI", 3, "01004"}, Case{5, 1, "SMIT", 4, "01004"}, Case{6, 0, "SMITH", 5, ""},
                   Case{1, 1, "", 0, "01004"}}) {
        SCOPED_TRACE(c.cbMax);
        CLIClearError(p);
        Answer a = Text(p, 47, c.cbMax);
        EXPECT_EQ(a.rc, c.rc);
        EXPECT_EQ(a.text, c.vcText);
        EXPECT_EQ(a.cb, c.cb);
        EXPECT_EQ(State(p), c.vcState);
    }
}

TEST_F(InfoTest, Refusals)
{
    Entry e{{"username", "a", 1}};
    CLIDbc* p = Conn(e);
    // Must survive all the refused calls below, which shows that the arguments are checked before
    // the buffer is cleared.
    char buf[8] = "keep";
    EXPECT_EQ(ORAGetInfo(p, 99, buf, sizeof buf, nullptr), -1);
    EXPECT_EQ(Diag(p), "HY090 Undefined value was used for the argument that represents questions");
    EXPECT_EQ(ORAGetInfo(p, 47, nullptr, 8, nullptr), -1);
    EXPECT_EQ(Diag(p), "HY009 NULL pointer was used for argument.");
    // -3 equals SQL_NTS, which has a meaning for input texts but none for the size of an output
    // buffer.
    for (SQLSMALLINT cbMax : {0, -3}) {
        EXPECT_EQ(ORAGetInfo(p, 47, buf, cbMax, nullptr), -1);
        EXPECT_EQ(Diag(p), "HY090 There is a mistake in the buffer length setting.");
    }
    EXPECT_STREQ(buf, "keep");
    EXPECT_EQ(ORAGetInfo(nullptr, 47, buf, sizeof buf, nullptr), SQL_INVALID_HANDLE);
}

// A connection without a slot or names (a record read by hand) answers empty texts.
TEST_F(InfoTest, NoSlotNoNames)
{
    Entry e{{"username", "a", 1}};
    CLIDbc* p = Connected(e);
    // A negative id selects no slot, and this connection skips Conn, so it is not linked to the
    // fixture's environment or names. Types 2, 6 and 17 are the ones answered from those, and they
    // must not index or follow them here.
    p->dbmsid = -1;
    for (SQLUSMALLINT type : {2, 6, 17}) {
        SCOPED_TRACE(type);
        Answer a = Text(p, type);
        EXPECT_EQ(a.rc, 0);
        EXPECT_EQ(a.text, "");
    }
}

// ---- the driver's Error entry ---------------------------------------------------------------

struct ErrorOut {
    SQLRETURN rc;
    std::string state;
    SQLINTEGER native;
    std::string message;
    SQLSMALLINT cb;
};

// Calls ORAError with marked output buffers and gathers the results. The copies are bounded with
// strnlen because an output the driver left without a terminator would otherwise be read past its
// end. cbMax must not exceed the 600 bytes of the message buffer.
ErrorOut CallError(void* pEnv, CLIDbc* pDbc, CLIStmt* pStmt, SQLSMALLINT cbMax = 600)
{
    SQLCHAR state[6];
    std::memset(state, 'x', sizeof state);
    SQLINTEGER native = -99;
    SQLCHAR msg[600];
    std::memset(msg, 'x', sizeof msg);
    SQLSMALLINT cb = -1;
    SQLRETURN rc = ORAError(pEnv, pDbc, pStmt, state, &native, msg, cbMax, &cb);
    return {rc, std::string(reinterpret_cast<char*>(state), strnlen(reinterpret_cast<char*>(state), 6)), native,
            std::string(reinterpret_cast<char*>(msg), strnlen(reinterpret_cast<char*>(msg), sizeof msg)), cb};
}

TEST_F(OptTest, ErrorHandsOutThePendingRowOnce)
{
    Entry e{{"username", "a", 1}};
    CLIDbc* p = Connected(e);
    CLIStmt* s = NewStmt(p);
    CLISetErrorMsg(s, cli::ERR_TRUNCATED, nullptr);
    s->sqlca.naterr.err_i = 1017;
    s->sqlca.fNatErrType = 1;
    // A second row, on the connection, waits while the statement's row is read. It shows which
    // record each call reads from.
    CLISetErrorMsg(p, cli::ERR_NOT_CONNECTED, nullptr);

    ErrorOut o = CallError(nullptr, p, s);
    EXPECT_EQ(o.rc, 0);
    EXPECT_EQ(o.state, "01004");
    EXPECT_EQ(o.native, 1017);
    EXPECT_EQ(o.message, "The string buffer is full. Truncating the string.");
    EXPECT_EQ(o.cb, static_cast<SQLSMALLINT>(o.message.size()));
    // The mark for a native error goes together with the row, so the next call does not report
    // 1017 again.
    EXPECT_EQ(s->sqlca.fNatErrType, 0);

    // The statement's row is used up. The call answers no data with state "00000" and does not
    // fall back to the connection, although that was passed too and has a row waiting.
    o = CallError(nullptr, p, s);
    EXPECT_EQ(o.rc, SQL_NO_DATA_FOUND);
    EXPECT_EQ(o.state, "00000");
    EXPECT_EQ(o.native, 0);
    EXPECT_EQ(o.message, "");
    EXPECT_EQ(o.cb, 0);

    // The statement was named, so the connection's row is still there.
    o = CallError(nullptr, p, nullptr);
    EXPECT_EQ(o.rc, 0);
    EXPECT_EQ(o.state, "08003");
    EXPECT_EQ(o.message, "Not connected");
}

TEST_F(OptTest, ErrorCutsTheMessageAndSaysSoNextTime)
{
    Entry e{{"username", "a", 1}};
    CLIStmt* s = NewStmt(Connected(e));
    CLISetErrorMsg(s, cli::ERR_TRUNCATED, nullptr);
    const std::string whole = "The string buffer is full. Truncating the string.";

    // Ten bytes hold nine characters and the terminator, while the length output still gives the
    // message's full size.
    ErrorOut o = CallError(nullptr, nullptr, s, 10);
    EXPECT_EQ(o.rc, 1);
    EXPECT_EQ(o.state, "01004");
    EXPECT_EQ(o.message, whole.substr(0, 9));
    EXPECT_EQ(o.cb, static_cast<SQLSMALLINT>(whole.size()));

    // Reading a row uses it up even when its message was cut. The cut leaves a new row in its
    // place, so the rest of the first message cannot be fetched by calling again.
    o = CallError(nullptr, nullptr, s);
    EXPECT_EQ(o.rc, 0);
    EXPECT_EQ(o.state, "HY090");
    EXPECT_EQ(o.message, "There is a mistake in the buffer length setting.");

    // A buffer exactly the message's length has no room for the terminator.
    CLISetErrorMsg(s, cli::ERR_NOT_CONNECTED, nullptr);  // "Not connected", 13
    o = CallError(nullptr, nullptr, s, 13);
    EXPECT_EQ(o.rc, 1);
    EXPECT_EQ(o.message, "Not connecte");
    // The cut just above left its own HY090 row. It is cleared so that the next call can only find
    // the row set here.
    CLIClearError(s);
    CLISetErrorMsg(s, cli::ERR_NOT_CONNECTED, nullptr);
    o = CallError(nullptr, nullptr, s, 14);
    EXPECT_EQ(o.rc, 0);
    EXPECT_EQ(o.message, "Not connected");
}

TEST_F(OptTest, ErrorArguments)
{
    Entry e{{"username", "a", 1}};
    CLIDbc* p = Connected(e);
    // A bare diagnostic area stands for the environment: the handle is untyped, and its start is
    // read as that area.
    CLISqlCa env{};
    CLISetErrorMsg(&env, cli::ERR_NO_MEMORY, nullptr);
    ErrorOut o = CallError(&env, nullptr, nullptr);
    EXPECT_EQ(o.rc, 0);
    EXPECT_EQ(o.state, "HY001");
    EXPECT_EQ(env.sqlerr[0], '\0');

    // With all three handles null there is no record to read a row from or to store an error in.
    EXPECT_EQ(CallError(nullptr, nullptr, nullptr).rc, SQL_INVALID_HANDLE);

    SQLCHAR state[6];
    SQLINTEGER native = 0;
    SQLCHAR msg[16];
    SQLSMALLINT cb = 0;
    // The refused calls store their error in the connection itself, the record that is being read.
    // Each one is therefore the pending row for the next valid call.
    EXPECT_EQ(ORAError(nullptr, p, nullptr, nullptr, &native, msg, sizeof msg, &cb), -1);
    EXPECT_EQ(State(p), "HY009");
    EXPECT_EQ(ORAError(nullptr, p, nullptr, state, nullptr, msg, sizeof msg, &cb), -1);
    EXPECT_EQ(ORAError(nullptr, p, nullptr, state, &native, nullptr, sizeof msg, &cb), -1);
    EXPECT_EQ(State(p), "HY009");
    EXPECT_EQ(ORAError(nullptr, p, nullptr, state, &native, msg, 0, &cb), -1);
    EXPECT_EQ(State(p), "HY090");
    // The length pointer may be null.
    EXPECT_EQ(ORAError(nullptr, p, nullptr, state, &native, msg, sizeof msg, nullptr), 1);
    // This is the row left by the call with size 0. Its message is longer than the 15 characters
    // that fit in msg, hence the return value 1 although the row was delivered.
    EXPECT_STREQ(reinterpret_cast<char*>(state), "HY090");
}

}  // namespace
