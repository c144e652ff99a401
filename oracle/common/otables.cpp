// Table catalogue: the privilege form over ALL_CATALOG and TABLE_PRIVILEGES (REMARKS
// tells in seven letters what PUBLIC or the connected user may do), or the plain form
// over ALL_OBJECTS; five result columns per row.
#include <cstring>
#include <string>

#include "clilog.h"
#include "clidiag.h"
#include "ocatalog.h"
#include "ogetdata.h"
#include "oraengine.h"
#include "orart.h"
#include "orasqlda.h"

// Turns the schema, table and type arguments into condition lists, formats them into a dictionary
// query, prepares that on the caller's statement and opens it as a catalogue result. A privilege
// query whose prepare fails is tried once more in a simpler text. At fetch time both delivery
// entries go through one column switch, so a row looks the same whether it is set as a whole or
// read column by column. Selected and result columns are numbered differently: the first three
// selected values become results 1 to 3, result 0 is null, and result 4 is worked out from the
// privilege columns.
static const char kMod[] = "otables";

namespace {

// A is the alias of the privilege source, pasted in as a string literal. The DECODEs matter for
// the user's own tables, which may have no grant row: each privilege becomes 'Y' and the grantee
// 'PUBLIC', which lets the row pass the grantee test in ORAGetTablePriv. The order of the columns
// must stay in step with the SEL_ constants.
#define ORA_PRIV_COLUMNS(A)                                     \
    "SELECT\n"                                                  \
    "  O.OWNER,\n"                                              \
    "  O.TABLE_NAME,\n"                                         \
    "  O.TABLE_TYPE,\n"                                         \
    "  DECODE(O.OWNER,\n"                                       \
    "         USER, 'Y',\n"                                     \
    "         " A ".SELECT_PRIV)\t\t\tAS SELECT_PRIV,\n"        \
    "  DECODE(O.OWNER,\n"                                       \
    "         USER, 'Y',\n"                                     \
    "         " A ".DELETE_PRIV)\t\t\tAS DELETE_PRIV,\n"        \
    "  DECODE(O.OWNER,\n"                                       \
    "         USER, 'Y',\n"                                     \
    "         " A ".INSERT_PRIV)\t\t\tAS INSERT_PRIV,\n"        \
    "  DECODE(O.OWNER,\n"                                       \
    "         USER, 'Y',\n"                                     \
    "         " A ".UPDATE_PRIV)\t\t\tAS UPDATE_PRIV,\n"        \
    "  DECODE(O.OWNER,\n"                                       \
    "         USER, 'Y',\n"                                     \
    "         " A ".REFERENCES_PRIV)\t\tAS REFERENCES_PRIV,\n"  \
    "  DECODE(O.OWNER,\n"                                       \
    "         USER, 'Y',\n"                                     \
    "         " A ".ALTER_PRIV)\t\t\tAS ALTER_PRIV,\n"          \
    "  DECODE(O.OWNER,\n"                                       \
    "         USER, 'Y',\n"                                     \
    "         " A ".INDEX_PRIV)\t\t\tAS INDEX_PRIV,\n"          \
    "  DECODE(O.OWNER,\n"                                       \
    "         USER, 'PUBLIC',\n"                                \
    "         " A ".GRANTEE)\t\t\t\tAS GRANTEE \n"              \
    "FROM \n"

// The privilege statement in its three texts: the inner query takes " WHERE \n" and
// the owner and table conditions, the outer WHERE those and the type condition.
const char kPriv1[] = ORA_PRIV_COLUMNS("V1") "  ALL_CATALOG O,\n  (\n";
// TABLE_PRIVILEGES gets the alias O here as well, so the same owner and table conditions fit both
// this query and the outer one. The first %s is the WHERE, or empty when there are no conditions.
const char kPriv2[] =
    "  SELECT\n"
    "    O.OWNER,\n"
    "    O.TABLE_NAME,\n"
    "    O.SELECT_PRIV,\n"
    "    O.DELETE_PRIV,\n"
    "    O.INSERT_PRIV,\n"
    "    O.UPDATE_PRIV,\n"
    "    O.REFERENCES_PRIV,\n"
    "    O.ALTER_PRIV,\n"
    "    O.INDEX_PRIV,\n"
    "  GRANTEE \n"
    "  FROM \n"
    "    TABLE_PRIVILEGES O \n"
    "  %s %s";
// The outer join keeps tables nobody has granted anything on; their V1 columns are null. A table
// with several grant rows comes back once for each of them. WHERE can stand fixed because the join
// conditions always follow it.
const char kPriv3[] =
    "  ) V1 \n"
    "WHERE \n"
    "  %s \n"
    "  O.TABLE_NAME = V1.TABLE_NAME(+)\n"
    "  AND O.OWNER = V1.OWNER(+) \n"
    "ORDER BY OWNER, TABLE_TYPE, TABLE_NAME";

// For a dictionary that refuses the inner query: a plain outer join, no order.
const char kPrivFallback[] = ORA_PRIV_COLUMNS("TA")
    "  ALL_CATALOG O,\n"
    "  TABLE_PRIVILEGES TA \n"
    "WHERE \n"
    "  %s  O.TABLE_NAME = TA.TABLE_NAME(+)\n"
    "  AND\n"
    "  O.OWNER = TA.OWNER(+)";

#undef ORA_PRIV_COLUMNS

// Owner, name and type take the same first three positions as in the privilege form, so
// DeliverColumn needs no case for the form.
const char kPlain[] =
    "SELECT \n"
    "  O.OWNER, O.OBJECT_NAME, O.OBJECT_TYPE \n"
    "FROM \n"
    "  ALL_OBJECTS O  %s %s";

const char kWhere[] = " WHERE \n";
// ALL_OBJECTS also holds indexes, packages and other kinds of object; this list goes to
// ORACatMakeLists for the plain form only.
const char kPlainTypes[] = "'SYNONYM', 'TABLE', 'VIEW'";

// Selected columns of the privilege statements.
enum : int16_t {
    // Zero-based positions in the row buffer; 0 to 2 are owner, name and type, which makes
    // SEL_GRANTEE 10.
    SEL_SELECT = 3, SEL_DELETE, SEL_INSERT, SEL_UPDATE, SEL_REFERENCES, SEL_ALTER, SEL_INDEX, SEL_GRANTEE
};
// SEL_GRANTEE + 1; a row with fewer columns cannot come from a privilege statement.
constexpr int16_t kPrivSelected = 11;
constexpr size_t kGranteeRoom = 512;

// REMARKS letters in the order of the text, and the column each is read from.
struct PrivLetter {
    char cLetter;
    int16_t iSel;
};
const PrivLetter kPrivLetters[7] = {
    {'S', SEL_SELECT}, {'D', SEL_DELETE},     {'U', SEL_UPDATE}, {'I', SEL_INSERT},
    {'R', SEL_REFERENCES}, {'X', SEL_INDEX}, {'A', SEL_ALTER},
};

struct TablesResult {
    const char* vcName;
    int32_t cbLen;
    int16_t fNullAble;
};
const TablesResult kTablesResult[ORA_TABLES_RESULT] = {
    {"TABLE_CAT", 128, 1}, {"TABLE_SCHEM", 128, 0}, {"TABLE_NAME", 128, 0}, {"TABLE_TYPE", 254, 0},
    {"REMARKS", 254, 1},
};

// Gives null when the application has no item for the column, which callers take as nothing to
// deliver. Only the upper bound is tested, so i must not be negative.
CLIDescItem* AppItem(CLIStmtRec* pStmt, int16_t i)
{
    const CLIDesc& app = pStmt->appRow;
    return app.pDescItem != nullptr && i < app.cDescMax ? &app.pDescItem[i] : nullptr;
}

int DeliverColumn(CLIStmtRec* pStmt, int16_t iCol, CLIDescItem* pApp)
{
    ORowBuf& v = ORAStmtOf(pStmt)->vRow;
    switch (iCol) {
    case 0:
        ORASetNullData(pApp);
        return 0;
    case 1:
    case 2:
    case 3:
        // Result column iCol is selected column iCol - 1. With no such column in the buffer the
        // application's item is left untouched.
        if (v.pORowData == nullptr || v.cDa < iCol) return 0;
        return ORAConvertData(pStmt, &v.pORowData[iCol - 1], pApp);
    case 4:
        // pApp is not passed on: ORAGetTablePriv looks up the item of column 4 itself.
        return ORAGetTablePriv(pStmt);
    default:
        return 0;
    }
}

std::string TraceArg(const SQLCHAR* vc, SQLSMALLINT cb)
{
    if (vc == nullptr) return "<NULL>";
    const auto* p = reinterpret_cast<const char*>(vc);
    // A counted argument need not end in a zero, so at most cb bytes are looked at, and an earlier
    // zero ends the text. A negative length other than SQL_NTS gives an empty string.
    return cb == SQL_NTS ? std::string(p) : std::string(p, cb > 0 ? strnlen(p, static_cast<size_t>(cb)) : 0);
}

}  // namespace

