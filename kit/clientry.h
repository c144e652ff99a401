// Reading the parameter lines of a DBINITRC entry: a table of the keys a reader knows
// (key -> reader), the readers the library and the drivers share, and the walk that
// hands each line to the reader of its key and raises rows 24 and 25 with the line.
#pragma once

#include <cstddef>
#include <cstdint>

#include "clidiag.h"
#include "dbgate/clirec.h"

namespace cli {

// What a reader made of one line. Only ENTRY_TAKEN marks the key as seen.
enum EntryVerdict : int32_t {
    ENTRY_TAKEN,      // the value is in place
    ENTRY_IGNORED,    // nothing to take (no value, or a value the key lets pass)
    ENTRY_TWICE,      // row 24: the key has its value already; the line changes nothing
    ENTRY_INVALID,    // row 25: the value means nothing to the key; the line changes nothing
    ENTRY_REFUSED,    // row 25, and what the value is for must not go on without it
    ENTRY_NO_MEMORY,  // row 69; the walk goes on
};

// The record a field lies in.
enum EntryRecord : uint8_t {
    ENTRY_IN_DBC,     // the library's connection record
    ENTRY_IN_DRIVER,  // the driver's own record handed to the walk
};

struct EntryField {
    EntryRecord record;
    uint16_t offset;
    uint16_t cb;  // size in bytes (a text field's size with its terminator)
};
#define CLI_DBC_FIELD(member) \
    cli::EntryField { cli::ENTRY_IN_DBC, offsetof(CLIDbc, member), sizeof(CLIDbc::member) }
#define CLI_DRIVER_FIELD(type, member) \
    cli::EntryField { cli::ENTRY_IN_DRIVER, offsetof(type, member), sizeof(type::member) }

// Flags of a key (EntryKey::fKey).
enum EntryKeyFlag : uint32_t {
    ENTRY_KEY_ANYCASE = 1u << 0,    // the key matches in any case
    ENTRY_KEY_SECRET = 1u << 1,     // its value is never traced
    ENTRY_ONCE_FIELD = 1u << 2,     // a field that holds a value already: row 24 (an owned
                                    // text's even on a line without a value)
    ENTRY_ONCE_LINE = 1u << 3,      // an earlier line of the key was taken: row 24
    ENTRY_TEXT_CUT = 1u << 4,       // a text too long is cut to the field, not refused
    ENTRY_TEXT_NULL_EMPTIES = 1u << 5,  // a line without a value empties the field
    ENTRY_TEXT_MOVE = 1u << 6,      // the value moves from the line into the field
    ENTRY_ADD_BITS = 1u << 7,       // a number's bits are added to the field, not stored
};

struct EntryKey;

// One parameter line as its reader gets it.
struct EntryLine {
    CLIDbc* pDbc;
    void* pDriver;         // the driver's own record, or null
    CLIDBParam* p;         // name, value (null: none) and line number
    const EntryKey* pKey;  // the row the name matched
    bool fSeen;            // an earlier line of the same key was taken
};
using EntryReader = EntryVerdict (*)(const EntryLine& l);

struct EntryKey {
    const char* vcKey;  // as the entry writes it (names arrive lower-cased)
    EntryReader fnRead;
    EntryField field{};
    uint32_t fKey = 0;
    const void* pArg = nullptr;  // the reader's own data (EntryChoice, EntryRange)
};

// A table of keys and how a walk over it behaves. At most 64 keys.
struct EntryTable {
    const EntryKey* pKeys;
    size_t cKeys;
    const char* vcMod;  // module of the trace lines; null: nothing traced
    uint32_t fWalk;
};
enum EntryWalkFlag : uint32_t {
    ENTRY_WALK_TRACE_LINE = 1u << 0,  // "plPrm->iLine" before each name
    ENTRY_WALK_NO_ROWS = 1u << 1,     // nothing raised; unknown keys pass
};

// Hands every line of plPrm, in order, to the reader of its key, tracing its name and,
// for a known key that is not secret, its value; the value of an unknown key is never
// traced. Unknown keys raise row 25. A row does not stop the walk. Answers the line of
// the first refused value, 0 when none was.
int32_t ReadEntry(const EntryTable& table, CLIDbc* pDbc, void* pDriver, CLIDBParam* plPrm);

// A row of the file with its line number ("%ld") as the argument.
void RaiseEntryRow(CLIDbc* pDbc, int32_t row, int32_t iLine);

// ---- shared readers ------------------------------------------------------------------
// Text into a fixed char field. A value that does not fit whole is refused (row 25),
// or cut with ENTRY_TEXT_CUT; ENTRY_ONCE_FIELD, ENTRY_ONCE_LINE and
// ENTRY_TEXT_NULL_EMPTIES as named; otherwise the last line wins.
EntryVerdict ReadFixedText(const EntryLine& l);
// Text into a char* field owned by the record (CLIGetMemory), once: a value for a
// field already set is row 24. ENTRY_TEXT_MOVE takes the line's own block, not a copy.
EntryVerdict ReadOwnedText(const EntryLine& l);
// One of a list of words (pArg: EntryChoice) into an integer field.
EntryVerdict ReadChoice(const EntryLine& l);
// A decimal number kept within a range (pArg: EntryRange) into an integer field.
EntryVerdict ReadNumber(const EntryLine& l);
// "pwinput": upper-cased in place; "DECODE" or "NOTHING" into the connection's
// pwinput, anything else row 25.
EntryVerdict ReadPwInput(const EntryLine& l);
// "DBCSProtect": ReadChoice (without pArg: "ON" in any case gives 1, other values
// pass), and the SQL-log line "DBCSProtect => on" when taken.
EntryVerdict ReadDbcsProtect(const EntryLine& l);

// How a value is compared with the words of a choice.
enum EntryMatch : uint8_t {
    ENTRY_MATCH_PREFIX,        // the value begins with the word, case kept
    ENTRY_MATCH_WHOLE_ANYCASE, // the value is the word, in any case
};
// What a value that matches no word (or no value) gets, besides a number to store.
inline constexpr int32_t kEntryOtherInvalid = INT32_MIN;      // row 25
inline constexpr int32_t kEntryOtherIgnored = INT32_MIN + 1;  // nothing
struct EntryWord {
    const char* vcWord;
    int32_t value;
};
struct EntryChoice {
    const EntryWord* pWords;
    size_t cWords;
    EntryMatch match;
    int32_t iOther;
};
struct EntryRange {
    long min;
    long max;
};

}  // namespace cli
