// The entry-key kit on a table shaped like the Oracle driver's keys, on records of the
// test's own: the readers the library's and the ODBC driver's tables do not use (a
// second line refused by the line, cut texts, copied texts, numbers kept in a range,
// bits added to a field) and the rows they raise with their lines.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "clientry.h"
#include "support/env.h"

namespace {

using namespace cli;

struct DriverRecord {
    int32_t fVersion = 2;
    uint32_t fOpt = 1;
    char* vcServer = nullptr;
    int16_t poolingMax = 0;
};

constexpr EntryWord kVersions[] = {{"6", 1}, {"7", 2}};
constexpr EntryChoice kVersion{kVersions, 2, ENTRY_MATCH_PREFIX, kEntryOtherInvalid};
constexpr EntryWord kExtend[] = {{"EXTEND", 8}};
constexpr EntryChoice kConnection{kExtend, 1, ENTRY_MATCH_WHOLE_ANYCASE, kEntryOtherIgnored};
constexpr EntryWord kDbcsBit[] = {{"ON", 0x20}};
constexpr EntryChoice kDbcs{kDbcsBit, 1, ENTRY_MATCH_WHOLE_ANYCASE, kEntryOtherIgnored};
constexpr EntryRange kPooling{0, 32000};

const EntryKey kKeys[] = {
    {"username", ReadFixedText, CLI_DBC_FIELD(usrname), ENTRY_ONCE_LINE | ENTRY_TEXT_CUT},
    {"password", ReadFixedText, CLI_DBC_FIELD(passwd), ENTRY_ONCE_LINE | ENTRY_TEXT_CUT | ENTRY_KEY_SECRET},
    {"remotedbmsname", ReadOwnedText, CLI_DRIVER_FIELD(DriverRecord, vcServer)},
    {"version", ReadChoice, CLI_DRIVER_FIELD(DriverRecord, fVersion), 0, &kVersion},
    {"pwinput", ReadPwInput},
    {"connection", ReadChoice, CLI_DRIVER_FIELD(DriverRecord, fOpt), ENTRY_ADD_BITS, &kConnection},
    {"pooling", ReadNumber, CLI_DRIVER_FIELD(DriverRecord, poolingMax), 0, &kPooling},
    {"DBCSProtect", ReadDbcsProtect, CLI_DRIVER_FIELD(DriverRecord, fOpt), ENTRY_KEY_ANYCASE | ENTRY_ADD_BITS, &kDbcs},
};
const EntryTable kTable{kKeys, std::size(kKeys), "test", ENTRY_WALK_TRACE_LINE};

struct Line {
    const char* name;
    const char* value;  // null: a line without a value
};

// The lines as the library hands them over, numbered from 2.
class Params {
public:
    explicit Params(const std::vector<Line>& lines)
    {
        CLIDBParam** tail = &head_;
        int32_t n = 2;
        for (const Line& l : lines) {
            *tail = new CLIDBParam{strdup(l.name), l.value != nullptr ? strdup(l.value) : nullptr, n++, nullptr};
            tail = &(*tail)->plNext;
        }
    }
    ~Params()
    {
        while (head_ != nullptr) {
            CLIDBParam* next = head_->plNext;
            std::free(head_->vcEntName);
            std::free(head_->vcEntValue);
            delete head_;
            head_ = next;
        }
    }
    Params(const Params&) = delete;
    Params& operator=(const Params&) = delete;
    CLIDBParam* head() const { return head_; }

private:
    CLIDBParam* head_ = nullptr;
};

TEST(EntryKeys, ReadersOfADriverTable)
{
    ScopedEnv lang("LC_ALL", "C");
    const std::string user70(70, 'u'), user63(63, 'u');
    const struct {
        std::vector<Line> lines;
        const char* user;
        int32_t fVersion;
        uint32_t fOpt;
        int16_t pooling;
        uint8_t pwinput;
        const char* message;  // the row left; "" for none
    } cases[] = {
        {{{"username", "scott"}, {"username", "adams"}}, "scott", 2, 1, 0, 1, "3:The entry is defined twice."},
        // A line without a value takes nothing, so the next line is not a second one.
        {{{"username", nullptr}, {"username", "adams"}}, "adams", 2, 1, 0, 1, ""},
        {{{"username", user70.c_str()}}, user63.c_str(), 2, 1, 0, 1, ""},
        {{{"version", "7.3"}}, "", 2, 1, 0, 1, ""},
        {{{"version", "6"}}, "", 1, 1, 0, 1, ""},
        {{{"version", "8"}}, "", 2, 1, 0, 1, "2:The content of the entry is invalid."},
        {{{"version", nullptr}}, "", 2, 1, 0, 1, "2:The content of the entry is invalid."},
        {{{"pwinput", "decode"}}, "", 2, 1, 0, 0, ""},
        {{{"pwinput", nullptr}}, "", 2, 1, 0, 1, "2:The content of the entry is invalid."},
        {{{"connection", "extend"}}, "", 2, 9, 0, 1, ""},
        {{{"connection", "other"}, {"dbcsprotect", "on"}}, "", 2, 0x21, 0, 1, ""},
        {{{"pooling", "-5"}}, "", 2, 1, 0, 1, ""},
        {{{"pooling", "99999999999999999999"}}, "", 2, 1, 32000, 1, ""},
        {{{"pooling", " 12abc"}}, "", 2, 1, 12, 1, ""},
        {{{"systemid", "ORCL"}, {"pooling", "3"}}, "", 2, 1, 3, 1, "2:The content of the entry is invalid."},
    };
    for (const auto& c : cases) {
        Params params(c.lines);
        CLIDbc dbc{};
        dbc.pwinput = CLI_PW_CLEAR;
        DriverRecord rec;
        const std::string what = std::string(c.lines[0].name) + "=" + (c.lines[0].value ? c.lines[0].value : "<null>");
        EXPECT_EQ(ReadEntry(kTable, &dbc, &rec, params.head()), 0) << what;
        EXPECT_STREQ(dbc.usrname, c.user) << what;
        EXPECT_EQ(rec.fVersion, c.fVersion) << what;
        EXPECT_EQ(rec.fOpt, c.fOpt) << what;
        EXPECT_EQ(rec.poolingMax, c.pooling) << what;
        EXPECT_EQ(dbc.pwinput, c.pwinput) << what;
        EXPECT_STREQ(dbc.sqlca.sqlerrm, c.message) << what;
    }
}

// A text the record owns is a copy, taken once: a second line, or a text the record
// holds already, is row 24 and changes nothing.
TEST(EntryKeys, OwnedTextIsCopiedOnce)
{
    ScopedEnv lang("LC_ALL", "C");
    Params params({{"remotedbmsname", "SALES"}, {"remotedbmsname", "OTHER"}});
    CLIDbc dbc{};
    DriverRecord rec;
    ReadEntry(kTable, &dbc, &rec, params.head());
    ASSERT_NE(rec.vcServer, nullptr);
    EXPECT_STREQ(rec.vcServer, "SALES");
    EXPECT_NE(rec.vcServer, params.head()->vcEntValue);
    EXPECT_STREQ(dbc.sqlca.sqlerrm, "3:The entry is defined twice.");
    CLIFreeMemory(rec.vcServer);

    Params one({{"remotedbmsname", "SALES"}, {"remotedbmsname", nullptr}});
    char given[] = "GIVEN";
    rec.vcServer = given;
    CLIDbc dbc2{};
    ReadEntry(kTable, &dbc2, &rec, one.head());
    EXPECT_STREQ(rec.vcServer, "GIVEN");
    // Only the line with a value is a second one.
    EXPECT_STREQ(dbc2.sqlca.sqlerrm, "2:The entry is defined twice.");
}

// A value refused outright is answered by its line, the first of them, for the caller
// to end what the value was for.
TEST(EntryKeys, RefusedValueAnswersItsLine)
{
    ScopedEnv lang("LC_ALL", "C");
    const EntryKey keys[] = {{"username", ReadFixedText, CLI_DBC_FIELD(usrname), ENTRY_ONCE_FIELD},
                             {"password", ReadFixedText, CLI_DBC_FIELD(passwd), ENTRY_ONCE_FIELD | ENTRY_KEY_SECRET}};
    const EntryTable table{keys, std::size(keys), nullptr, 0};
    const std::string pw32(32, 'p'), user64(64, 'u');
    Params params({{"username", "scott"}, {"password", pw32.c_str()}, {"username", user64.c_str()}});
    CLIDbc dbc{};
    EXPECT_EQ(ReadEntry(table, &dbc, nullptr, params.head()), 3);
    EXPECT_STREQ(dbc.usrname, "scott");
    EXPECT_STREQ(dbc.passwd, "");
}

}  // namespace