extern "C" {

// Returns 0 with the statement in pOut, or -1 when a condition or the statement outgrew its
// buffer; pOut must not be prepared then. An iForm that is neither plain nor fallback gives the
// full privilege text.
int ORATablesText(const ORACatLists* pLists, int iForm, ORASqlText* pOut)
{
    ORASqlInit(pOut);
    const bool fPlain = iForm == ORA_TABLES_PLAIN;
    const char* vcOwnerFmt = pLists->fOwnerIn != 0 ? " %s.OWNER IN(%s) " : " %s.OWNER NOT IN (%s) ";
    ORASqlText w;
    ORASqlInit(&w);
    ORAAppendCond(&w, vcOwnerFmt, "O", pLists->vcOwner);
    ORAAppendCond(&w, fPlain ? " %s.OBJECT_NAME IN(%s) " : " %s.TABLE_NAME IN(%s) ", "O", pLists->vcTable);
    if (fPlain) {
        ORAAppendCond(&w, " %s.OBJECT_TYPE IN(%s) ", "O", pLists->vcThird);
        if (w.fOver != 0) return -1;
        const char* args[] = {w.cbText > 0 ? kWhere : "", w.vcText};
        ORASqlFormat(pOut, kPlain, args, 2);
        return pOut->fOver != 0 ? -1 : 0;
    }
    // W1 holds owner and table; W2' adds the type and " AND ".
    ORASqlText w2 = w;
    ORAAppendCond(&w2, " %s.TABLE_TYPE IN(%s) ", "O", pLists->vcThird);
    // Both privilege texts put these conditions straight before the join condition, so the joining
    // AND is needed only when there is something to join.
    if (w2.cbText > 0) ORASqlAppend(&w2, " AND ");
    if (w.fOver != 0 || w2.fOver != 0) return -1;
    if (iForm == ORA_TABLES_PRIV_FALLBACK) {
        const char* args[] = {w2.vcText};
        ORASqlFormat(pOut, kPrivFallback, args, 1);
    } else {
        ORASqlAppend(pOut, kPriv1);
        const char* args2[] = {w.cbText > 0 ? kWhere : "", w.vcText};
        ORASqlFormat(pOut, kPriv2, args2, 2);
        const char* args3[] = {w2.vcText};
        ORASqlFormat(pOut, kPriv3, args3, 1);
    }
    return pOut->fOver != 0 ? -1 : 0;
}

// Describes the five result columns rather than the selected ones, so impRow must have room for
// five even though the plain form selects three.
int ORATablesDescribe(CLIStmtRec* pStmt)
{
    if (pStmt->impRow.pDescItem == nullptr || pStmt->impRow.cDescMax < ORA_TABLES_RESULT)
        return cli::Fail(pStmt, cli::ERR_NO_MEMORY);
    for (int16_t i = 0; i < ORA_TABLES_RESULT; ++i) {
        const TablesResult& c = kTablesResult[i];
        if (ORASetDescItem(&pStmt->impRow.pDescItem[i], SQL_VARCHAR, c.cbLen, c.cbLen, 0, 0, 0, c.fNullAble,
                           c.vcName) != 0) {
            return cli::Fail(pStmt, cli::ERR_NO_MEMORY);
        }
    }
    return 0;
}

// Builds REMARKS for the current row. It is set to null when the row has no privilege columns, its
// position is out of range, the grantee cannot be read, or the grant belongs to neither PUBLIC nor
// the connected user, such as one made to a role.
int ORAGetTablePriv(CLIStmtRec* pStmt)
{
    CLI_CALLED(kMod, "ORAGetTablePriv");
    if (pStmt == nullptr || ORAStmtOf(pStmt) == nullptr) return 0;
    CLIDescItem* pApp = AppItem(pStmt, 4);
    if (pApp == nullptr) return 0;
    const ORowBuf& v = ORAStmtOf(pStmt)->vRow;
    // The plain form (three selected columns) has no privileges to tell.
    if (v.pORowData == nullptr || v.cDa < kPrivSelected || v.cDaMax < kPrivSelected) {
        ORASetNullData(pApp);
        return 0;
    }
    const int32_t iRow = v.iSelPos;
    // A dimension of 0 or 1 both mean a single row, so only position 0 passes; with 20 the
    // positions are 0 to 19.
    if (iRow < 0 || iRow >= (v.cSelDim > 1 ? v.cSelDim : 1)) {
        ORASetNullData(pApp);
        return 0;
    }
    ORowData* pRows = v.pORowData;
    // Never more than the buffer holds, whatever length the row claims.
    char vcGrantee[kGranteeRoom] = {};
    int32_t cbGrantee = 0;
    if (!ORARowText(&pRows[SEL_GRANTEE], iRow, vcGrantee, sizeof vcGrantee, &cbGrantee)) {
        ORASetNullData(pApp);
        return 0;
    }
    const CLIDbc* pDbc = pStmt->parent;
    // The name is measured within its field, as it may fill it with no closing zero.
    const std::string user = pDbc != nullptr ? std::string(pDbc->usrname, strnlen(pDbc->usrname, sizeof pDbc->usrname))
                                             : std::string();
    CLI_TRACE_S(kMod, "vcGrantee", vcGrantee);
    const std::string grantee(vcGrantee, static_cast<size_t>(cbGrantee));
    if (grantee != "PUBLIC" && grantee != user) {
        ORASetNullData(pApp);
        return 0;
    }
    char vcPriv[8] = {};
    for (int i = 0; i < 7; ++i) {
        char vcFirst[2] = {};
        ORARowText(&pRows[kPrivLetters[i].iSel], iRow, vcFirst, sizeof vcFirst, nullptr);
        const char c = vcFirst[0];
        // Y, A and G count as held, anything else as not held. With Y for select, G for insert and
        // N for the rest the text is S--I---.
        vcPriv[i] = c == 'Y' || c == 'A' || c == 'G' ? kPrivLetters[i].cLetter : '-';
    }
    CLI_TRACE_S(kMod, "vcPriv", vcPriv);
    // The built text has no indicator of its own and takes that of ALTER_PRIV in the same row, if
    // there is one.
    int16_t* pInd = pRows[SEL_ALTER].pInd != nullptr ? &pRows[SEL_ALTER].pInd[iRow] : nullptr;
    ORowData tmp;
    ORASetTempRowData(&tmp, ORART_CHAR, ORART_CHAR, vcPriv, 7, 0, pInd);
    return ORAConvertTempRow(pStmt, &tmp, pApp);
}

int ORASetTablesAppRow(CLIStmtRec* pStmt)
{
    CLI_CALLED(kMod, "ORASetTablesAppRow");
    if (pStmt == nullptr || ORAStmtOf(pStmt) == nullptr) return 0;
    return ORACatSetAppRow(pStmt, ORA_TABLES_RESULT, DeliverColumn);
}

int ORAGetTablesData(CLIStmtRec* pStmt, int16_t iCol)
{
    CLI_CALLED(kMod, "ORAGetTablesData");
    CLI_TRACE_L(kMod, "iCol", iCol);
    if (pStmt == nullptr || ORAStmtOf(pStmt) == nullptr || iCol < 0 || iCol >= ORA_TABLES_RESULT) return 0;
    CLIDescItem* pApp = AppItem(pStmt, iCol);
    if (pApp == nullptr) return 0;
    return DeliverColumn(pStmt, iCol, pApp);
}

SQLRETURN ORATables(CLIStmt* pHead, SQLCHAR* vcCatalog, SQLSMALLINT cbCatalog, SQLCHAR* vcSchema,
                    SQLSMALLINT cbSchema, SQLCHAR* vcTable, SQLSMALLINT cbTable, SQLCHAR* vcTableType,
                    SQLSMALLINT cbTableType)
{
    CLI_ENTRY(kMod, "ORATables");
    CLI_TRACE_P(kMod, "pStmt", pHead);
    if (pHead == nullptr) return SQL_ERROR;
    CLIStmtRec* pStmt = StmtRec(pHead);
    // A statement without a driver record is given the privilege form, the same default
    // ORAAllocStmt sets.
    const bool fPriv = ORAStmtOf(pStmt) == nullptr || (ORAStmtOf(pStmt)->fOpt & ORA_STMT_OPT_PRIVILEGE) != 0;
    if (fTraceOn) {
        CLI_TRACE_S(kMod, "vcCatalog", TraceArg(vcCatalog, cbCatalog).c_str());
        CLI_TRACE_S(kMod, "vcSchema", TraceArg(vcSchema, cbSchema).c_str());
        CLI_TRACE_S(kMod, "vcTable", TraceArg(vcTable, cbTable).c_str());
        CLI_TRACE_S(kMod, "vcTableType", TraceArg(vcTableType, cbTableType).c_str());
        CLI_TRACE_L(kMod, "fPriv", fPriv ? 1 : 0);
    }
    ORACatLists lists;
    // The catalogue text itself plays no part in the lists; only its length is handed over.
    if (ORACatMakeLists(pStmt, cbCatalog, vcSchema, cbSchema, vcTable, cbTable, vcTableType, cbTableType,
                        fPriv ? nullptr : kPlainTypes, &lists) != 0)
        return SQL_ERROR;

    ORASqlText sql;
    if (ORATablesText(&lists, fPriv ? ORA_TABLES_PRIV : ORA_TABLES_PLAIN, &sql) != 0) {
        CLI_TRACE(kMod, "statement too long");
        return cli::Fail(pStmt, cli::ERR_BUFFER_LENGTH);
    }
    if (ORAEngineCalls()->pfnPrepare(pHead, reinterpret_cast<SQLCHAR*>(sql.vcText), SQL_NTS) == SQL_ERROR) {
        if (!fPriv) return SQL_ERROR;
        if (ORATablesText(&lists, ORA_TABLES_PRIV_FALLBACK, &sql) != 0)
            return cli::Fail(pStmt, cli::ERR_BUFFER_LENGTH);
        // The first prepare's error is dropped only once the fallback text is ready, so after a
        // second failure the caller sees the error of the statement tried last.
        CLIClearError(pStmt);
        if (ORAEngineCalls()->pfnPrepare(pHead, reinterpret_cast<SQLCHAR*>(sql.vcText), SQL_NTS) == SQL_ERROR) return SQL_ERROR;
    }
    return ORACatOpen(pStmt, ORA_TABLES_RESULT, ORATablesDescribe, 3);
}

}  // extern "C"
