// ORAGetInfo: the information numbers the Oracle driver answers.
#include <cstdio>
#include <cstring>
#include <string>

#include "clilog.h"
#include "clidiag.h"
#include "oracli.h"

// Answers an information number either as a 16-bit value or as text, depending on which of two
// tables lists it; a number in neither is refused. Numbers come from the table or the build's
// profile, while TextOf gathers texts from the connection, its DbcInfo and its slot in the
// environment. ORAGetInfo then fits the text into the caller's buffer and reports a cut as
// SQL_SUCCESS_WITH_INFO.
static const char kMod[] = "oragetinfo";

namespace {

constexpr SQLUSMALLINT kInfoActiveStatements = 1;  // the build's statement slots

// Numbers answered in 16 bits.
struct NumberInfo {
    SQLUSMALLINT fInfoType;
    int16_t iValue;
};
// The 0 beside kInfoActiveStatements is not returned: ORAGetInfo answers that number from the
// profile's cCurSlots.
constexpr NumberInfo kNumbers[] = {
    {0, 3}, {kInfoActiveStatements, 0}, {23, 2}, {24, 2}, {30, 30}, {31, 32}, {35, 30},
};

// Numbers answered as text.
constexpr SQLUSMALLINT kTexts[] = {2, 6, 13, 16, 17, 18, 47, 1001};

// Building a std::string from a null pointer is undefined, so nullable names pass through here
// first.
const char* OrEmpty(const char* s) { return s != nullptr ? s : ""; }

// The connection's DBMS slot in its environment, or null.
const CLIDbInfo* SlotOf(const CLIDbc* pDbc)
{
    if (pDbc->parent == nullptr || pDbc->dbmsid < 0 || pDbc->dbmsid >= CLI_MAX_DBMS) return nullptr;
    return &pDbc->parent->pDbInfo[pDbc->dbmsid];
}

// Stops at the field's end, so a value that fills its array without a terminator is still read
// within bounds.
std::string FixedText(const char* s, size_t cbField) { return std::string(s, strnlen(s, cbField)); }

std::string TextOf(const CLIDbc* pDbc, SQLUSMALLINT fInfoType)
{
    const auto* pOraDbc = static_cast<const DbcInfo*>(pDbc->dbcinfo);
    const CLIDbInfo* pSlot = SlotOf(pDbc);
    switch (fInfoType) {
    case 2:
        return pDbc->dblist != nullptr ? OrEmpty(pDbc->dblist->vcName) : "";
    case 6:
        return pSlot != nullptr ? FixedText(pSlot->vcDllName, sizeof pSlot->vcDllName) : "";
    case 13:
        if (pOraDbc == nullptr) return "";
        if (pOraDbc->vcConStr != nullptr) return pOraDbc->vcConStr;
        // Without a stored connect string one is composed: server db1 and SID ORCL give
        // "t:db1:ORCL". A missing SID leaves the part after the last colon empty.
        if (pOraDbc->vcServer != nullptr)
            return std::string("t:") + pOraDbc->vcServer + ":" + OrEmpty(pOraDbc->vcSID);
        return "";
    case 17:
        return pSlot != nullptr ? FixedText(pSlot->vcDbName, sizeof pSlot->vcDbName) : "";
    case 47:
        return FixedText(pDbc->usrname, sizeof pDbc->usrname);
    case 1001: {
        if (pOraDbc == nullptr) return "";
        if (pOraDbc->vcConStr != nullptr) {
            // The SID is whatever follows the second colon, so "t:db1:ORCL" gives "ORCL". A string
            // with fewer than two colons gives an empty text.
            const char* p = std::strchr(pOraDbc->vcConStr, ':');
            p = p != nullptr ? std::strchr(p + 1, ':') : nullptr;
            return p != nullptr ? p + 1 : "";
        }
        return OrEmpty(pOraDbc->vcSID);
    }
    default:  // 16, 18
        return "";
    }
}

}  // namespace

extern "C" {

SQLRETURN ORAGetInfo(CLIDbc* pDbc, SQLUSMALLINT fInfoType, SQLPOINTER pvInfo, SQLSMALLINT cbInfoMax,
                     SQLSMALLINT* pcbInfo)
{
    CLI_ENTRY(kMod, "ORAGetInfo");
    CLI_TRACE_P(kMod, "pDbc", pDbc);
    CLI_TRACE_L(kMod, "fInfoType", fInfoType);
    CLI_TRACE_L(kMod, "cbInfoMax", cbInfoMax);
    if (pDbc == nullptr) return SQL_INVALID_HANDLE;

    const NumberInfo* pNumber = nullptr;
    for (const NumberInfo& n : kNumbers)
        if (n.fInfoType == fInfoType) pNumber = &n;
    bool fText = false;
    for (SQLUSMALLINT t : kTexts) fText = fText || t == fInfoType;
    if (pNumber == nullptr && !fText) return cli::Fail(pDbc, cli::ERR_DESC_TYPE);
    if (pvInfo == nullptr) return cli::Fail(pDbc, cli::ERR_NULL_POINTER);
    // Numbers ignore cbInfoMax, so pvInfo must have room for two bytes whatever length the caller
    // passes.
    if (pNumber != nullptr) {
        *static_cast<int16_t*>(pvInfo) =
            fInfoType == kInfoActiveStatements ? ORAGetProfile()->cCurSlots : pNumber->iValue;
        if (pcbInfo != nullptr) *pcbInfo = 2;
        return SQL_SUCCESS;
    }

    if (cbInfoMax <= 0) return cli::Fail(pDbc, cli::ERR_BUFFER_LENGTH);
    const std::string text = TextOf(pDbc, fInfoType);
    char* out = static_cast<char*>(pvInfo);
    std::memset(out, 0, static_cast<size_t>(cbInfoMax));
    SQLRETURN rc = SQL_SUCCESS;
    size_t cb = text.size();
    // The comparison is strict because the terminator needs a byte as well. The ten characters of
    // "t:db1:ORCL" fit a buffer of 11; a buffer of 8 receives "t:db1:O", and the length handed
    // back is 7, the characters stored.
    if (cb < static_cast<size_t>(cbInfoMax)) {
        std::memcpy(out, text.c_str(), cb + 1);
    } else {
        // The cleared last byte terminates the cut text.
        cb = static_cast<size_t>(cbInfoMax) - 1;
        std::memcpy(out, text.data(), cb);
        CLISetErrorMsg(pDbc, cli::ERR_TRUNCATED, nullptr);
        rc = SQL_SUCCESS_WITH_INFO;
    }
    if (pcbInfo != nullptr) *pcbInfo = static_cast<SQLSMALLINT>(cb);
    CLI_TRACE_L(kMod, "cbValue", cb);
    CLI_TRACE_S(kMod, "vcOptValue", out);
    return rc;
}

}  // extern "C"
