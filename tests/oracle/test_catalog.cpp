// Catalogue texts: name lists from patterns, the owner exclusion list from the
// registry, the conditions and the exact statements, and the refusals of what does
// not fit or cannot be read.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cat_texts.h"
#include "clidiag.h"
#include "ocatalog.h"
#include "ogetdata.h"
#include "orart.h"
#include "support/config.h"

using cattext::Fmt;

namespace {

std::string List(const char* vcPattern, int32_t cb = SQL_NTS, int32_t cbOut = ORA_CAT_LIST_MAX + 1, int* pRc = nullptr)
{
    // Filled with x, so an empty result proves that ORAMakeNameList wrote a terminator itself. The
    // extra byte lies beyond the room the function is told about.
    std::vector<char> out(static_cast<size_t>(cbOut) + 1, 'x');
    const int rc = ORAMakeNameList(vcPattern, cb, out.data(), cbOut);
    if (pRc != nullptr) *pRc = rc;
    return out.data();
}

TEST(CatalogNameList, PatternsBecomeQuotedNames)
{
    // The last case holds a three-byte character, which must be stepped over as one unit while the
    // letter after it is still turned into a capital.
    ScopedEnv lang("LC_ALL", "C.UTF-8");
    // Outside apostrophes, letters become capitals, and blanks, commas, tabs and line ends
    // separate names; inside them everything is kept. A quoted part does not end a name, so
    // ab'Cd'ef is one name. In EMP') OR ('1'='1 the first pair encloses ") OR (" and the second
    // "=", so the whole pattern collapses into the single name EMP) OR (1=1.
    struct Case {
        const char* vcPattern;
        const char* vcList;
    } cases[] = {
        {"emp, Dept 'mixed Case'", "'EMP','DEPT','mixed Case'"},
        {"", ""},
        {" ,\t,\n ", ""},
        {"emp", "'EMP'"},
        {"'a,b c'", "'a,b c'"},
        {"''", "''"},  // an empty quoted part is a name
        {"ab'Cd'ef", "'ABCdEF'"},
        // Two apostrophes inside a quoted part stand for one; in the literal it is doubled.
        {"'O''Brien'", "'O''Brien'"},
        {"'x'') OR (''1''=''1'", "'x'') OR (''1''=''1'"},
        // Apostrophes pair up: what they enclose stays inside the name.
        {"EMP') OR ('1'='1", "'EMP) OR (1=1'"},
        {"x' OR 'a'='a", "'X OR A=A'"},
        {"EMP) UNION SELECT --", "'EMP)','UNION','SELECT','--'"},
        {"a?b :c %s", "'A?B',':C','%S'"},
        {"\xe8\xa1\xa8" "a", "'\xe8\xa1\xa8" "A'"},  // a multi-byte character stays as it is
    };
    for (const Case& c : cases) {
        int rc = -9;
        EXPECT_EQ(List(c.vcPattern, SQL_NTS, ORA_CAT_LIST_MAX + 1, &rc), c.vcList) << c.vcPattern;
        EXPECT_EQ(rc, 0) << c.vcPattern;
    }
}

TEST(CatalogNameList, LengthsAndNullBytes)
{
    // A length of 3 takes just the first three bytes of the longer text. Length 0 and a null
    // pointer both count as an empty pattern, which succeeds with an empty list.
    EXPECT_EQ(List("EMPLOYEE", 3), "'EMP'");
    EXPECT_EQ(List("EMP", 0), "");
    EXPECT_EQ(List(nullptr, SQL_NTS), "");
    const char withNull[] = "EMP\0DEPT";
    // The length passed is 8, which reaches past the null byte to the end of DEPT, yet the second
    // name must not appear.
    EXPECT_EQ(List(withNull, sizeof withNull - 1), "'EMP'");  // a null byte ends the pattern
}

TEST(CatalogNameList, RefusalsLeaveAnEmptyList)
{
    // The limit of 1023 counts the finished list, with its apostrophes and doublings, and not the
    // pattern: 1021 letters and two apostrophes just fit. In 'a'' the last two apostrophes stand
    // for one inside the name, so the quoted part never closes. When the caller's room is smaller
    // than the limit, the room decides, terminator included.
    struct Case {
        std::string pattern;
        int32_t cbOut;
        int rc;
    } cases[] = {
        {"'abc", ORA_CAT_LIST_MAX + 1, ORA_CAT_UNMATCHED},
        {"EMP') OR 1=1 --", ORA_CAT_LIST_MAX + 1, ORA_CAT_UNMATCHED},
        {"'a''", ORA_CAT_LIST_MAX + 1, ORA_CAT_UNMATCHED},
        {std::string(1021, 'A'), ORA_CAT_LIST_MAX + 1, 0},                 // 1023 with its apostrophes
        {std::string(1022, 'A'), ORA_CAT_LIST_MAX + 1, ORA_CAT_TOO_LONG},  // 1024
        {"'" + std::string(1020, '\'') + "'", ORA_CAT_LIST_MAX + 1, 0},   // 510 apostrophes: 1022
        {"'" + std::string(1022, '\'') + "'", ORA_CAT_LIST_MAX + 1, ORA_CAT_TOO_LONG},
        {"emp dept", 12, ORA_CAT_TOO_LONG},  // 'EMP','DEPT' needs 12 bytes and a terminator
        {"emp dept", 13, 0},
        {"x", 2000, 0},
    };
    for (const Case& c : cases) {
        int rc = -9;
        const std::string out = List(c.pattern.c_str(), SQL_NTS, c.cbOut, &rc);
        EXPECT_EQ(rc, c.rc) << c.pattern.substr(0, 20) << " / " << c.cbOut;
        if (rc != 0) {
            // A refusal must not leave the names read so far, since a shorter list would select
            // other tables than the caller asked for.
            EXPECT_EQ(out, "");
        } else {
            EXPECT_LE(out.size(), static_cast<size_t>(ORA_CAT_LIST_MAX));
        }
    }
}

// In a double-byte locale a lead byte never takes an apostrophe, comma or blank along.
TEST(CatalogNameList, LeadByteBeforeAnApostropheDoesNotHideIt)
{
    ScopedEnv lang("LC_ALL", "ja_JP.SJIS");
    int rc = -9;
    // 0x81 opens a double-byte character in this encoding, but an apostrophe cannot be its second
    // byte. Taking the two as a pair would hide the opening apostrophe and let the pattern pass as
    // matched.
    EXPECT_EQ(List("\x81'x", SQL_NTS, ORA_CAT_LIST_MAX + 1, &rc), "");
    EXPECT_EQ(rc, ORA_CAT_UNMATCHED);
    // Here the apostrophes after the lead byte are a doubled one inside a quoted part, so the text
    // comes back unchanged.
    EXPECT_EQ(List("'\x81''x'"), "'\x81''x'");
    EXPECT_EQ(List("\x82\xa0" "a,b"), "'\x82\xa0" "A','B'");  // a real double-byte character
}

TEST(CatalogSqlText, CheckedSizeKeepsTheTextWhole)
{
    ORASqlText t;
    ORASqlInit(&t);
    // 4000 and 95 characters fill the 4095 exactly, which is not yet an overflow. The next single
    // character raises fOver and must change neither the length nor the text.
    ORASqlAppend(&t, std::string(4000, 'a').c_str());
    ORASqlAppend(&t, std::string(95, 'b').c_str());
    EXPECT_EQ(t.cbText, ORA_CAT_SQL_MAX);
    EXPECT_EQ(t.fOver, 0);
    ORASqlAppend(&t, "c");
    EXPECT_EQ(t.fOver, 1);
    EXPECT_EQ(t.cbText, ORA_CAT_SQL_MAX);
    EXPECT_EQ(std::strlen(t.vcText), static_cast<size_t>(ORA_CAT_SQL_MAX));
    ORASqlInit(&t);
    // The first argument is itself a %s and must not take the second argument; the third %s has no
    // argument left and stays in the text.
    const char* args[] = {"%s", "two"};
    ORASqlFormat(&t, "<%s|%s|%s>", args, 2);
    EXPECT_STREQ(t.vcText, "<%s|two|%s>");
}

// ---- owner exclusion list ------------------------------------------------------------------------

class OwnerFilter : public ::testing::Test {
protected:
    // Registry lines of the user (HKEY_CURRENT_USER) or the machine.
    void Registry(bool fUser, const std::string& lines)
    {
        WriteFile(fUser ? cfg_.UserRegistry() : cfg_.Cfg("registry.reg"),
                  "Windows Registry Editor Version 5.00\r\n\r\n" + lines);
    }
    static std::string Filter(const char* user, const char* kind = nullptr)
    {
        // The full list is 64 characters long and fits easily. The x filling makes sure that an
        // empty answer was really written.
        char out[128];
        std::memset(out, 'x', sizeof out);
        ORAOwnerFilterOf(user, kind, out, sizeof out);
        return out;
    }
    tsup::PrivateConfig cfg_{nullptr};
};

// A comma and a blank separate these names, whereas lists made from patterns have a comma alone.
// The order counts as well, since whole strings are compared.
const char kAll[] = "'PUBLIC', 'SYSTEM', 'SYS', 'CTXSYS', 'MDSYS', 'MTSSYS', 'ORDSYS'";
const char kKey[] = "[HKEY_CURRENT_USER\\Software\\Korvane\\TAMBER/QUILLAM\\6.00\\ORACLE]\r\n";
const char kMachineKey[] = "[HKEY_LOCAL_MACHINE\\Software\\Korvane\\TAMBER/QUILLAM\\6.00\\ORACLE]\r\n";

TEST_F(OwnerFilter, WithoutRegistryEverySystemOwnerButTheUsersOwn)
{
    // SYS and SYSTEM get an empty list, so nothing is hidden from them. Any other owner in the
    // list loses just its own name from it, and a user outside the list gets all seven.
    EXPECT_EQ(Filter("SCOTT"), kAll);
    EXPECT_EQ(Filter(""), kAll);
    EXPECT_EQ(Filter("SYS"), "");
    EXPECT_EQ(Filter("SYSTEM"), "");
    EXPECT_EQ(Filter("CTXSYS"), "'PUBLIC', 'SYSTEM', 'SYS', 'MDSYS', 'MTSSYS', 'ORDSYS'");
    EXPECT_EQ(Filter("ORDSYS"), "'PUBLIC', 'SYSTEM', 'SYS', 'CTXSYS', 'MDSYS', 'MTSSYS'");
    EXPECT_EQ(Filter("sys"), kAll);  // compared exactly
    // 64 characters do not fit into 16 bytes. The answer must then be empty, because a list cut in
    // the middle of a name would break the statement it goes into.
    char small[16] = "untouched";
    ORAOwnerFilterOf("SCOTT", nullptr, small, sizeof small);
    EXPECT_STREQ(small, "");  // never cut
}

TEST_F(OwnerFilter, RegistryValuesLetOwnersIn)
{
    // A value of 1 or 2 takes its owner out of the list, while 0 changes nothing. The user's own
    // name is dropped in addition: CTXSYS with the MTSSYS value set loses both names. An empty
    // kind reads the same key as a null one.
    struct Case {
        bool fUser;
        std::string values;
        const char* user;
        const char* kind;
        const char* list;
    } cases[] = {
        {true, "\"USE SYS TABLE\"=dword:00000001\r\n", "SCOTT", nullptr,
         "'PUBLIC', 'SYSTEM', 'CTXSYS', 'MDSYS', 'MTSSYS', 'ORDSYS'"},
        {true, "\"USE SYSTEM TABLE\"=dword:00000001\r\n\"USE CTXSYS TABLE\"=dword:00000000\r\n", "SCOTT", "",
         "'PUBLIC', 'SYS', 'CTXSYS', 'MDSYS', 'MTSSYS', 'ORDSYS'"},
        {false, "\"USE ORDSYS TABLE\"=dword:00000001\r\n\"USE MDSYS TABLE\"=dword:00000002\r\n", "SCOTT", nullptr,
         "'PUBLIC', 'SYSTEM', 'SYS', 'CTXSYS', 'MTSSYS'"},
        {true, "\"USE MTSSYS TABLE\"=dword:00000001\r\n", "CTXSYS", nullptr,
         "'PUBLIC', 'SYSTEM', 'SYS', 'MDSYS', 'ORDSYS'"},
        {true, "\"USE SYS TABLE\"=\"1\"\r\n", "SCOTT", nullptr, kAll},          // not a DWORD
        {true, "\"USE SYS TABLE\"=dword:00000001\r\n", "SCOTT", "ORACLE8", kAll},  // another kind's key
    };
    for (const Case& c : cases) {
        // Each case writes just one of the two files, so both are emptied first; otherwise a value
        // of an earlier case could still take effect.
        Registry(true, "");
        Registry(false, "");
        Registry(c.fUser, std::string(c.fUser ? kKey : kMachineKey) + c.values);
        EXPECT_EQ(Filter(c.user, c.kind), c.list) << c.values;
    }
}

// A key under HKEY_CURRENT_USER is the whole answer, even without values: what only
// HKEY_LOCAL_MACHINE says does not count then.
TEST_F(OwnerFilter, UserKeyIsUsedAlone)
{
    // The steps build on each other. The machine value first lets SYS in; a user key without
    // values then brings SYS back into the list; at last a user value lets CTXSYS in while SYS
    // stays excluded.
    Registry(false, std::string(kMachineKey) + "\"USE SYS TABLE\"=dword:00000001\r\n");
    EXPECT_EQ(Filter("SCOTT"), "'PUBLIC', 'SYSTEM', 'CTXSYS', 'MDSYS', 'MTSSYS', 'ORDSYS'");
    Registry(true, kKey);
    EXPECT_EQ(Filter("SCOTT"), kAll);
    Registry(true, std::string(kKey) + "\"USE CTXSYS TABLE\"=dword:00000001\r\n");
    EXPECT_EQ(Filter("SCOTT"), "'PUBLIC', 'SYSTEM', 'SYS', 'MDSYS', 'MTSSYS', 'ORDSYS'");
}

// ---- lists of a call and the statements -----------------------------------------------------------

struct Call {
    const char* vcSchema;
    const char* vcTable;
    // Column names for the column statements, table types for the table statements. Null means not
    // given, which is not the same as a given text without names: a null schema can bring in the
    // owner exclusion list, whereas a schema of blanks and commas gives no owner condition.
    const char* vcThird;
};

class CatalogText : public ::testing::Test {
protected:
    void SetUp() override
    {
        // No database is needed: the statement record is just a place for errors and leads through
        // parent to the user name, which decides the owner exclusion list. Tests overwrite usrname
        // to switch users.
        std::memset(&dbc, 0, sizeof dbc);
        std::memset(&stmt, 0, sizeof stmt);
        dbc.dbmsid = -1;
        std::strcpy(dbc.usrname, "SCOTT");
        stmt.parent = &dbc;
    }
    // vcDefault is the list to use when the third pattern is null or empty.
    int Lists(const Call& c, ORACatLists* pl, const char* vcDefault = nullptr)
    {
        auto P = [](const char* s) { return reinterpret_cast<const SQLCHAR*>(s); };
        return ORACatMakeLists(&stmt, SQL_NTS, P(c.vcSchema), SQL_NTS, P(c.vcTable), SQL_NTS, P(c.vcThird),
                               SQL_NTS, vcDefault, pl);
    }
    std::string Columns(const Call& c, int fPlain)
    {
        ORACatLists l;
        EXPECT_EQ(Lists(c, &l), 0);
        ORASqlText t;
        EXPECT_EQ(ORAColumnsText(&l, fPlain, &t), 0);
        return t.vcText;
    }
    std::string Tables(const Call& c, int iForm)
    {
        ORACatLists l;
        // Only the plain form gets default types. They come out as 'SYNONYM','TABLE','VIEW'
        // without the blanks written here, and a third pattern of commas alone suppresses them.
        EXPECT_EQ(Lists(c, &l, iForm == ORA_TABLES_PLAIN ? "'SYNONYM', 'TABLE', 'VIEW'" : nullptr), 0);
        ORASqlText t;
        EXPECT_EQ(ORATablesText(&l, iForm, &t), 0);
        return t.vcText;
    }
    std::string State() const { return stmt.sqlca.sqlerr; }

