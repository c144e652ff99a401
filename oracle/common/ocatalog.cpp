// What the column and table catalogues share: checked SQL texts, name lists made from
// the caller's patterns, the owner exclusion list, result-column descriptions and the
// temporary elements through which computed values are delivered.
#include "ocatalog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "clilog.h"
#include "clidiag.h"
#include "ogetdata.h"
#include "orasqlda.h"
#include "oraengine.h"
#include "orart.h"
#include "pf.h"

// Turns a caller's catalogue patterns into SQL text and delivers result values that are computed
// rather than fetched directly. ORACatMakeLists makes quoted name lists, which ORAAppendCond can
// place as conditions in an ORASqlText, a bounded text that marks itself incomplete instead of
// overrunning. ORACatOpen then sizes, describes and executes. For a row, ORACatSetAppRow calls a
// deliver function per bound column and folds the outcomes through ORACatDeliveryResult. Such a
// function can wrap its value with ORASetTempRowData and ORAInitAppItem, then convert it with
// ORAConvertTempRow, which borrows the statement's row position and puts it back.
static const char kMod[] = "ocatalog";


namespace {


// Separators in a row make no empty names, because the list maker writes out only a name that has
// begun.
bool IsSeparator(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f' || c == ',';
}

// Bytes of the character at p, within the text. The platform's stepping never takes a
// byte below 0x40 as part of a character, so an apostrophe, a comma or a blank is always
// seen as itself whatever the code set says of the byte before it.
size_t CharBytes(const char* p, const char* pEnd, pf::CodeSet cs)
{
    if (static_cast<uint8_t>(*p) < 0x80) return 1;
    size_t n = static_cast<size_t>(pf::CharNext(p, cs) - p);
    // A step of 0 would keep the callers' loops on the same byte for ever.
    if (n == 0) n = 1;
    // A lead byte at the very end of the text is cut to the bytes that are left.
    return std::min(n, static_cast<size_t>(pEnd - p));
}

// One name as an apostrophe-quoted literal, every apostrophe in it doubled.
void AppendLiteral(std::string* pOut, const std::string& name)
{
    // The comma test works for empty names too: each literal leaves at least its two apostrophes.
    // O'NEIL is written as 'O''NEIL'.
    if (!pOut->empty()) *pOut += ',';
    *pOut += '\'';
    for (char c : name) {
        if (c == '\'') *pOut += '\'';
        *pOut += c;
    }
    *pOut += '\'';
}

// A DWORD of the key in one hive; a missing value reads as 0.
uint32_t RegValue(pf::Hive hive, const std::string& key, const char* vcValue)
{
    uint32_t dw = 0;
    return pf::RegQueryDword(hive, key.c_str(), vcValue, &dw) ? dw : 0;
}

// The DBMS kind of the statement's connection slot; "ORACLE" when there is none.
const char* KindOf(const CLIDbc* pDbc)
{
    // dbmsid indexes pDbInfo below, so its range is tested first.
    if (pDbc == nullptr || pDbc->parent == nullptr || pDbc->dbmsid < 0 || pDbc->dbmsid >= CLI_MAX_DBMS)
        return "ORACLE";
    const char* v = pDbc->parent->pDbInfo[pDbc->dbmsid].vcDbName;
    // A result equal to the array size means no terminator was found; such a name can't be handed
    // out as a C string, so the default is used.
    const size_t cb = strnlen(v, sizeof pDbc->parent->pDbInfo[0].vcDbName);
    return cb > 0 && cb < sizeof pDbc->parent->pDbInfo[0].vcDbName ? v : "ORACLE";
}

// A pattern the caller gave: not null, a length other than 0, not an empty terminated text.
bool Given(const SQLCHAR* vc, SQLSMALLINT cb)
{
    // A pattern of separators alone passes this test and gives an empty list, for which
    // ORAAppendCond adds no condition.
    return vc != nullptr && cb != 0 && !(cb == SQL_NTS && vc[0] == '\0');
}

// A caller's pattern into a list; 0, or -1 with the row raised.
int PatternList(CLIStmtRec* pStmt, const char* vcWhat, const char* vc, int32_t cb, char* vcOut)
{
    // vcOut must hold ORA_CAT_LIST_MAX characters and the terminator.
    const int rc = ORAMakeNameList(vc, cb, vcOut, ORA_CAT_LIST_MAX + 1);
    if (rc == 0) {
        CLI_TRACE_S(kMod, vcWhat, vcOut);
        return 0;
    }
    CLI_TRACE_S(kMod, vcWhat, rc == ORA_CAT_UNMATCHED ? "apostrophe unmatched" : "list too long");
    return cli::Fail(pStmt, rc == ORA_CAT_UNMATCHED ? cli::ERR_ARGUMENT_VALUE : cli::ERR_BUFFER_LENGTH);
}

}  // namespace

