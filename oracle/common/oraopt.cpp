// Connection and statement options, statement attributes and cursor names of the
// Oracle driver. The database library has checked the handles and the connection state
// and calls these under the connection's lock.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>

#include "clilog.h"
#include "clidiag.h"
#include "oracli.h"

// Keeps small settings of a connection or statement and hands them back. A flag option becomes one
// bit in the fOpt word of DbcInfo or ORAStmt through SetFlag, and the getters turn that bit back
// into a 16-bit 0 or 1. Statement attributes are held in ORAStmt as counter addresses or as row
// counts, while a cursor name sits in the CLIStmt head itself. The connection options work only
// while dbcinfo is set, that is, between ORASetDbcId and ORAResetDbcId. Arguments are checked
// before anything is stored, so a refused call leaves the old setting in place.
static const char kMod[] = "oraopt";

namespace {

// The same number reaches two different bits: ORA_OPT_AUTOCOMMIT when set on a connection,
// ORA_STMT_OPT_PRIVILEGE when set on a statement.
constexpr int16_t kOptAutoCommit = 102;   // connection option; also the statement option 102
constexpr int16_t kOptConnName = 201;     // read only here: the library keeps the server text
constexpr int16_t kOptContext = 202;

// Attributes 21 and 26 carry the address of a counter, 22 and 27 a plain count; setter and getter
// both split along this line.
constexpr SQLINTEGER kAttrParamsProcessed = 21;
constexpr SQLINTEGER kAttrParamSetSize = 22;
constexpr SQLINTEGER kAttrRowsFetched = 26;
constexpr SQLINTEGER kAttrRowArraySize = 27;

// Buffer lengths that name the kind of an attribute value.
constexpr SQLINTEGER kIsPointer = -4;
// The four integer kinds matter only to ORAGetStmtAttr, which picks the width of its store by
// them; ORASetStmtAttr tests for the pointer kind alone.
constexpr SQLINTEGER kIsUInteger = -5;
constexpr SQLINTEGER kIsInteger = -6;
constexpr SQLINTEGER kIsUSmallInt = -7;
constexpr SQLINTEGER kIsSmallInt = -8;

// One byte of the array is held back for the terminator that ORASetCursorName writes.
constexpr size_t kCurNameMax = sizeof(CLIStmt::vcCurName) - 1;

// A 16-bit 0 or 1 behind the pointer into a flag word; anything else is row 95.
template <class Word>
SQLRETURN SetFlag(void* handle, Word* pfOpt, Word fBit, SQLPOINTER pvParam)
{
    if (pvParam == nullptr) return cli::Fail(handle, cli::ERR_NULL_POINTER);
    // Exactly 16 bits are read, so the caller has to point at a 16-bit variable. A value such as 2
    // or -1 is refused before the flag word is touched.
    const int16_t v = *static_cast<const int16_t*>(pvParam);
    if (v != 0 && v != 1) return cli::Fail(handle, cli::ERR_DESC_TYPE);
    // Atomic: a connect on another thread reads a connection's flag word (SetLimits).
    std::atomic_ref<Word> opt(*pfOpt);
    // Each branch changes fBit alone and keeps the neighbouring options: with bits 101 and fBit
    // 010, setting gives 111 and clearing gives 101 again. Relaxed order is enough for the word
    // itself but publishes no other memory to the reading thread.
    if (v == 1)
        opt.fetch_or(fBit, std::memory_order_relaxed);
    else
        opt.fetch_and(static_cast<Word>(~fBit), std::memory_order_relaxed);
    return SQL_SUCCESS;
}

// An integer attribute arrives in the pointer itself.
int32_t IntValue(SQLPOINTER pv) { return static_cast<int32_t>(reinterpret_cast<intptr_t>(pv)); }

// Rows of a batched fetch still wait in the row buffer: a row-set fetch would read on
// from the cursor past them, so they would never be served.
bool RowsWaitInBuffer(const CLIStmtRec* pStmt)
{
    // The driver record is dereferenced without a test, so callers must have found it non-null
    // first, as ORASetStmtAttr does.
    const ORAStmt* pOStmt = ORAStmtOf(pStmt);
    // iRowNum 0 means no row-set size is in force. Once one is, this is false, so going from 5
    // rows to 10 in mid-fetch is allowed. A cursor just opened also passes, because ORASetDimSiz
    // puts iSelPos back to 0.
    return pStmt->kind == CLI_KIND_SELECT &&
           (pStmt->curstate == CLI_CUR_OPEN || pStmt->curstate == CLI_CUR_FETCHING) &&
           pOStmt->iRowNum == 0 && pOStmt->vRow.fNoData == 0 && pOStmt->vRow.iSelPos != 0;
}

}  // namespace