    ScopedEnv lang_{"LC_ALL", "C"};
    // Neither directory exists, so registry values of the account that runs the tests cannot let
    // owners in and change the expected exclusion list.
    ScopedEnv conf_{"DBGATE_CONFIG_DIR", "/nonexistent-catalog-test"};
    ScopedEnv home_{"XDG_CONFIG_HOME", "/nonexistent-catalog-test"};
    CLIDbc dbc;
    CLIStmtRec stmt;
};

TEST_F(CatalogText, ColumnStatements)
{
    const std::string n = cattext::kNotOwners;
    // The blanks are part of the contract: owner and table conditions end in a blank, the column
    // condition does not. That is why two blanks stand before each AND here, but one before an AND
    // that follows the column condition.
    const std::string w = " O.OWNER IN('SCOTT')  AND  O.TABLE_NAME IN('EMP','DEPT')  AND  O.COLUMN_NAME IN('EMPNO')";
    struct Case {
        const char* user;
        Call call;
        std::string key;
        std::string plain;
    } cases[] = {
        {"SCOTT", {nullptr, nullptr, nullptr},
         Fmt(cattext::kColumnsKey, {n + " AND ", n + " AND ", n + " AND "}),
         Fmt(cattext::kColumnsPlain, {" WHERE \n", n})},
        {"SYSTEM", {nullptr, nullptr, nullptr}, Fmt(cattext::kColumnsKey, {"", "", ""}),
         Fmt(cattext::kColumnsPlain, {"", ""})},
        {"SCOTT", {"scott", "emp dept", "empno"}, Fmt(cattext::kColumnsKey, {w + " AND ", w + " AND ", w + " AND "}),
         Fmt(cattext::kColumnsPlain, {" WHERE \n", w})},
        {"SYSTEM", {nullptr, "emp", nullptr},
         Fmt(cattext::kColumnsKey, {" O.TABLE_NAME IN('EMP')  AND ", " O.TABLE_NAME IN('EMP')  AND ",
                                    " O.TABLE_NAME IN('EMP')  AND "}),
         Fmt(cattext::kColumnsPlain, {" WHERE \n", " O.TABLE_NAME IN('EMP') "})},
        // A schema of blanks and commas is given, but makes no condition at all.
        {"SCOTT", {" , ", nullptr, "'Mixed'"},
         Fmt(cattext::kColumnsKey, {" O.COLUMN_NAME IN('Mixed') AND ", " O.COLUMN_NAME IN('Mixed') AND ",
                                    " O.COLUMN_NAME IN('Mixed') AND "}),
         Fmt(cattext::kColumnsPlain, {" WHERE \n", " O.COLUMN_NAME IN('Mixed')"})},
    };
    for (const Case& c : cases) {
        std::strcpy(dbc.usrname, c.user);
        EXPECT_EQ(Columns(c.call, 0), c.key) << c.user;
        EXPECT_EQ(Columns(c.call, 1), c.plain) << c.user;
    }
}

TEST_F(CatalogText, TableStatements)
{
    const std::string n = cattext::kNotOwners;
    // The inner select takes WHERE and conditions without a closing AND; the outer one already has
    // its WHERE and needs the AND before its join conditions. Table types go to the outer part
    // alone, because the inner select reads no TABLE_TYPE.
    auto Priv = [](const std::string& inner, const std::string& outer) {
        return Fmt(cattext::kTablesPriv, {inner.empty() ? "" : " WHERE \n", inner, outer});
    };
    struct Case {
        const char* user;
        Call call;
        int iForm;
        std::string text;
    } cases[] = {
        {"SCOTT", {nullptr, nullptr, nullptr}, ORA_TABLES_PRIV, Priv(n, n + " AND ")},
        {"SYSTEM", {nullptr, nullptr, nullptr}, ORA_TABLES_PRIV, Priv("", "")},
        {"SCOTT", {nullptr, nullptr, "TABLE, VIEW"}, ORA_TABLES_PRIV,
         Priv(n, n + " AND  O.TABLE_TYPE IN('TABLE','VIEW')  AND ")},
        {"SCOTT", {"adams", "bonus", nullptr}, ORA_TABLES_PRIV,
         Priv(" O.OWNER IN('ADAMS')  AND  O.TABLE_NAME IN('BONUS') ",
              " O.OWNER IN('ADAMS')  AND  O.TABLE_NAME IN('BONUS')  AND ")},
        {"SCOTT", {nullptr, nullptr, nullptr}, ORA_TABLES_PRIV_FALLBACK,
         Fmt(cattext::kTablesFallback, {n + " AND "})},
        {"SYSTEM", {nullptr, "emp", "table"}, ORA_TABLES_PRIV_FALLBACK,
         Fmt(cattext::kTablesFallback, {" O.TABLE_NAME IN('EMP')  AND  O.TABLE_TYPE IN('TABLE')  AND "})},
        {"SCOTT", {nullptr, nullptr, nullptr}, ORA_TABLES_PLAIN,
         Fmt(cattext::kTablesPlain, {" WHERE \n", n + " AND  O.OBJECT_TYPE IN('SYNONYM','TABLE','VIEW') "})},
        {"SYSTEM", {nullptr, "emp", ", ,"}, ORA_TABLES_PLAIN,
         Fmt(cattext::kTablesPlain, {" WHERE \n", " O.OBJECT_NAME IN('EMP') "})},
        {"SYSTEM", {nullptr, nullptr, ""}, ORA_TABLES_PLAIN,
         Fmt(cattext::kTablesPlain, {" WHERE \n", " O.OBJECT_TYPE IN('SYNONYM','TABLE','VIEW') "})},
    };
    for (const Case& c : cases) {
        // Must be set before the lists are made, since the choice between exclusion list and no
        // owner condition is made there.
        std::strcpy(dbc.usrname, c.user);
        EXPECT_EQ(Tables(c.call, c.iForm), c.text) << c.user << " " << c.iForm;
    }
}

TEST_F(CatalogText, RefusedPatternsRaiseTheirRowAndBuildNothing)
{
    // With its apostrophes the name would be 1102 characters long, above the limit of 1023. It
    // raises the same state as a wrong length, while an unmatched apostrophe has a state of its
    // own.
    const std::string longList(1100, 'A');
    struct Case {
        // The lengths are checked even though both texts are null here.
        SQLSMALLINT cbCatalog, cbSchema;
        const char* vcTable;
        const char* vcThird;
        const char* state;
    } cases[] = {
        {-5, SQL_NTS, nullptr, nullptr, "HY090"},  // a length below 0 other than SQL_NTS
        {SQL_NTS, -1, nullptr, nullptr, "HY090"},
        {SQL_NTS, SQL_NTS, "EMP') OR 1=1 --", nullptr, "HY092"},
        {SQL_NTS, SQL_NTS, nullptr, "'abc", "HY092"},
        {SQL_NTS, SQL_NTS, longList.c_str(), nullptr, "HY090"},
    };
    for (const Case& c : cases) {
        // Without this, a call that raised nothing could pass on the state left by the case
        // before.
        CLIClearError(&stmt);
        ORACatLists l;
        EXPECT_EQ(ORACatMakeLists(&stmt, c.cbCatalog, nullptr, c.cbSchema, reinterpret_cast<const SQLCHAR*>(c.vcTable),
                                  SQL_NTS, reinterpret_cast<const SQLCHAR*>(c.vcThird), SQL_NTS, nullptr, &l),
                  -1);
        EXPECT_EQ(State(), c.state);
    }
}

// Lists that each fit can make a statement that would not: it is refused whole, and
// what is built is never cut.
TEST_F(CatalogText, StatementsBeyondTheirRoomAreRefusedWhole)
{
    const std::string full = "'" + std::string(ORA_CAT_LIST_MAX - 2, 'N') + "'";  // 1023 characters
    // Puts the expected conditions together separately from the code under test: empty ones are
    // skipped, and AND goes between the others.
    auto Join = [](const std::vector<std::string>& conds) {
        std::string w;
        for (const std::string& c : conds) {
            if (c.empty()) continue;
            if (!w.empty()) w += " AND ";
            w += c;
        }
        return w;
    };
    auto And = [](const std::string& w) { return w.empty() ? w : w + " AND "; };
    auto Where = [](const std::string& w) { return w.empty() ? "" : " WHERE \n"; };
    // Count both outcomes, so that the test fails if the sizes ever stop covering one side of the
    // limit.
    int cRefused = 0, cBuilt = 0;
    // Bits 1, 2 and 4 choose a full-length list for owner, table and third, so the eight masks
    // cover every combination of short and full lists.
    for (int mask = 0; mask < 8; ++mask) {
        ORACatLists l;
        // The lists are filled by hand, without ORACatMakeLists, so that each can have exactly the
        // wanted length. fOwnerIn selects IN for the owner names in place of the NOT IN of the
        // exclusion list.
        std::memset(&l, 0, sizeof l);
        l.fOwnerIn = 1;
        const std::string owner = mask & 1 ? full : "'O'";
        const std::string table = mask & 2 ? full : "'T'";
        const std::string third = mask & 4 ? full : "'X'";
        std::strcpy(l.vcOwner, owner.c_str());
        std::strcpy(l.vcTable, table.c_str());
        std::strcpy(l.vcThird, third.c_str());
        const std::string o = " O.OWNER IN(" + owner + ") ";
        const std::string wCols = Join({o, " O.TABLE_NAME IN(" + table + ") ", " O.COLUMN_NAME IN(" + third + ")"});
        const std::string w1 = Join({o, " O.TABLE_NAME IN(" + table + ") "});
        const std::string w2 = And(Join({w1, " O.TABLE_TYPE IN(" + third + ") "}));
        const std::string w3 = Join({o, " O.OBJECT_NAME IN(" + table + ") ", " O.OBJECT_TYPE IN(" + third + ") "});
        struct Form {
            // Both builders share this signature. The number means the plain flag for columns and
            // the form for tables.
            int (*pfn)(const ORACatLists*, int, ORASqlText*);
            int iForm;
            std::string want;
        } forms[] = {
            {ORAColumnsText, 0, Fmt(cattext::kColumnsKey, {And(wCols), And(wCols), And(wCols)})},
            {ORAColumnsText, 1, Fmt(cattext::kColumnsPlain, {Where(wCols), wCols})},
            {ORATablesText, ORA_TABLES_PRIV, Fmt(cattext::kTablesPriv, {Where(w1), w1, w2})},
            {ORATablesText, ORA_TABLES_PRIV_FALLBACK, Fmt(cattext::kTablesFallback, {w2})},
            {ORATablesText, ORA_TABLES_PLAIN, Fmt(cattext::kTablesPlain, {Where(w3), w3})},
        };
        for (const Form& f : forms) {
            ORASqlText t;
            const int rc = f.pfn(&l, f.iForm, &t);
            // The expected text itself tells whether a refusal is due. With mask 7 the plain
            // column statement holds the 3069 characters of names once and fits into 4095; the key
            // statement holds them three times, 9207 characters, and must be refused.
            const bool fFits = f.want.size() <= static_cast<size_t>(ORA_CAT_SQL_MAX);
            EXPECT_EQ(rc, fFits ? 0 : -1) << mask << "/" << f.iForm << ": " << f.want.size();
            if (rc == 0) {
                EXPECT_EQ(t.vcText, f.want) << mask << "/" << f.iForm;
                ++cBuilt;
            } else {
                ++cRefused;
            }
        }
    }
    EXPECT_GT(cRefused, 0);
    EXPECT_GT(cBuilt, 0);
}

}  // namespace

