// The entry-key walk and the readers the library and the drivers share.
#include "clientry.h"

#include <cstdio>
#include <cstring>

#include "clilog.h"
#include "pf.h"

namespace cli {

namespace {

// Resolves the key's record and offset to an address. It is null when the line carries no such
// record, so each caller checks before it writes.
void* FieldOf(const EntryLine& l)
{
    const EntryField& f = l.pKey->field;
    auto* base = static_cast<char*>(f.record == ENTRY_IN_DBC ? static_cast<void*>(l.pDbc) : l.pDriver);
    return base != nullptr ? base + f.offset : nullptr;
}

const EntryWord kOnWord[] = {{"ON", 1}};
const EntryChoice kOn{kOnWord, 1, ENTRY_MATCH_WHOLE_ANYCASE, kEntryOtherIgnored};

bool Has(const EntryLine& l, uint32_t flag) { return (l.pKey->fKey & flag) != 0; }

// An integer field of 1, 2, 4 or 8 bytes: the value stored, or its bits added.
void PutNumber(const EntryLine& l, long value)
{
    void* p = FieldOf(l);
    if (p == nullptr) return;
    const bool fAdd = Has(l, ENTRY_ADD_BITS);
    // The width must match the declared field, or neighbouring members would be overwritten; any
    // other width stores nothing. With ENTRY_ADD_BITS a field holding 1 that is given 4 becomes 5,
    // so several keys can share one flag field.
    switch (l.pKey->field.cb) {
    case 1: {
        auto* v = static_cast<uint8_t*>(p);
        *v = static_cast<uint8_t>(fAdd ? *v | value : value);
        break;
    }
    case 2: {
        auto* v = static_cast<int16_t*>(p);
        *v = static_cast<int16_t>(fAdd ? *v | value : value);
        break;
    }
    case 4: {
        auto* v = static_cast<int32_t*>(p);
        *v = static_cast<int32_t>(fAdd ? *v | value : value);
        break;
    }
    case 8: {
        auto* v = static_cast<int64_t*>(p);
        *v = fAdd ? *v | value : value;
        break;
    }
    default:
        break;
    }
}

bool Matches(const char* value, const EntryWord& w, EntryMatch match)
{
    if (value == nullptr) return false;
    // A prefix match respects case and accepts a longer value: the word "ON" also matches "ONLY".
    if (match == ENTRY_MATCH_PREFIX) return std::strncmp(value, w.vcWord, std::strlen(w.vcWord)) == 0;
    return pf::EqualNoCase(value, w.vcWord);
}

// The first matching word wins, so under prefix matching a longer word must stand before a shorter
// one it begins with. A null value matches no word and falls through to iOther.
EntryVerdict Choose(const EntryLine& l, const EntryChoice* c)
{
    for (size_t i = 0; i < c->cWords; ++i) {
        if (!Matches(l.p->vcEntValue, c->pWords[i], c->match)) continue;
        PutNumber(l, c->pWords[i].value);
        return ENTRY_TAKEN;
    }
    // These two iOther values are markers that are tested before anything is stored, so neither
    // can serve as a default number.
    if (c->iOther == kEntryOtherInvalid) return ENTRY_INVALID;
    if (c->iOther == kEntryOtherIgnored) return ENTRY_IGNORED;
    PutNumber(l, c->iOther);
    return ENTRY_TAKEN;
}

// Answers the first key that matches and sets *piKey only then; the index later selects the key's
// bit in fSeen.
const EntryKey* FindKey(const EntryTable& t, const char* name, size_t* piKey)
{
    for (size_t i = 0; i < t.cKeys; ++i) {
        const EntryKey& k = t.pKeys[i];
        const bool fSame = (k.fKey & ENTRY_KEY_ANYCASE) != 0 ? pf::EqualNoCase(name, k.vcKey)
                                                              : std::strcmp(name, k.vcKey) == 0;
        if (fSame) {
            *piKey = i;
            return &k;
        }
    }
    return nullptr;
}

void TraceLine(const EntryTable& t, const CLIDBParam* p, const char* name, const EntryKey* pKey)
{
    if (t.vcMod == nullptr || !fTraceOn) return;
    if ((t.fWalk & ENTRY_WALK_TRACE_LINE) != 0) CLI_TRACE_L(t.vcMod, "plPrm->iLine", p->iLine);
    CLI_TRACE_S(t.vcMod, "plPrm->vcEntName", name);
    // A value only of a key the reader knows: an unknown key may be a misspelt password.
    if (pKey != nullptr && (pKey->fKey & ENTRY_KEY_SECRET) == 0)
        CLI_TRACE_S(t.vcMod, "plPrm->vcEntValue", p->vcEntValue);
}

void Raise(CLIDbc* pDbc, EntryVerdict v, int32_t iLine)
{
    // Taken and ignored lines leave the diagnostic area as it is. A refused line gets the same row
    // as an invalid one; only ReadEntry's return value tells them apart.
    if (v == ENTRY_TWICE)
        RaiseEntryRow(pDbc, ERR_ENTRY_TWICE, iLine);
    else if (v == ENTRY_INVALID || v == ENTRY_REFUSED)
        RaiseEntryRow(pDbc, ERR_ENTRY_INVALID, iLine);
    else if (v == ENTRY_NO_MEMORY)
        CLISetErrorMsg(pDbc, ERR_NO_MEMORY, nullptr);
}

}  // namespace

void RaiseEntryRow(CLIDbc* pDbc, int32_t row, int32_t iLine)
{
    char arg[24];
    std::snprintf(arg, sizeof arg, "%ld", static_cast<long>(iLine));
    CLISetErrorMsg(pDbc, row, arg);
}

// Hands each line to its key's reader and carries on after a failure, so later lines still take
// effect. Each raised row overwrites the one before, so the last one stays in the diagnostic area,
// while the return value is the line number of the first refusal, or 0 for none.
int32_t ReadEntry(const EntryTable& t, CLIDbc* pDbc, void* pDriver, CLIDBParam* plPrm)
{
    const bool fRows = (t.fWalk & ENTRY_WALK_NO_ROWS) == 0;
    uint64_t fSeen = 0;  // bit i: a line of key i was taken
    int32_t iRefused = 0;
    for (CLIDBParam* p = plPrm; p != nullptr; p = p->plNext) {
        const char* name = p->vcEntName != nullptr ? p->vcEntName : "";
        size_t iKey = 0;
        const EntryKey* pKey = FindKey(t, name, &iKey);
        TraceLine(t, p, name, pKey);
        if (pKey == nullptr) {
            if (fRows) RaiseEntryRow(pDbc, ERR_ENTRY_INVALID, p->iLine);
            continue;
        }
        // Shifting a 64-bit value by 64 or more is undefined, so keys from index 64 on get no bit
        // and their readers always see fSeen as false.
        const uint64_t bit = iKey < 64 ? uint64_t{1} << iKey : 0;
        const EntryVerdict v = pKey->fnRead({pDbc, pDriver, p, pKey, (fSeen & bit) != 0});
        // Only a taken line counts as seen; after an ignored or invalid one the key may still be
        // given.
        if (v == ENTRY_TAKEN) fSeen |= bit;
        if (v == ENTRY_REFUSED && iRefused == 0) iRefused = p->iLine;
        if (fRows) Raise(pDbc, v, p->iLine);
    }
    return iRefused;
}

EntryVerdict ReadFixedText(const EntryLine& l)
{
    auto* field = static_cast<char*>(FieldOf(l));
    const size_t cbField = l.pKey->field.cb;
    if (field == nullptr || cbField == 0) return ENTRY_IGNORED;
    const char* value = l.p->vcEntValue;
    if (value == nullptr && !Has(l, ENTRY_TEXT_NULL_EMPTIES)) return ENTRY_IGNORED;
    // Tested before the length, so a repeated line that is also too long is reported as a
    // duplicate. ENTRY_ONCE_FIELD looks at the field itself and so also notices text stored there
    // before this walk.
    if ((Has(l, ENTRY_ONCE_FIELD) && field[0] != '\0') || (Has(l, ENTRY_ONCE_LINE) && l.fSeen)) return ENTRY_TWICE;
    size_t cb = value != nullptr ? std::strlen(value) : 0;
    // A field of 8 bytes holds at most 7 characters, as the last byte is kept for the terminator.
    if (cb >= cbField) {
        // Never a shortened name or password: the field is left as it was.
        if (!Has(l, ENTRY_TEXT_CUT)) return ENTRY_REFUSED;
        cb = cbField - 1;
    }
    // Clearing the whole field also supplies the terminator for the copy below, which does not
    // write one.
    pf::SecureZero(field, cbField);  // the field may hold an earlier password
    if (cb > 0) std::memcpy(field, value, cb);
    return ENTRY_TAKEN;
}

EntryVerdict ReadOwnedText(const EntryLine& l)
{
    auto** ppField = static_cast<char**>(FieldOf(l));
    if (ppField == nullptr) return ENTRY_IGNORED;
    // A filled field is never replaced, so its block is not leaked. A line without a value is a
    // duplicate only under ENTRY_ONCE_FIELD; otherwise it is ignored.
    if (*ppField != nullptr && (l.p->vcEntValue != nullptr || Has(l, ENTRY_ONCE_FIELD))) return ENTRY_TWICE;
    if (l.p->vcEntValue == nullptr) return ENTRY_IGNORED;
    if (Has(l, ENTRY_TEXT_MOVE)) {
        // The library allocated the line's text as the field's owner frees it.
        *ppField = l.p->vcEntValue;
        // The line gives up its pointer so that the block has one owner and is not freed twice.
        l.p->vcEntValue = nullptr;
        return ENTRY_TAKEN;
    }
    const size_t cb = std::strlen(l.p->vcEntValue) + 1;
    auto* copy = static_cast<char*>(CLIGetMemory(cb));
    if (copy == nullptr) return ENTRY_NO_MEMORY;
    std::memcpy(copy, l.p->vcEntValue, cb);
    *ppField = copy;
    return ENTRY_TAKEN;
}

EntryVerdict ReadChoice(const EntryLine& l)
{
    const auto* c = static_cast<const EntryChoice*>(l.pKey->pArg);
    return c != nullptr ? Choose(l, c) : ENTRY_IGNORED;
}

EntryVerdict ReadNumber(const EntryLine& l)
{
    const auto* r = static_cast<const EntryRange*>(l.pKey->pArg);
    const char* s = l.p->vcEntValue;
    if (r == nullptr || s == nullptr) return ENTRY_IGNORED;
    while (*s == ' ' || *s == '\t') ++s;
    bool fNeg = false;
    if (*s == '+' || *s == '-') fNeg = *s++ == '-';
    // The larger magnitude of the two bounds, so that digits are read far enough for either sign:
    // -10 to 5 gives 10.
    const long limit = r->max > -r->min ? r->max : -r->min;
    long v = 0;
    // Digits up to the first other character; past the range the rest cannot matter.
    for (; *s >= '0' && *s <= '9' && v <= limit; ++s) v = v * 10 + (*s - '0');
    if (fNeg) v = -v;
    // Out-of-range numbers are clamped, not rejected: with a range of 0 to 100, "250" stops at 250
    // and stores 100. Text without digits counts as 0 and is clamped too.
    if (v < r->min) v = r->min;
    if (v > r->max) v = r->max;
    PutNumber(l, v);
    return ENTRY_TAKEN;
}

EntryVerdict ReadPwInput(const EntryLine& l)
{
    char* value = l.p->vcEntValue;
    if (value == nullptr) return ENTRY_INVALID;
    // Upper-cases the line's own text in place, which makes the comparisons below ignore case but
    // also changes the value for whoever reads the line afterwards.
    pf::CharUpper(value, pf::LocaleCodeSet());
    if (std::strcmp(value, "DECODE") == 0)
        l.pDbc->pwinput = CLI_PW_ENCODED;
    else if (std::strcmp(value, "NOTHING") == 0)
        l.pDbc->pwinput = CLI_PW_CLEAR;
    else
        return ENTRY_INVALID;
    return ENTRY_TAKEN;
}

EntryVerdict ReadDbcsProtect(const EntryLine& l)
{
    const auto* c = static_cast<const EntryChoice*>(l.pKey->pArg);
    // A key without its own word list falls back to kOn, where only "ON" in any case stores 1 and
    // other values leave the field alone.
    const EntryVerdict v = Choose(l, c != nullptr ? c : &kOn);
    if (v == ENTRY_TAKEN && fSqlLogOn) CLIWriteSQLLog("| %s", "DBCSProtect => on");
    return v;
}

}  // namespace cli