extern "C" {

// ---- connection options -----------------------------------------------------------------

SQLRETURN ORASetConnectOption(CLIDbc* pDbc, SQLSMALLINT fOption, SQLPOINTER pvParam)
{
    CLI_ENTRY(kMod, "ORASetConnectOption");
    CLI_TRACE_P(kMod, "pDbc", pDbc);
    CLI_TRACE_L(kMod, "fOption", fOption);
    if (pDbc == nullptr) return SQL_INVALID_HANDLE;
    // The connection name and the context can be read but not set. This test precedes the one for
    // a connection, so a wrong option gives the same error whether connected or not.
    if (fOption != kOptAutoCommit) return cli::Fail(pDbc, cli::ERR_DESC_TYPE);
    // The flag lives in the connection's record, so it cannot be set before connecting and does
    // not outlast ORAResetDbcId.
    auto* pOraDbc = static_cast<DbcInfo*>(pDbc->dbcinfo);
    if (pOraDbc == nullptr) return cli::Fail(pDbc, cli::ERR_NOT_CONNECTED);
    SQLRETURN rc = SetFlag<uint32_t>(pDbc, &pOraDbc->fOpt, ORA_OPT_AUTOCOMMIT, pvParam);
    CLI_TRACE_L(kMod, "pOraDbc->fOpt", pOraDbc->fOpt);
    return rc;
}

SQLRETURN ORAGetConnectOption(CLIDbc* pDbc, SQLSMALLINT fOption, SQLPOINTER pvParam)
{
    CLI_ENTRY(kMod, "ORAGetConnectOption");
    CLI_TRACE_P(kMod, "pDbc", pDbc);
    CLI_TRACE_L(kMod, "fOption", fOption);
    if (pDbc == nullptr) return SQL_INVALID_HANDLE;
    // What pvParam must point at depends on the option: an int16_t for autocommit, a char* for the
    // name, an orart_context* for the context. The caller has to supply room for that type, since
    // no size is passed.
    if (fOption != kOptAutoCommit && fOption != kOptConnName && fOption != kOptContext)
        return cli::Fail(pDbc, cli::ERR_DESC_TYPE);
    if (pvParam == nullptr) return cli::Fail(pDbc, cli::ERR_NULL_POINTER);
    auto* pOraDbc = static_cast<DbcInfo*>(pDbc->dbcinfo);
    if (pOraDbc == nullptr) return cli::Fail(pDbc, cli::ERR_NOT_CONNECTED);
    switch (fOption) {
    case kOptAutoCommit:
        *static_cast<int16_t*>(pvParam) = (pOraDbc->fOpt & ORA_OPT_AUTOCOMMIT) != 0 ? 1 : 0;
        break;
    case kOptConnName:
        // The caller receives the address of the record's own dbname, not a copy, so it must not
        // be used once the record is released. An empty name is reported as a null pointer.
        CLI_TRACE_S(kMod, "pOraDbc->dbname", pOraDbc->dbname);
        *static_cast<char**>(pvParam) = pOraDbc->dbname[0] != '\0' ? pOraDbc->dbname : nullptr;
        break;
    default:  // the run-time context: a whole pointer, never cut to 32 bits
        CLI_TRACE_P(kMod, "(long)pOraDbc->context", pOraDbc->context);
        *static_cast<orart_context**>(pvParam) = pOraDbc->context;
        break;
    }
    return SQL_SUCCESS;
}

// ---- statement options and attributes ----------------------------------------------------

SQLRETURN ORASetStmtOption(CLIStmt* pHead, SQLSMALLINT fOption, SQLPOINTER pvParam)
{
    CLI_ENTRY(kMod, "ORASetStmtOption");
    CLI_TRACE_P(kMod, "pStmt", pHead);
    CLI_TRACE_L(kMod, "fOption", fOption);
    // The order of the two tests matters: StmtRec is reached only with a non-null head. Past this
    // line the driver record can be used without further tests.
    if (pHead == nullptr || ORAStmtOf(StmtRec(pHead)) == nullptr) return SQL_INVALID_HANDLE;
    if (fOption != kOptAutoCommit) return cli::Fail(pHead, cli::ERR_DESC_TYPE);
    ORAStmt* pOStmt = ORAStmtOf(StmtRec(pHead));
    return SetFlag<int32_t>(pHead, &pOStmt->fOpt, ORA_STMT_OPT_PRIVILEGE, pvParam);
}

SQLRETURN ORAGetStmtOption(CLIStmt* pHead, SQLSMALLINT fOption, SQLPOINTER pvParam)
{
    CLI_ENTRY(kMod, "ORAGetStmtOption");
    CLI_TRACE_P(kMod, "pStmt", pHead);
    CLI_TRACE_L(kMod, "fOption", fOption);
    if (pHead == nullptr || ORAStmtOf(StmtRec(pHead)) == nullptr) return SQL_INVALID_HANDLE;
    if (fOption != kOptAutoCommit) return cli::Fail(pHead, cli::ERR_DESC_TYPE);
    if (pvParam == nullptr) return cli::Fail(pHead, cli::ERR_NULL_POINTER);
    const ORAStmt* pOStmt = ORAStmtOf(StmtRec(pHead));
    *static_cast<int16_t*>(pvParam) = (pOStmt->fOpt & ORA_STMT_OPT_PRIVILEGE) != 0 ? 1 : 0;
    return SQL_SUCCESS;
}

SQLRETURN ORASetStmtAttr(CLIStmt* pHead, SQLINTEGER fAttr, SQLPOINTER pvValue, SQLINTEGER cbValue)
{
    CLI_ENTRY(kMod, "ORASetStmtAttr");
    CLI_TRACE_P(kMod, "pStmt", pHead);
    CLI_TRACE_L(kMod, "fAttr", fAttr);
    CLI_TRACE_L(kMod, "cbValue", cbValue);
    if (pHead == nullptr || ORAStmtOf(StmtRec(pHead)) == nullptr) return SQL_INVALID_HANDLE;
    ORAStmt* pOStmt = ORAStmtOf(StmtRec(pHead));
    switch (fAttr) {
    case kAttrParamsProcessed:
    case kAttrRowsFetched:
        // The address is stored without being read or written here, and null is accepted too. The
        // caller's counter must stay valid for as long as the statement holds its address.
        if (cbValue != kIsPointer) return cli::Fail(pHead, cli::ERR_BUFFER_LENGTH);
        (fAttr == kAttrParamsProcessed ? pOStmt->pParamsProcessed : pOStmt->pRowsFetched) =
            static_cast<SQLUINTEGER*>(pvValue);
        return SQL_SUCCESS;
    case kAttrParamSetSize:
    case kAttrRowArraySize: {
        // The count travels in pvValue itself, so a length naming a pointer contradicts the
        // attribute; other lengths are not examined.
        if (cbValue == kIsPointer) return cli::Fail(pHead, cli::ERR_BUFFER_LENGTH);
        // A negative count of rows or parameter sets can only mislead execute and fetch.
        const int32_t v = IntValue(pvValue);
        if (v < 0) return cli::Fail(pHead, cli::ERR_ARGUMENT_VALUE);
        // Setting the row-array size to 0 is let through even with rows waiting, since it asks for
        // no row-set fetch. The refusal comes before the store, so the waiting rows can still be
        // fetched singly.
        if (fAttr == kAttrRowArraySize && v > 0 && RowsWaitInBuffer(StmtRec(pHead)))
            return cli::Fail(pHead, cli::ERR_CALL_ORDER);
        (fAttr == kAttrParamSetSize ? pOStmt->cParamSet : pOStmt->iRowNum) = v;
        // Reached only after a count was really stored; a refused call leaves the kept row steps
        // as they were.
        ORADropRowSteps(pOStmt);
        return SQL_SUCCESS;
    }
    default:
        return cli::Fail(pHead, cli::ERR_DESC_TYPE);
    }
}

SQLRETURN ORAGetStmtAttr(CLIStmt* pHead, SQLINTEGER fAttr, SQLPOINTER pvValue, SQLINTEGER cbValueMax,
                         SQLINTEGER* pcbValue)
{
    CLI_ENTRY(kMod, "ORAGetStmtAttr");
    CLI_TRACE_P(kMod, "pStmt", pHead);
    CLI_TRACE_L(kMod, "fAttr", fAttr);
    CLI_TRACE_L(kMod, "cbValueMax", cbValueMax);
    if (pHead == nullptr || ORAStmtOf(StmtRec(pHead)) == nullptr) return SQL_INVALID_HANDLE;
    const ORAStmt* pOStmt = ORAStmtOf(StmtRec(pHead));
    // An unknown attribute is refused ahead of the null test, so it gives ERR_DESC_TYPE whatever
    // pvValue is.
    if (fAttr != kAttrParamsProcessed && fAttr != kAttrRowsFetched && fAttr != kAttrParamSetSize &&
        fAttr != kAttrRowArraySize)
        return cli::Fail(pHead, cli::ERR_DESC_TYPE);
    if (pvValue == nullptr) return cli::Fail(pHead, cli::ERR_NULL_POINTER);

    SQLINTEGER cb;
    if (fAttr == kAttrParamsProcessed || fAttr == kAttrRowsFetched) {
        if (cbValueMax != kIsPointer) return cli::Fail(pHead, cli::ERR_BUFFER_LENGTH);
        // Pointers are written whole: a 4-byte cut would lose the upper half.
        *static_cast<SQLUINTEGER**>(pvValue) =
            fAttr == kAttrParamsProcessed ? pOStmt->pParamsProcessed : pOStmt->pRowsFetched;
        cb = static_cast<SQLINTEGER>(sizeof(SQLUINTEGER*));
    } else {
        const int32_t v = fAttr == kAttrParamSetSize ? pOStmt->cParamSet : pOStmt->iRowNum;
        // cbValueMax is a kind code here, not a byte count: -8 or -7 stores 2 bytes, -6 or -5
        // stores 4, and a literal 4 is refused with pvValue untouched.
        if (cbValueMax == kIsSmallInt || cbValueMax == kIsUSmallInt) {
            *static_cast<int16_t*>(pvValue) = static_cast<int16_t>(v);
            cb = 2;
        } else if (cbValueMax == kIsInteger || cbValueMax == kIsUInteger) {
            *static_cast<int32_t*>(pvValue) = v;
            cb = 4;
        } else {
            return cli::Fail(pHead, cli::ERR_BUFFER_LENGTH);
        }
    }
    // The length is optional and is written only on success; after a failure the caller's variable
    // keeps its old value.
    if (pcbValue != nullptr) *pcbValue = cb;
    return SQL_SUCCESS;
}

// ---- cursor names -------------------------------------------------------------------------

SQLRETURN ORASetCursorName(CLIStmt* pHead, SQLCHAR* vcCursor, SQLSMALLINT cbCursor)
{
    CLI_ENTRY(kMod, "ORASetCursorName");
    CLI_TRACE_P(kMod, "pStmt", pHead);
    CLI_TRACE_L(kMod, "cbCursor", cbCursor);
    // Unlike the option and attribute calls, this one does not need a driver record, because the
    // name is kept in the head.
    if (pHead == nullptr) return SQL_INVALID_HANDLE;
    if (vcCursor == nullptr) return cli::Fail(pHead, cli::ERR_NULL_POINTER);
    if (cbCursor < 0 && cbCursor != SQL_NTS) return cli::Fail(pHead, cli::ERR_BUFFER_LENGTH);
    const char* name = reinterpret_cast<const char*>(vcCursor);
    // At most 31 characters, never past a terminator within the given length.
    const size_t cbMax = cbCursor == SQL_NTS ? kCurNameMax
                                             : std::min(static_cast<size_t>(cbCursor), kCurNameMax);
    // Gives the length really used: "C1" passed with length 10 counts as 2, and a 40-character
    // name is cut to its first 31 without an error.
    const size_t cb = strnlen(name, cbMax);

    // An empty name names no cursor, so it cannot clash with another statement's.
    const CLIDbc* pDbc = pHead->parent;
    // The comparison uses the name after the cut, so two long names that agree in their first 31
    // characters clash. It respects case, and lengths must match too, so "C1" and "C10" can stand
    // side by side.
    if (cb > 0 && pDbc != nullptr && pDbc->pStmtLst != nullptr) {
        for (int16_t i = 0; i < pDbc->cStmt; ++i) {
            const CLIStmt* pOther = pDbc->pStmtLst[i];
            // Skipping the statement itself lets it set the name it already has; empty slots of
            // the list are passed over.
            if (pOther == nullptr || pOther == pHead) continue;
            if (strnlen(pOther->vcCurName, sizeof pOther->vcCurName) == cb &&
                std::memcmp(pOther->vcCurName, name, cb) == 0) {
                CLI_TRACE_S(kMod, "pOther->vcCurName", pOther->vcCurName);
                return cli::Fail(pHead, cli::ERR_NAME_IN_USE);
            }
        }
    }
    if (ORAStmt* pOStmt = ORAStmtOf(StmtRec(pHead)); pOStmt != nullptr) pOStmt->fCurNameIn = 0;  // written over
    // cb is at most kCurNameMax, so the terminator falls at the latest on the array's last byte.
    // An empty name stores just the terminator and so clears an earlier name.
    std::memcpy(pHead->vcCurName, name, cb);
    pHead->vcCurName[cb] = '\0';
    CLI_TRACE_S(kMod, "pStmt->vcCurName", pHead->vcCurName);
    return SQL_SUCCESS;
}

SQLRETURN ORAGetCursorName(CLIStmt* pHead, SQLCHAR* vcCursor, SQLSMALLINT cbCursorMax, SQLSMALLINT* pcbCursor)
{
    CLI_ENTRY(kMod, "ORAGetCursorName");
    CLI_TRACE_P(kMod, "pStmt", pHead);
    CLI_TRACE_L(kMod, "cbCursorMax", cbCursorMax);
    if (pHead == nullptr) return SQL_INVALID_HANDLE;
    if (vcCursor == nullptr) return cli::Fail(pHead, cli::ERR_NULL_POINTER);
    // SQL_NTS is refused here as well, because this is the room in the caller's buffer and not the
    // length of a text.
    if (cbCursorMax <= 0) return cli::Fail(pHead, cli::ERR_BUFFER_LENGTH);
    const size_t cb = strnlen(pHead->vcCurName, sizeof pHead->vcCurName);
    CLI_TRACE_S(kMod, "pStmt->vcCurName", pHead->vcCurName);
    // The name's full length goes along with the room available, so CLIPutText has both at hand; a
    // statement without a name passes length 0.
    return CLIPutText(pHead, pHead->vcCurName, cb, vcCursor, cbCursorMax, pcbCursor, cli::ERR_TRUNCATED);
}

}  // extern "C"