// ---- result values from hand-made rows -----------------------------------------------------------

namespace {

// A catalogue statement around a row buffer of one row whose elements the test fills:
// texts as VARCHAR (length word, bytes), numbers as VARCHAR2 text, as the engine
// describes the dictionary columns.
struct HandRow {
    CLIDbc dbc{};
    DbcInfo info{};
    CLIStmtRec rec{};
    ORAStmt ostmt{};
    std::vector<ORowData> rows;
    std::vector<std::vector<char>> data;
    std::vector<int16_t> inds;
    std::vector<CLIDescItem> app;

    explicit HandRow(int cElem, int cResult, int kind)
        : rows(static_cast<size_t>(cElem)), data(static_cast<size_t>(cElem)), inds(static_cast<size_t>(cElem), 0),
          app(static_cast<size_t>(cResult))
    {
        std::memset(&dbc, 0, sizeof dbc);
        std::memset(&info, 0, sizeof info);
        std::memset(&rec, 0, sizeof rec);
        std::memset(&ostmt, 0, sizeof ostmt);
        // From here on the records point at each other and into the vectors, so a copy would still
        // refer to the original; this is why copying is deleted below.
        dbc.dbcinfo = &info;
        std::strcpy(dbc.usrname, "SCOTT");
        rec.parent = &dbc;
        rec.kind = kind;
        rec.pDrvStmt = &ostmt;
        ostmt.vRow.cSelDim = 1;
        // The number of elements tells the result code which select ran: table results have 11
        // elements with privileges and 3 without.
        ostmt.vRow.cDa = static_cast<int16_t>(cElem);
        ostmt.vRow.cDaMax = static_cast<int16_t>(cElem);
        ostmt.vRow.pORowData = rows.data();
        rec.appRow.pDescItem = app.data();
        rec.appRow.cDesc = rec.appRow.cDescMax = static_cast<int16_t>(cResult);
        // Every element starts as an empty text that is not NULL, so a test sets just the ones it
        // cares about.
        for (int i = 0; i < cElem; ++i) Text(i, "");
    }
    HandRow(const HandRow&) = delete;
    HandRow& operator=(const HandRow&) = delete;