extern "C" {

// Must run before the first append, which relies on cbText, and clears an overflow left by an
// earlier use.
void ORASqlInit(ORASqlText* pText)
{
    pText->cbText = 0;
    pText->fOver = 0;
    pText->vcText[0] = '\0';
}

// Adds a piece whole or not at all. Once one piece has not fitted, fOver stays set and later
// pieces are refused too, so the text never continues after a gap. A null piece adds nothing and
// is no overflow.
void ORASqlAppend(ORASqlText* pText, const char* vcAdd)
{
    if (pText->fOver != 0 || vcAdd == nullptr) return;
    const size_t cb = std::strlen(vcAdd);
    // cbText never passes ORA_CAT_SQL_MAX, so the difference can't go negative and wrap in the
    // cast. The terminator is not counted and needs one byte beyond that maximum.
    if (cb > static_cast<size_t>(ORA_CAT_SQL_MAX - pText->cbText)) {
        pText->fOver = 1;
        return;
    }
    std::memcpy(pText->vcText + pText->cbText, vcAdd, cb);
    pText->cbText += static_cast<int32_t>(cb);
    pText->vcText[pText->cbText] = '\0';
}

// Replaces each %s with the next argument, a null one giving nothing. Any other percent sign, and
// a %s beyond cArgs, is copied as it stands. Inserted arguments are not scanned again, so a %s
// inside a name stays text. The result goes through a single append and is therefore added whole
// or not at all.
void ORASqlFormat(ORASqlText* pText, const char* vcFmt, const char* const* ppArgs, int cArgs)
{
    if (pText->fOver != 0) return;
    std::string s;
    int iArg = 0;
    for (const char* p = vcFmt; *p != '\0'; ++p) {
        if (p[0] == '%' && p[1] == 's' && iArg < cArgs) {
            s += ppArgs[iArg] != nullptr ? ppArgs[iArg] : "";
            ++iArg;
            ++p;
        } else {
            s += *p;
        }
    }
    ORASqlAppend(pText, s.c_str());
}

// Unquoted characters a to z become capitals, quoted parts keep their case, and parts that touch
// form one name: scott, 'Emp' gives 'SCOTT','Emp' and ab'cd' gives 'ABcd'. Returns 0,
// ORA_CAT_UNMATCHED or ORA_CAT_TOO_LONG; on either failure a usable vcOut holds an empty text.
int ORAMakeNameList(const char* vcPattern, int32_t cbPattern, char* vcOut, int32_t cbOut)
{
    CLI_CALLED(kMod, "ORAMakeNameList");
    if (vcOut == nullptr || cbOut <= 0) return ORA_CAT_TOO_LONG;
    vcOut[0] = '\0';
    if (vcPattern == nullptr) return 0;
    // A positive length is an upper limit, since a terminator before it ends the pattern. Zero, or
    // a negative value other than SQL_NTS, reads as empty.
    const size_t cbSrc = cbPattern == SQL_NTS ? std::strlen(vcPattern)
                         : cbPattern > 0      ? strnlen(vcPattern, static_cast<size_t>(cbPattern))
                                              : 0;
    // A terminated copy: the character stepping may look one byte ahead.
    const std::string src(vcPattern, cbSrc);
    const pf::CodeSet cs = pf::LocaleCodeSet();
    const size_t cbMax = static_cast<size_t>(std::min(cbOut - 1, ORA_CAT_LIST_MAX));

    std::string out, name;
    bool fName = false;  // a name has begun (an empty quoted part is a name too)
    // Closes the current name and tells whether the list still fits. Testing after each name stops
    // a long pattern early.
    auto Flush = [&]() {
        if (fName) AppendLiteral(&out, name);
        name.clear();
        fName = false;
        return out.size() <= cbMax;
    };
    const char* p = src.c_str();
    const char* const pEnd = p + src.size();
    while (p < pEnd) {
        if (*p == '\'') {
            // Taken unchanged up to the closing apostrophe; two apostrophes stand for one.
            fName = true;
            for (++p;; ) {
                if (p >= pEnd) return ORA_CAT_UNMATCHED;
                if (*p == '\'') {
                    // Inside quotes, 'O''NEIL' is read as O'NEIL; AppendLiteral doubles the
                    // apostrophe again on output.
                    if (p + 1 < pEnd && p[1] == '\'') {
                        name += '\'';
                        p += 2;
                        continue;
                    }
                    // fName stays set after the closing apostrophe, so characters that follow
                    // directly join the same name.
                    ++p;
                    break;
                }
                const size_t n = CharBytes(p, pEnd, cs);
                name.append(p, n);
                p += n;
            }
            continue;
        }
        if (IsSeparator(*p)) {
            if (!Flush()) return ORA_CAT_TOO_LONG;
            ++p;
            continue;
        }
        const size_t n = CharBytes(p, pEnd, cs);
        // Only a single-byte character is raised; a byte of a longer one may have the value of a
        // letter and must stay unchanged.
        if (n == 1 && *p >= 'a' && *p <= 'z')
            name += static_cast<char>(*p - 'a' + 'A');
        else
            name.append(p, n);
        fName = true;
        p += n;
    }
    if (!Flush()) return ORA_CAT_TOO_LONG;
    // The last Flush held the size to cbOut-1 at most, so the terminator fits as well.
    std::memcpy(vcOut, out.c_str(), out.size() + 1);
    return 0;
}

// The format must take the alias first and the list second. An empty list means no restriction, so
// neither the condition nor its AND is written.
void ORAAppendCond(ORASqlText* pCond, const char* vcFmt, const char* vcAlias, const char* vcList)
{
    if (vcList == nullptr || vcList[0] == '\0') return;
    if (pCond->cbText > 0) ORASqlAppend(pCond, " AND ");
    const char* args[] = {vcAlias, vcList};
    ORASqlFormat(pCond, vcFmt, args, 2);
}

// Lists the owners to be hidden. For user SCOTT with no registry key the list is 'PUBLIC',
// 'SYSTEM', 'SYS', 'CTXSYS', 'MDSYS', 'MTSSYS', 'ORDSYS'; a nonzero "USE ... TABLE" value takes
// its owner out. SYS and SYSTEM get an empty list. User names are compared exactly, so case
// matters.
void ORAOwnerFilterOf(const char* vcUser, const char* vcDbType, char* vcOut, int32_t cbOut)
{
    CLI_CALLED(kMod, "ORAGetOwnerFilter");
    if (vcOut == nullptr || cbOut <= 0) return;
    vcOut[0] = '\0';
    const std::string user = vcUser != nullptr ? vcUser : "";
    if (user == "SYS" || user == "SYSTEM") return;
    // The two parts are joined with nothing between them, so vcRegKey must bring its own trailing
    // separator.
    const std::string key = std::string(ORAGetProfile()->vcRegKey) +
                            (vcDbType != nullptr && vcDbType[0] != '\0' ? vcDbType : "ORACLE");
    // The key of HKEY_CURRENT_USER, when there is one, is the whole answer: values only
    // HKEY_LOCAL_MACHINE holds do not count then. Without any key nothing is shown.
    const bool fUserKey = pf::RegKeyExists(pf::Hive::CurrentUser, key.c_str());
    const bool fKey = fUserKey || pf::RegKeyExists(pf::Hive::LocalMachine, key.c_str());
    const pf::Hive hive = fUserKey ? pf::Hive::CurrentUser : pf::Hive::LocalMachine;
    auto Shown = [&](const char* vcValue) { return fKey && RegValue(hive, key, vcValue) != 0; };
    std::string list = "'PUBLIC'";
    if (!Shown("USE SYSTEM TABLE")) list += ", 'SYSTEM'";
    if (!Shown("USE SYS TABLE")) list += ", 'SYS'";
    static const char* const kOwners[] = {"CTXSYS", "MDSYS", "MTSSYS", "ORDSYS"};
    for (const char* vcOwner : kOwners) {
        // A user's own objects are not hidden from that user, whatever the registry says.
        if (user == vcOwner) continue;
        const std::string value = std::string("USE ") + vcOwner + " TABLE";
        if (!Shown(value.c_str())) list += std::string(", '") + vcOwner + "'";
    }
    CLI_TRACE_S(kMod, "vcOwnerFilter", list.c_str());
    // A list that does not fit is left out whole, as a cut literal would break the SQL; vcOut then
    // stays empty.
    if (list.size() < static_cast<size_t>(cbOut)) std::memcpy(vcOut, list.c_str(), list.size() + 1);
}

void ORAGetOwnerFilter(CLIStmtRec* pStmt, char* vcOut, int32_t cbOut)
{
    const CLIDbc* pDbc = pStmt != nullptr ? pStmt->parent : nullptr;
    std::string user;
    // The length is bounded by the field, so a name that fills usrname without a terminator is
    // still read correctly.
    if (pDbc != nullptr) user.assign(pDbc->usrname, strnlen(pDbc->usrname, sizeof pDbc->usrname));
    ORAOwnerFilterOf(user.c_str(), KindOf(pDbc), vcOut, cbOut);
}

// fOwnerIn tells how to read vcOwner: 1 means the owners to include, 0 the owners to exclude. Of
// the catalogue argument only the length is checked. Returns 0, or -1 with the row raised, in
// which case the lists may be partly filled.
int ORACatMakeLists(CLIStmtRec* pStmt, SQLSMALLINT cbCatalog, const SQLCHAR* vcSchema, SQLSMALLINT cbSchema,
                    const SQLCHAR* vcTable, SQLSMALLINT cbTable, const SQLCHAR* vcThird, SQLSMALLINT cbThird,
                    const char* vcThirdDefault, ORACatLists* pLists)
{
    for (const SQLSMALLINT cb : {cbCatalog, cbSchema, cbTable, cbThird}) {
        if (cb < 0 && cb != SQL_NTS) return cli::Fail(pStmt, cli::ERR_BUFFER_LENGTH);
    }
    // Clearing comes first so that a pattern not given leaves an empty list.
    std::memset(pLists, 0, sizeof *pLists);
    auto Text = [](const SQLCHAR* vc) { return reinterpret_cast<const char*>(vc); };
    if (Given(vcSchema, cbSchema)) {
        pLists->fOwnerIn = 1;
        if (PatternList(pStmt, "vcOwnerList", Text(vcSchema), cbSchema, pLists->vcOwner) != 0) return -1;
    } else {
        ORAGetOwnerFilter(pStmt, pLists->vcOwner, sizeof pLists->vcOwner);
    }
    if (Given(vcTable, cbTable) &&
        PatternList(pStmt, "vcTableList", Text(vcTable), cbTable, pLists->vcTable) != 0)
        return -1;
    if (Given(vcThird, cbThird)) {
        if (PatternList(pStmt, "vcThirdList", Text(vcThird), cbThird, pLists->vcThird) != 0) return -1;
    } else if (vcThirdDefault != nullptr) {
        // The default passes through the same parser, so its unquoted letters are raised and its
        // quotes must match.
        if (PatternList(pStmt, "vcThirdList", vcThirdDefault, SQL_NTS, pLists->vcThird) != 0) return -1;
    }
    return 0;
}

// Describes one result column and owns a copy of its name. The name buffer is reused when large
// enough; otherwise the new one is obtained before the old is freed, so a failure returns -1 with
// the element unchanged.
int ORASetDescItem(CLIDescItem* pItem, int16_t fType, int32_t cbLen, int32_t cbOctedLen, int16_t cbPrec,
                   int16_t cbScale, int16_t fDateType, int16_t fNullAble, const char* vcName)
{
    const size_t cbName = vcName != nullptr ? std::strlen(vcName) : 0;
    if (pItem->vcColName == nullptr || pItem->cbColName <= 0 || cbName >= static_cast<size_t>(pItem->cbColName)) {
        // cbColName is 16 bits and counts the terminator, so the longest name is 32766 characters.
        if (cbName >= INT16_MAX) return -1;
        auto* p = static_cast<char*>(CLIGetMemory(cbName + 1));
        if (p == nullptr) return -1;
        CLIFreeMemory(pItem->vcColName);
        pItem->vcColName = p;
        pItem->cbColName = static_cast<int16_t>(cbName + 1);
    }
    if (cbName > 0) std::memcpy(pItem->vcColName, vcName, cbName);
    pItem->vcColName[cbName] = '\0';
    pItem->fType = fType;
    pItem->cbLen = cbLen;
    pItem->cbOctedLen = cbOctedLen;
    pItem->cbPrec = cbPrec;
    pItem->cbScale = cbScale;
    pItem->fDateType = fDateType;
    pItem->fNullAble = fNullAble;
    pItem->rgbValue = nullptr;
    pItem->pcbValue = nullptr;
    pItem->pIndicator = nullptr;
    pItem->cbIndWidth = 0;
    pItem->cbLenWidth = 0;
    return 0;
}

// Zeroes the whole element, name pointer included, without freeing anything, so it suits a
// temporary element and not one that owns a name.
void ORAInitAppItem(CLIDescItem* pItem, int16_t fType, void* rgbValue, int32_t cbRoom, SQLINTEGER* pcbValue)
{
    std::memset(pItem, 0, sizeof *pItem);
    ORASetAppTarget(pItem, fType, rgbValue, cbRoom, pcbValue);
}

// The row only borrows vcText and pInd; both must outlive its use.
void ORASetTempRowData(ORowData* pRow, int16_t fBuffType, int16_t fOraType, char* vcText, int32_t cbLen,
                       int32_t fChkFrac, int16_t* pInd)
{
    std::memset(pRow, 0, sizeof *pRow);
    pRow->pData = vcText;
    pRow->cbLen = cbLen;
    pRow->fChkFrac = fChkFrac;
    pRow->fBuffType = fBuffType;
    pRow->fOraType = fOraType;
    pRow->pInd = pInd;
    pRow->fFree = 0;
}

// A temporary row holds one value, so the selected position is 0 during the conversion and is
// restored afterwards for the statement's real rows. Without an ORAStmt nothing is converted and 0
// is returned.
int ORAConvertTempRow(CLIStmtRec* pStmt, ORowData* pRow, CLIDescItem* pApp)
{
    if (pStmt == nullptr || ORAStmtOf(pStmt) == nullptr) return 0;
    ORowBuf& v = ORAStmtOf(pStmt)->vRow;
    const int16_t iSelPos = v.iSelPos;
    v.iSelPos = 0;
    const int rc = ORAConvertData(pStmt, pRow, pApp);
    v.iSelPos = iSelPos;
    return rc;
}

// Copies element iRow as terminated text; false means null or no data. With cbLen 32 and iRow 2, a
// VARCHAR element starts at byte 64, its length word takes two bytes and its text, at most 30
// bytes, starts at 66. A buffer type not handled here gives true with an empty text. Text too long
// for vcOut is cut without notice, and *pcbText is the copied length.
bool ORARowText(const ORowData* pRow, int32_t iRow, char* vcOut, int32_t cbOut, int32_t* pcbText)
{
    if (pcbText != nullptr) *pcbText = 0;
    if (vcOut == nullptr || cbOut <= 0) return false;
    vcOut[0] = '\0';
    if (pRow == nullptr || pRow->pData == nullptr || pRow->fFree == ORA_ROW_FREE || iRow < 0 || pRow->cbLen <= 0)
        return false;
    if (pRow->pInd != nullptr && pRow->pInd[iRow] == -1) return false;
    const char* p = static_cast<const char*>(pRow->pData) + static_cast<ptrdiff_t>(iRow) * pRow->cbLen;
    int32_t cb = 0;
    switch (pRow->fBuffType) {
    case ORART_VARCHAR:
    case ORART_VARRAW: {
        if (pRow->cbLen < 2) break;
        uint16_t cbWord = 0;
        // Copied bytewise because an element of odd length can put the word at an odd address.
        std::memcpy(&cbWord, p, sizeof cbWord);
        // Never past the element, whatever the length word says.
        cb = std::min<int32_t>(cbWord, pRow->cbLen - 2);
        p += 2;
        break;
    }
    case ORART_VARCHAR2:
    case ORART_CHAR:
    case ORART_RAW:
        // A value that fills its element has no terminator, so the search stops at cbLen.
        cb = static_cast<int32_t>(strnlen(p, static_cast<size_t>(pRow->cbLen)));
        break;
    default:
        break;
    }
    cb = std::min(cb, cbOut - 1);
    std::memcpy(vcOut, p, static_cast<size_t>(cb));
    vcOut[cb] = '\0';
    if (pcbText != nullptr) *pcbText = cb;
    return true;
}

// Folds one column's outcome into the row's: 0 changes nothing, a failure wins, and a truncation
// gives 1 unless an earlier column failed. Character columns returning 0, 1, 0 therefore give 1
// for the row.
int ORACatDeliveryResult(CLIStmtRec* pStmt, int rcSoFar, int rcConvert, int iCol)
{
    if (rcConvert == 0) return rcSoFar;
    const CLIDescItem* pApp = pStmt->appRow.pDescItem != nullptr && iCol >= 1 && iCol <= pStmt->appRow.cDescMax
                                  ? &pStmt->appRow.pDescItem[iCol - 1]
                                  : nullptr;
    const int16_t fType = pApp != nullptr ? pApp->fType : 0;
    const bool fNumber = fType == SQL_C_LONG || fType == SQL_C_SHORT || fType == SQL_C_FLOAT || fType == SQL_C_DOUBLE;
    char vcCol[8];
    std::snprintf(vcCol, sizeof vcCol, "%d", iCol);
    // A shortened text is still usable, but a shortened number would be wrong, so any nonzero
    // outcome for a numeric target is an overflow.
    if (rcConvert < 0 || fNumber) return cli::Fail(pStmt, cli::ERR_OVERFLOW, vcCol);
    CLISetErrorMsg(pStmt, cli::ERR_TRUNCATED, vcCol);
    return rcSoFar < 0 ? rcSoFar : 1;
}

// Both descriptor sets are sized before pfnDescribe fills them. kind changes only after a
// successful describe; it is what ORANumResultCols and ORADescribeCol test for a result set. Any
// execute outcome other than SQL_ERROR is reported as SQL_SUCCESS.
SQLRETURN ORACatOpen(CLIStmtRec* pStmt, int16_t cResult, int (*pfnDescribe)(CLIStmtRec*), int32_t kind)
{
    if (ORASetDescSiz(cResult, &pStmt->appRow, pStmt) != 0 || ORASetDescSiz(cResult, &pStmt->impRow, pStmt) != 0)
        return SQL_ERROR;
    if (pfnDescribe(pStmt) != 0) return SQL_ERROR;
    pStmt->kind = kind;
    return ORAEngineCalls()->pfnExecute(pStmt) == SQL_ERROR ? SQL_ERROR : SQL_SUCCESS;
}

// Needs a statement with its ORAStmt. Returns 0, 1 when something was truncated, or a negative
// value when a column failed.
int ORACatSetAppRow(CLIStmtRec* pStmt, int16_t cResult, ORACatDeliverFunc pfnDeliver)
{
    ORowBuf& v = ORAStmtOf(pStmt)->vRow;
    // Each new row is delivered from the start of its data, not from where a previous read
    // stopped.
    for (int16_t i = 0; v.pORowData != nullptr && i < v.cDa && i < v.cDaMax; ++i) v.pORowData[i].iDataPos = 0;
    const CLIDesc& app = pStmt->appRow;
    if (app.pDescItem == nullptr) return 0;
    int16_t cCol = app.cDesc < app.cDescMax ? app.cDesc : app.cDescMax;
    // The application may have bound more columns than this result has; pfnDeliver is not asked
    // for those.
    if (cCol > cResult) cCol = cResult;
    int rc = 0;
    for (int16_t i = 0; i < cCol; ++i) {
        CLIDescItem* pApp = &app.pDescItem[i];
        if (pApp->rgbValue == nullptr) continue;  // only bound columns receive values
        // A failed column does not end the loop, so the columns after it still get their values.
        // pfnDeliver counts columns from 0, messages from 1.
        rc = ORACatDeliveryResult(pStmt, rc, pfnDeliver(pStmt, i, pApp), i + 1);
    }
    return rc;
}

}  // extern "C"