    // Element i holds a text: cbWidth bytes of room, the length word saying cbWord.
    void Text(int i, const std::string& s, int32_t cbWidth = -1, int32_t cbWord = -1)
    {
        // The width includes the two bytes of the length word, so PUBLIC needs 8. The length word
        // can be set apart from the text, to imitate a row that claims more bytes than its element
        // has.
        const int32_t cb = cbWidth >= 0 ? cbWidth : static_cast<int32_t>(s.size()) + 2;
        data[i].assign(static_cast<size_t>(cb) + 2, '\0');
        const auto w = static_cast<uint16_t>(cbWord >= 0 ? cbWord : static_cast<int32_t>(s.size()));
        std::memcpy(data[i].data(), &w, 2);
        // At most the width less the length word is copied, so a long text cannot run past the
        // element.
        std::memcpy(data[i].data() + 2, s.data(), std::min<size_t>(s.size(), static_cast<size_t>(cb - 2)));
        // Comes after the assign, which may move the bytes that Set takes the address of.
        Set(i, ORART_VARCHAR, cb);
    }
    void Number(int i, const std::string& s)
    {
        // 40 characters and a terminator; longer number texts must not be passed.
        data[i].assign(41, '\0');
        std::memcpy(data[i].data(), s.data(), s.size());
        Set(i, ORART_VARCHAR2, 40);
    }
    // Changes the indicator alone and leaves the data in place. Text and Number set it back to 0,
    // so Null has to be called after them.
    void Null(int i) { inds[static_cast<size_t>(i)] = -1; }
    void Set(int i, int16_t fBuffType, int32_t cbLen)
    {
        ORowData& r = rows[static_cast<size_t>(i)];
        std::memset(&r, 0, sizeof r);
        r.pData = data[i].data();
        r.cbLen = cbLen;
        r.fBuffType = fBuffType;
        // The two types are crossed on purpose: a NUMBER column is fetched as VARCHAR2 text, and a
        // VARCHAR2 column as VARCHAR with a length word.
        r.fOraType = fBuffType == ORART_VARCHAR2 ? ORART_NUMBER : ORART_VARCHAR2;
        r.pInd = &inds[static_cast<size_t>(i)];
        inds[static_cast<size_t>(i)] = 0;
    }
    // Result column iCol (from 1) as text, "~" for NULL, "<rc>" for a failed delivery.
    std::string Value(int16_t iCol, int32_t cbRoom = 100)
    {
        char buf[128];
        // cbRoom must not exceed these 128 bytes, because the delivery code is told that much
        // room.
        std::memset(buf, 0x7f, sizeof buf);
        SQLINTEGER cb = -99;
        CLIDescItem& a = app[static_cast<size_t>(iCol - 1)];
        std::memset(&a, 0, sizeof a);
        a.fType = SQL_C_CHAR;
        a.rgbValue = buf;
        a.cbOctedLen = cbRoom;
        // Length and indicator share one variable, so NULL shows up as SQL_NULL_DATA in cb.
        a.pcbValue = a.pIndicator = &cb;
        a.cbIndWidth = a.cbLenWidth = 4;
        const int rc = rec.kind == 4 ? ORAGetColumnsData(&rec, static_cast<int16_t>(iCol - 1))
                                     : ORAGetTablesData(&rec, static_cast<int16_t>(iCol - 1));
        // buf ends with this call while the item lives on in app, so the pointer must not stay
        // behind.
        a.rgbValue = nullptr;
        if (rc != 0) return "<" + std::to_string(rc) + ">";
        if (cb == SQL_NULL_DATA) return "~";
        std::string s(buf);
        // The number 5 arrives as 37 blanks and the digit. The width is the only sign of a number,
        // so a text of exactly 38 characters would lose its leading blanks too.
        if (s.size() == 38) s.erase(0, s.find_first_not_of(' '));  // numbers come right-aligned in 38
        return s;
    }
};

struct TypeCase {
    const char* vcType;  // null: DATA_TYPE is NULL
    const char* vcPrec;  // null: DATA_PRECISION is NULL
    const char* vcLength;
    bool fNumberOpt;
    // DATA_TYPE, TYPE_NAME, LENGTH_PRECISION, BUFFER_LENGTH, NUM_PREC_RADIX,
    // DATETIME_CODE, CHAR_OCTET_LENGTH
    const char* vcWant;
};

TEST(CatalogColumnValues, ComputedFromTheSelectedColumns)
{
    // NUMBER without a precision counts as 38 digits, and its buffer length is the precision plus
    // 2, so 40, or 7 for precision 5. With the option set, a NUMBER without precision becomes an
    // 8-byte FLOAT, but one with a precision stays DECIMAL. FLOAT of 63 bits is a 4-byte REAL, and
    // of 126 an 8-byte FLOAT. DATE is reported with its text length of 19, not the 7 bytes it is
    // stored in.
    const TypeCase cases[] = {
        {"INTEGER", nullptr, "22", false, "4|INTEGER|~|0|10|~|0"},
        {"REAL", nullptr, "4", false, "7|REAL|~|0|10|~|0"},
        {"ROWID", nullptr, "18", false, "12|CHARACTER VARYING|~|18|~|~|18"},
        {"LONG RAW", nullptr, "0", false, "22|BINARY|~|0|~|~|0"},
        {"TIMESTAMP(6)", nullptr, "11", false, "12|CHARACTER VARYING|~|11|~|~|11"},  // not in the table
        {"varchar2", nullptr, "5", false, "12|CHARACTER VARYING|~|5|~|~|5"},         // compared exactly
        {"FLOAT", "63", "22", false, "7|REAL|~|4|10|~|~"},
        {"FLOAT", "126", "22", false, "6|FLOAT|~|8|10|~|~"},
        {"NUMBER", nullptr, "22", false, "3|DECIMAL|38|40|10|~|~"},
        {"NUMBER", nullptr, "22", true, "6|FLOAT|~|8|10|~|~"},
        {"NUMBER", "5", "22", true, "3|DECIMAL|5|7|10|~|~"},
        {"DATE", nullptr, "7", true, "9|TIMESTAMP|0|19|~|3|19"},
        {"CHAR", nullptr, "3", false, "1|CHARACTER|~|3|~|~|3"},
    };
    for (const TypeCase& c : cases) {
        HandRow h(ORA_COLS_SELECTED, ORA_COLS_RESULT, 4);
        if (c.fNumberOpt) h.info.fOpt |= ORA_OPT_NUMBER_DOUBLE;
        h.Text(0, "SCOTT");
        h.Text(1, "T");
        h.Text(2, "C");
        h.Text(3, c.vcType != nullptr ? c.vcType : "");
        h.Number(4, c.vcPrec != nullptr ? c.vcPrec : "");
        if (c.vcPrec == nullptr) h.Null(4);
        h.Number(5, c.vcLength);
        h.Number(6, "");
        h.Null(6);
        h.Text(7, "Y");
        h.Number(8, "1");
        h.Text(9, "U|");
        std::string got;
        // Just the columns that depend on the type are joined, in the order of vcWant; column 12
        // has a bar of its own and is checked apart.
        for (int16_t i : {5, 6, 7, 8, 10, 14, 15}) got += (got.empty() ? "" : "|") + h.Value(i);
        EXPECT_EQ(got, c.vcWant) << c.vcType << " " << (c.vcPrec ? c.vcPrec : "~");
        EXPECT_EQ(h.Value(12), std::string("U|") + c.vcType);
    }
}

// Every computed value takes the indicator of DATA_TYPE; the selected ones keep theirs.
TEST(CatalogColumnValues, RowWithoutDataType)
{
    HandRow h(ORA_COLS_SELECTED, ORA_COLS_RESULT, 4);
    h.Text(0, "SCOTT");
    h.Text(1, "T");
    h.Text(2, "C");
    h.Null(3);
    h.Number(4, "5");
    h.Number(5, "22");
    h.Number(6, "2");
    h.Text(7, "N");
    h.Number(8, "3");
    h.Text(9, " |");
    std::string got;
    for (int16_t i = 1; i <= ORA_COLS_RESULT; ++i) got += (i > 1 ? "|" : "") + h.Value(i);
    // Scale and ordinal position survive as 2 and 3 because they are passed on from the row.
    // Precision is NULL although the row has a 5, since it is computed from the type.
    EXPECT_EQ(got, "~|SCOTT|T|C|~|~|~|~|2|~|~|~|~|~|~|3|~");
    // Also sets the indicator back to 0, which brings all computed values to life with the rest of
    // the row unchanged.
    h.Text(3, "NUMBER");
    got.clear();
    for (int16_t i = 1; i <= ORA_COLS_RESULT; ++i) got += (i > 1 ? "|" : "") + h.Value(i);
    // Column 12 is " |NUMBER", the key mark followed by the type, so its own bar makes the 17
    // columns look like 18.
    EXPECT_EQ(got, "~|SCOTT|T|C|3|DECIMAL|5|7|2|10|0| |NUMBER|~|~|~|3|NO");
}

// GRANTEE is read into a buffer of 512 bytes, never more, whatever the row claims.
TEST(CatalogTableValues, GranteeIsBoundedAndComparedWhole)
{
    // REMARKS is filled only if the grantee is PUBLIC or the user, compared whole: PUBLICX must
    // not match by its beginning, nor 600 letters S a user name of 63. In the element of width 8
    // the claimed 60000 bytes are limited to the 6 that are there, which still spell PUBLIC.
    struct Case {
        std::string grantee;
        int32_t cbWidth, cbWord;
        std::string user;
        const char* want;
    } cases[] = {
        {"PUBLIC", -1, -1, "SCOTT", "S--IRX-"},
        {"SCOTT", -1, -1, "SCOTT", "S--IRX-"},
        {"scott", -1, -1, "SCOTT", "~"},                   // case counts
        {"PUBLICX", -1, -1, "SCOTT", "~"},
        {"PUBLIC" + std::string(994, 'X'), -1, -1, "SCOTT", "~"},  // 1000 characters
        {"PUBLIC", 8, 60000, "SCOTT", "S--IRX-"},          // a length word past the element
        {std::string(600, 'S'), 602, 600, std::string(63, 'S'), "~"},
    };
    for (const Case& c : cases) {
        HandRow h(11, ORA_TABLES_RESULT, 3);
        std::strcpy(h.dbc.usrname, c.user.c_str());
        h.Text(0, "ADAMS");
        h.Text(1, "T");
        h.Text(2, "TABLE");
        // Y, G and A count as granted and give the four letters of the result; N, the empty text
        // and x give dashes. The letters of REMARKS follow an order of their own, not that of the
        // select list.
        const char* letters[] = {"Y", "N", "G", "", "A", "x", "Y"};  // SELECT ... INDEX in select order
        for (int i = 0; i < 7; ++i) h.Text(3 + i, letters[i]);
        h.Text(10, c.grantee, c.cbWidth, c.cbWord);
        EXPECT_EQ(h.Value(5), c.want) << c.grantee.substr(0, 10);
    }
    // A NULL ALTER_PRIV makes REMARKS NULL; so does a NULL GRANTEE; the plain form has none.
    HandRow h(11, ORA_TABLES_RESULT, 3);
    h.Text(10, "PUBLIC");
    // Empty privileges are not NULL, so all seven places show a dash.
    EXPECT_EQ(h.Value(5), "-------");
    // Element 8 is ALTER_PRIV, the sixth of the privileges that start at element 3.
    h.Null(8);
    EXPECT_EQ(h.Value(5), "~");
    h.Text(8, "Y");
    h.Null(10);
    EXPECT_EQ(h.Value(5), "~");
    // Without privilege elements REMARKS must be NULL, and nothing past the third element may be
    // read. The name still comes from element 1, and the catalogue column is NULL as in every
    // form.
    HandRow plain(3, ORA_TABLES_RESULT, 3);
    plain.Text(1, "T");
    EXPECT_EQ(plain.Value(5), "~");
    EXPECT_EQ(plain.Value(3), "T");
    EXPECT_EQ(plain.Value(1), "~");
}

}  // namespace
