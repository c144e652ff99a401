// Catalogue results of the ODBC driver in the library's shape: the table list with the
// caller's privileges and the 17-column list with standard type names, built from the
// manager's SQLTables and SQLColumns. A record pairs each result column with the
// caller's buffer or one of the driver's own; each fetch binds, fetches and computes.
#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "odbcint.h"
#include "pf.h"

namespace {

inline const odbcdm::Table* Dm() { return ODBCDm(); }
inline odbcdm::Char* Text(const char* s) { return reinterpret_cast<odbcdm::Char*>(const_cast<char*>(s)); }

constexpr int kMaxSlots = 17;
constexpr int32_t kNameRoom = 128;   // own text buffers of names, and the type name
constexpr int32_t kLongRoom = 254;   // own text buffers of the long texts
constexpr int16_t kTableCols = 5;
constexpr int16_t kColumnCols = 17;
constexpr int16_t kOdbcOrdinal = 17;  // ORDINAL_POSITION in ODBC's column list
constexpr int16_t kOdbcTypeName = 6;
constexpr char kPrivNone[] = "-------";
constexpr char kPrivAll[] = "SDUIRXA";
constexpr char kPrivUnknown[] = "???????";
constexpr int32_t kPrivLen = 7;

enum CatValue : int8_t { CV_TEXT, CV_SHORT, CV_LONG };

// One result column: its name, value, own buffer, the ODBC column behind it (0:
// computed by the driver) and how it is described (0 or -1: ODBC's answer stays).
struct CatColumn {
    const char* vcName;
    const char* vcSlot;
    CatValue value;
    int32_t cbOwn;
    int16_t iOdbc;
    int32_t cbColDef;     // SQLDescribeCol's precision
    int32_t cbLength;     // attribute 3
    int32_t cbPrecision;  // attribute 4
    int16_t fSqlType;     // description and attribute 2
    int16_t ibScale;
    int16_t fNullable;
    bool fOwnResult;      // described by the driver alone: result 0 whatever ODBC answered
};

constexpr CatColumn kTableCols_[kTableCols] = {
    {"TABLE_CAT", "hcatalog", CV_TEXT, kNameRoom, 1, 128, 128, 128, 0, -1, -1, false},
    {"TABLE_SCHEM", "hschema", CV_TEXT, kNameRoom, 2, 128, 128, 128, 0, -1, -1, false},
    {"TABLE_NAME", "hname", CV_TEXT, kNameRoom, 3, 128, 128, 128, 0, -1, -1, false},
    {"TABLE_TYPE", "htype", CV_TEXT, kNameRoom, 4, 254, 254, 254, 0, -1, -1, false},
    {"TABLE_REMARKS", "hremarks", CV_TEXT, kNameRoom, 0, 254, 254, 254, 0, -1, -1, false},
};

constexpr CatColumn kColumnCols_[kColumnCols] = {
    {"TABLE_CAT", "hcatalog", CV_TEXT, kNameRoom, 1, 128, 128, 128, 0, -1, -1, false},
    {"TABLE_SCHEM", "hschema", CV_TEXT, kNameRoom, 2, 128, 128, 128, 0, -1, -1, false},
    {"TABLE_NAME", "htname", CV_TEXT, kNameRoom, 3, 128, 128, 128, 0, -1, -1, false},
    {"COLUMN_NAME", "hcname", CV_TEXT, kNameRoom, 4, 128, 128, 128, 0, -1, -1, false},
    {"DATA_TYPE", "htype", CV_SHORT, 2, 5, 0, 0, 0, 0, -1, -1, false},
    {"TYPE_NAME", "htypename", CV_TEXT, kNameRoom, 0, 0, 128, 128, 0, -1, -1, false},
    {"LENGTH_PRECISION", "hprecision", CV_LONG, 4, 7, 0, 0, 0, 0, -1, -1, false},
    {"BUFFER_LENGTH", "hlength", CV_LONG, 4, 8, 0, 0, 0, 0, -1, -1, false},
    {"NUM_SCALE", "hscale", CV_LONG, 4, 9, 10, 4, 10, SQL_INTEGER, -1, -1, false},
    {"NUM_PREC_RADIX", "hradix", CV_LONG, 4, 10, 10, 4, 10, SQL_INTEGER, -1, -1, false},
    {"NULLABLE", "hnullable", CV_SHORT, 2, 11, 0, 0, 0, 0, -1, -1, false},
    {"REMARKS", "hremarks", CV_TEXT, kLongRoom, 0, 254, 254, 254, 0, -1, -1, false},
    {"COLUMN_DEF", "hdef", CV_TEXT, kLongRoom, 0, 254, 254, 254, SQL_VARCHAR, 0, 1, true},
    {"DATETIME_CODE", "hdatetime", CV_LONG, 4, 0, 10, 4, 10, SQL_INTEGER, 0, 1, true},
    {"CHAR_OCTET_LENGTH", "hoctet", CV_LONG, 4, 0, 10, 4, 10, SQL_INTEGER, 0, 1, true},
    {"ORDINAL_POSITION", "hposition", CV_LONG, 4, kOdbcOrdinal, 10, 4, 10, SQL_INTEGER, 0, 0, true},
    {"IS_NULLABLE", "hisnull", CV_TEXT, kLongRoom, 0, 254, 254, 254, SQL_VARCHAR, 0, 1, true},
};

// Column numbers of the column catalogue that the driver computes or reads by number.
enum ColumnSlot : int16_t {
    COL_TNAME = 3,
    COL_CNAME = 4,
    COL_TYPE = 5,
    COL_TYPENAME = 6,
    COL_LENGTH = 8,
    COL_REMARKS = 12,
    COL_DEF = 13,
    COL_DATETIME = 14,
    COL_OCTET = 15,
    COL_POSITION = 16,
    COL_ISNULL = 17,
};
enum TableSlot : int16_t { TAB_SCHEMA = 2, TAB_NAME = 3, TAB_REMARKS = 5 };

struct CatSlot {
    char* own;              // zeroed; null once the caller bound the column
    odbcdm::Len lenOwn;     // own length or indicator
    void* rgbCaller;        // the caller's buffer, null while unbound
    SQLINTEGER cbCaller;
    SQLINTEGER* pcbCaller;
    odbcdm::Len lenOdbc;    // the manager's word for an ODBC column bound to the caller
    bool fOdbcBound;        // the manager writes straight into the caller's buffer
};

struct ODBCCatalog {
    int32_t kind;
    int16_t cSlots;
    int16_t cOdbcCols;               // columns of ODBC's result
    const CatColumn* pCols;
    CatSlot slot[kMaxSlots];
    char vcTypeName[kNameRoom];      // ODBC's TYPE_NAME of the row, bound at every fetch
    odbcdm::Len cbTypeName;
};

ODBCCatalog* Cat(ODBCStmt* s) { return static_cast<ODBCCatalog*>(s->HSC); }

void FreeRecord(ODBCCatalog* c)
{
    if (c == nullptr) return;
    for (int i = 0; i < c->cSlots; ++i) CLIFreeMemory(c->slot[i].own);
    CLIFreeMemory(c);
}

ODBCCatalog* NewRecord(int32_t kind)
{
    auto* c = static_cast<ODBCCatalog*>(CLIGetMemory(sizeof(ODBCCatalog)));
    if (c == nullptr) return nullptr;
    std::memset(static_cast<void*>(c), 0, sizeof *c);
    c->kind = kind;
    c->cSlots = kind == CLI_KIND_TABLES ? kTableCols : kColumnCols;
    c->pCols = kind == CLI_KIND_TABLES ? kTableCols_ : kColumnCols_;
    for (int i = 0; i < c->cSlots; ++i) {
        c->slot[i].own = static_cast<char*>(CLIGetMemory(static_cast<size_t>(c->pCols[i].cbOwn)));
        if (c->slot[i].own == nullptr) {
            FreeRecord(c);
            return nullptr;
        }
        std::memset(c->slot[i].own, 0, static_cast<size_t>(c->pCols[i].cbOwn));
    }
    return c;
}

SQLRETURN OwnRow(CLIStmt* hstmt, int32_t row)
{
    CLISetErrorMsg(hstmt, row, nullptr);
    fErrOrigin = ERRORIGIN_STMT;
    return SQL_ERROR;
}

// A text into a caller's buffer of cbMax bytes: whole when it fits, else cbMax - 1
// characters and a terminator; a buffer under 1 byte gets nothing. True when cut.
bool PutCut(const char* vcText, size_t cb, char* out, int32_t cbMax)
{
    if (out == nullptr || cbMax < 1) return true;
    const size_t n = std::min(cb, static_cast<size_t>(cbMax - 1));
    std::memcpy(out, vcText, n);
    out[n] = '\0';
    return n < cb;
}

// ---- reading and writing a slot's value ---------------------------------------------

bool Bound(const CatSlot& sl) { return sl.own == nullptr; }
void* Value(CatSlot& sl) { return Bound(sl) ? sl.rgbCaller : sl.own; }

void SetLength(CatSlot& sl, odbcdm::Len n)
{
    if (!Bound(sl))
        sl.lenOwn = n;
    else if (sl.pcbCaller != nullptr)
        *sl.pcbCaller = static_cast<SQLINTEGER>(n);
}

bool IsNull(const CatSlot& sl)
{
    if (!Bound(sl)) return sl.lenOwn == SQL_NULL_DATA;
    return sl.pcbCaller != nullptr && *sl.pcbCaller == SQL_NULL_DATA;
}

// The text of a name column (the caller's buffer when bound), or empty when null.
std::string SlotText(CatSlot& sl, int32_t cbRoom)
{
    const char* p = static_cast<const char*>(Value(sl));
    if (p == nullptr || IsNull(sl)) return std::string();
    const int32_t room = Bound(sl) ? sl.cbCaller : cbRoom;
    return room > 0 ? std::string(p, strnlen(p, static_cast<size_t>(room))) : std::string();
}

int32_t SlotLong(CatSlot& sl)
{
    int32_t v = 0;
    if (void* p = Value(sl); p != nullptr) std::memcpy(&v, p, sizeof v);
    return v;
}

void SetLong(CatSlot& sl, int32_t v)
{
    if (void* p = Value(sl); p != nullptr) std::memcpy(p, &v, sizeof v);
    SetLength(sl, sizeof v);
}

// A computed text into its slot: the own buffer, or the caller's cut to its length.
// The length target gets the whole text's length; true when cut.
bool Deliver(CatSlot& sl, const CatColumn& col, const std::string& text)
{
    bool fCut = false;
    if (!Bound(sl)) {
        const size_t n = std::min(text.size(), static_cast<size_t>(col.cbOwn - 1));
        std::memcpy(sl.own, text.data(), n);
        sl.own[n] = '\0';
    } else {
        fCut = PutCut(text.data(), text.size(), static_cast<char*>(sl.rgbCaller), sl.cbCaller);
    }
    SetLength(sl, static_cast<odbcdm::Len>(text.size()));
    return fCut;
}

// ---- the auxiliary statement --------------------------------------------------------

// A statement for one row's extra catalogue calls: on the connection's own handle while
// its statements stay under the source's limit, else on the statement's own connection.
void* OpenAux(ODBCStmt* s)
{
    TdbcEntry* e = s->pDbcEntry;
    int32_t cStmt = 0;
    for (int32_t i = 0; e->phTstmt != nullptr && i < e->phTstmt->Capacity(); ++i)
        if (e->phTstmt->At(i)->HO != nullptr && e->phTstmt->At(i)->HPA == s->HPA) ++cStmt;
    void* hc = e->HO;
    if (e->AS > 0 && cStmt >= e->AS) {
        if (s->ihc == nullptr) ODBCOpenOwnConnection(s);
        hc = s->ihc;
    }
    void* t = nullptr;
    if (hc == nullptr) return nullptr;
    odbcdm::Ret r = Dm()->SQLAllocStmt(hc, &t);
    CLI_TRACE(kModDrv, "check. SQLAllocStmt( )");
    CLI_TRACE_L(kModDrv, "rtval0", r);
    CLI_TRACE_P(kModDrv, "thstmt", t);
    return ODBCOk(r) ? t : nullptr;
}

void CloseAux(void* t)
{
    if (t == nullptr) return;
    odbcdm::Ret r = Dm()->SQLFreeStmt(t, SQL_DROP);
    CLI_TRACE(kModDrv, "check. SQLFreeStmt( )");
    CLI_TRACE_L(kModDrv, "rtval", r);
}

// A name as a search pattern that matches only itself: '_', '%' and the escape
// character escaped. Without an escape character the name goes as it is (the rows are
// still compared with it).
std::string Escaped(const std::string& name, const std::string& esc)
{
    if (esc.empty()) return name;
    std::string out;
    for (char c : name) {
        if (c == '_' || c == '%' || esc.find(c) != std::string::npos) out += esc;
        out += c;
    }
    return out;
}

std::string SearchEscape(ODBCStmt* s)
{
    char vcEsc[8] = {};
    odbcdm::SmallInt cb = 0;
    if (!ODBCOk(Dm()->SQLGetInfo(s->pDbcEntry->HO, ODBC_SEARCH_PATTERN_ESCAPE, vcEsc, sizeof vcEsc, &cb)))
        return std::string();
    vcEsc[sizeof vcEsc - 1] = '\0';
    return vcEsc;
}

// A text argument: null for an empty text (the source's default).
odbcdm::Char* Arg(const std::string& s) { return s.empty() ? nullptr : Text(s.c_str()); }
odbcdm::SmallInt ArgLen(const std::string& s) { return static_cast<odbcdm::SmallInt>(s.size()); }

// ---- table rows: the caller's privileges --------------------------------------------

// The privilege letters of the caller on the row's table; false when they cannot be read.
bool ReadPrivileges(ODBCStmt* s, ODBCCatalog* c, char* vcPriv)
{
    const std::string schema = SlotText(c->slot[TAB_SCHEMA - 1], kNameRoom);
    const std::string table = SlotText(c->slot[TAB_NAME - 1], kNameRoom);
    std::string user(s->HPA->usrname, strnlen(s->HPA->usrname, sizeof s->HPA->usrname));
    if (s->pDbcEntry->dbmskind == DBMS_ORACLE) {
        std::vector<char> v(user.begin(), user.end());
        v.push_back('\0');
        pf::CharUpper(v.data(), pf::LocaleCodeSet());
        user = v.data();
    }
    const std::string esc = SearchEscape(s);
    const std::string schemaPattern = Escaped(schema, esc);
    const std::string tablePattern = Escaped(table, esc);
    void* t = OpenAux(s);
    if (t == nullptr) return false;
    odbcdm::Ret r = Dm()->SQLTablePrivileges(t, nullptr, 0, Arg(schemaPattern), ArgLen(schemaPattern),
                                             Text(tablePattern.c_str()), ArgLen(tablePattern));
    CLI_TRACE(kModDrv, "check. SQLTablePrivileges( )");
    CLI_TRACE_L(kModDrv, "rtval1", r);
    // Grantees are read whole: a cut one never counts, so no prefix of a longer name
    // passes for the user.
    char vcTable[kNameRoom] = {}, vcGrantee[kNameRoom] = {}, vcPriv2[32] = {}, vcGrantable[8] = {};
    odbcdm::Len cbTable = 0, cbGrantee = 0, cbPriv = 0, cbGrantable = 0;
    if (ODBCOk(r)) {
        const struct {
            odbcdm::USmallInt n;
            char* p;
            odbcdm::Len cb;
            odbcdm::Len* pcb;
        } binds[] = {{3, vcTable, sizeof vcTable, &cbTable},
                     {5, vcGrantee, sizeof vcGrantee, &cbGrantee},
                     {6, vcPriv2, sizeof vcPriv2, &cbPriv},
                     {7, vcGrantable, sizeof vcGrantable, &cbGrantable}};
        for (const auto& b : binds) {
            odbcdm::Ret rb = Dm()->SQLBindCol(t, b.n, SQL_C_CHAR, b.p, b.cb, b.pcb);
            CLI_TRACE(kModDrv, "check. SQLBindCol( )");
            CLI_TRACE_L(kModDrv, "rtval2", rb);
            if (rb == SQL_ERROR) r = SQL_ERROR;
        }
    }
    while (r == SQL_SUCCESS || r == SQL_SUCCESS_WITH_INFO) {
        r = Dm()->SQLFetch(t);
        CLI_TRACE(kModDrv, "check. SQLFetch( )");
        CLI_TRACE_L(kModDrv, "rtval3", r);
        if (r != SQL_SUCCESS && r != SQL_SUCCESS_WITH_INFO) break;
        const bool fWhole = cbGrantee >= 0 && cbGrantee < static_cast<odbcdm::Len>(sizeof vcGrantee);
        const std::string grantee = fWhole ? vcGrantee : std::string();
        const bool fTable = cbTable >= 0 && table == vcTable;
        if (!fWhole || !fTable || (grantee != user && grantee != "public" && grantee != "PUBLIC")) continue;
        static const struct {
            const char* vcName;
            int iLetter;
            char ch;
        } kLetters[] = {{"SELECT", 0, 'S'}, {"DELETE", 1, 'D'}, {"UPDATE", 2, 'U'}, {"INSERT", 3, 'I'},
                        {"REFERENCES", 4, 'R'}};
        if (std::strcmp(vcPriv2, "ALL") == 0) std::memcpy(vcPriv, kPrivAll, kPrivLen);
        for (const auto& l : kLetters)
            if (std::strcmp(vcPriv2, l.vcName) == 0) vcPriv[l.iLetter] = l.ch;
    }
    CloseAux(t);
    return r != SQL_ERROR;
}

// ---- column rows --------------------------------------------------------------------

// Whether the manager's one-column answer on t names the column.
bool Names(void* t, odbcdm::USmallInt iCol, const std::string& column)
{
    char vcName[kNameRoom] = {};
    odbcdm::Len cb = 0;
    odbcdm::Ret r = Dm()->SQLBindCol(t, iCol, SQL_C_CHAR, vcName, sizeof vcName, &cb);
    CLI_TRACE(kModDrv, "check. SQLBindCol( )");
    CLI_TRACE_L(kModDrv, "rtval2", r);
    if (r == SQL_ERROR) return false;
    bool fFound = false;
    while ((r = Dm()->SQLFetch(t)) == SQL_SUCCESS || r == SQL_SUCCESS_WITH_INFO) {
        CLI_TRACE(kModDrv, "check. SQLFetch( )");
        if (cb >= 0 && column == vcName) fFound = true;
    }
    // An unbind before the buffer goes.
    Dm()->SQLFreeStmt(t, SQL_UNBIND);
    return fFound && r != SQL_ERROR;
}

// " " no key, "D" a column of the primary key, "U" one that is also the best row id.
const char* KeyFlag(ODBCStmt* s, ODBCCatalog* c)
{
    const std::string table = SlotText(c->slot[COL_TNAME - 1], kNameRoom);
    const std::string column = SlotText(c->slot[COL_CNAME - 1], kNameRoom);
    const std::string schema = SlotText(c->slot[1], kNameRoom);
    void* t = OpenAux(s);
    if (t == nullptr) return " ";
    const char* flag = " ";
    odbcdm::Ret r = Dm()->SQLPrimaryKeys(t, nullptr, 0, Arg(schema), ArgLen(schema), Text(table.c_str()),
                                         ArgLen(table));
    CLI_TRACE(kModDrv, "check. SQLPrimaryKeys( )");
    CLI_TRACE_L(kModDrv, "rtval1", r);
    if (ODBCOk(r) && Names(t, 4, column)) {
        flag = "D";
        Dm()->SQLFreeStmt(t, SQL_CLOSE);
        r = Dm()->SQLSpecialColumns(t, ODBC_BEST_ROWID, nullptr, 0, Arg(schema), ArgLen(schema), Text(table.c_str()),
                                    ArgLen(table), ODBC_SCOPE_CURROW, ODBC_NULLABLE);
        CLI_TRACE(kModDrv, "check. SQLSpecialColumns( )");
        CLI_TRACE_L(kModDrv, "rtval1", r);
        if (ODBCOk(r) && Names(t, 2, column)) flag = "U";
    }
    CloseAux(t);
    return flag;
}

struct TypeRow {
    int16_t fOdbc;
    const char* vcName;
    int16_t fType;
    int32_t fDatetime;
};
constexpr TypeRow kTypes[] = {
    {ODBC_BIT, "CHARACTER", SQL_CHAR, 0},
    {ODBC_BIGINT, "CHARACTER", SQL_CHAR, 0},
    {SQL_CHAR, "CHARACTER", SQL_CHAR, 0},
    {ODBC_TINYINT, "SMALLINT", SQL_SMALLINT, 0},
    {SQL_SMALLINT, "SMALLINT", SQL_SMALLINT, 0},
    {ODBC_LONGVARBINARY, "BINARY", SQL_CLI_BINARY, 0},
    {ODBC_VARBINARY, "BINARY", SQL_CLI_BINARY, 0},
    {ODBC_BINARY, "BINARY", SQL_CLI_BINARY, 0},
    {ODBC_LONGVARCHAR, "CHARACTER VARYING", SQL_VARCHAR, 0},
    {SQL_VARCHAR, "CHARACTER VARYING", SQL_VARCHAR, 0},
    {SQL_NUMERIC, "NUMERIC", SQL_NUMERIC, 0},
    {SQL_DECIMAL, "DECIMAL", SQL_DECIMAL, 0},
    {SQL_INTEGER, "INTEGER", SQL_INTEGER, 0},
    {SQL_FLOAT, "FLOAT", SQL_FLOAT, 0},
    {SQL_REAL, "REAL", SQL_REAL, 0},
    {SQL_DOUBLE, "DOUBLE PRECISION", SQL_DOUBLE, 0},
    {ODBC_DATE, "DATE", SQL_DATETIME, 1},
    {ODBC_TIME, "TIME", SQL_DATETIME, 2},
    {ODBC_TIMESTAMP, "TIMESTAMP", SQL_DATETIME, 3},
};

const TypeRow* TypeOf(int16_t t)
{
    // The manager may answer the newer date and time codes.
    if (t == SQL_DATE) t = ODBC_DATE;
    if (t == SQL_TIME) t = ODBC_TIME;
    if (t == SQL_TIMESTAMP) t = ODBC_TIMESTAMP;
    for (const TypeRow& r : kTypes)
        if (r.fOdbc == t) return &r;
    return nullptr;
}

// The computed columns of a column row; true when a text was cut to the caller's buffer.
bool ComputeColumnRow(ODBCStmt* s, ODBCCatalog* c)
{
    bool fCut = false;
    auto slot = [&](int n) -> CatSlot& { return c->slot[n - 1]; };
    auto col = [&](int n) -> const CatColumn& { return c->pCols[n - 1]; };
    const char* flag = KeyFlag(s, c);
    const std::string odbcType =
        c->cbTypeName >= 0 ? std::string(c->vcTypeName, strnlen(c->vcTypeName, sizeof c->vcTypeName)) : std::string();
    fCut |= Deliver(slot(COL_REMARKS), col(COL_REMARKS), std::string(flag) + "|" + odbcType);

    int16_t fType = 0;
    if (void* p = Value(slot(COL_TYPE)); p != nullptr) std::memcpy(&fType, p, sizeof fType);
    const TypeRow* tr = TypeOf(fType);
    int32_t fDatetime = 0;
    std::string typeName = odbcType;  // a type outside the table keeps ODBC's name and code
    if (tr != nullptr) {
        typeName = tr->vcName;
        fDatetime = tr->fDatetime;
        if (void* p = Value(slot(COL_TYPE)); p != nullptr) std::memcpy(p, &tr->fType, sizeof tr->fType);
    }
    fCut |= Deliver(slot(COL_TYPENAME), col(COL_TYPENAME), typeName);
    SetLong(slot(COL_DATETIME), fDatetime);

    CatSlot& def = slot(COL_DEF);
    if (char* p = static_cast<char*>(Value(def)); p != nullptr && (!Bound(def) || def.cbCaller > 0)) p[0] = '\0';
    SetLength(def, SQL_NULL_DATA);

    SetLong(slot(COL_OCTET), SlotLong(slot(COL_LENGTH)));
    fCut |= Deliver(slot(COL_ISNULL), col(COL_ISNULL), "YES");
    CatSlot& pos = slot(COL_POSITION);
    if (c->cOdbcCols < kOdbcOrdinal) SetLength(pos, SQL_NULL_DATA);
    return fCut;
}

// Binds of a catalogue row: every ODBC column the caller has not bound to its own
// buffer, and the type name of a column row.
void BindOwn(ODBCStmt* s, ODBCCatalog* c)
{
    for (int i = 0; i < c->cSlots; ++i) {
        const CatColumn& col = c->pCols[i];
        CatSlot& sl = c->slot[i];
        if (col.iOdbc == 0 || Bound(sl)) continue;
        if (col.iOdbc == kOdbcOrdinal && c->cOdbcCols < kOdbcOrdinal) {
            sl.lenOwn = SQL_NULL_DATA;
            continue;
        }
        const int16_t fCType = col.value == CV_TEXT ? SQL_C_CHAR : col.value == CV_SHORT ? SQL_C_SHORT : SQL_C_LONG;
        odbcdm::Ret r = Dm()->SQLBindCol(s->HO, static_cast<odbcdm::USmallInt>(col.iOdbc), fCType, sl.own, col.cbOwn,
                                         &sl.lenOwn);
        if (fTraceOn) CLIWriteTrace("| %s:%06d | check. SQLBindCol( i%s )", kModDrv, __LINE__, col.vcSlot + 1);
        CLI_TRACE_L(kModDrv, "rtval", r);
    }
    if (c->kind == CLI_KIND_COLUMNS) {
        c->cbTypeName = SQL_NULL_DATA;
        odbcdm::Ret r = Dm()->SQLBindCol(s->HO, kOdbcTypeName, SQL_C_CHAR, c->vcTypeName, sizeof c->vcTypeName,
                                         &c->cbTypeName);
        CLI_TRACE(kModDrv, "check. SQLBindCol( )");
        CLI_TRACE_L(kModDrv, "rtval", r);
    }
}

// A catalogue column name into the caller's buffer: cut names keep a terminator, as
// every other text the library hands out. Row 3 and 1 when cut.
SQLRETURN PutName(CLIStmt* hstmt, const char* vcName, SQLCHAR* out, SQLSMALLINT cbMax, odbcdm::SmallInt* pcb,
                  SQLRETURN rc)
{
    const size_t cb = std::strlen(vcName);
    *pcb = static_cast<odbcdm::SmallInt>(cb);
    if (!PutCut(vcName, cb, reinterpret_cast<char*>(out), cbMax)) return rc;
    CLISetErrorMsg(hstmt, cli::ERR_TRUNCATED, nullptr);
    fErrOrigin = ERRORIGIN_STMT;
    return rc == SQL_ERROR ? rc : SQL_SUCCESS_WITH_INFO;
}

SQLRETURN Catalogue(CLIStmt* hstmt, int32_t kind, SQLCHAR* szCatalogName, SQLSMALLINT cbCatalogName,
                    SQLCHAR* szSchemaName, SQLSMALLINT cbSchemaName, SQLCHAR* szTableName, SQLSMALLINT cbTableName,
                    SQLCHAR* szLastName, SQLSMALLINT cbLastName)
{
    const bool fTables = kind == CLI_KIND_TABLES;
    CLIClearError(hstmt);
    CLI_TRACE(kModDrv, fTables ? "----- ODBCTables" : "----- ODBCColumns");
    CLI_TRACE_P(kModDrv, "hstmt", hstmt);
    CLI_TRACE_S(kModDrv, "szCatalogName", reinterpret_cast<const char*>(szCatalogName));
    CLI_TRACE_L(kModDrv, "cbCatalogName", cbCatalogName);
    CLI_TRACE_S(kModDrv, "szSchemaName", reinterpret_cast<const char*>(szSchemaName));
    CLI_TRACE_L(kModDrv, "cbSchemaName", cbSchemaName);
    CLI_TRACE_S(kModDrv, "szTableName", reinterpret_cast<const char*>(szTableName));
    CLI_TRACE_L(kModDrv, "cbTableName", cbTableName);
    CLI_TRACE_S(kModDrv, fTables ? "szTableType" : "szColumnName", reinterpret_cast<const char*>(szLastName));
    CLI_TRACE_L(kModDrv, fTables ? "cbTableType" : "cbColumnName", cbLastName);
    ODBCStmt* s = StmtEntry(hstmt);
    if (s == nullptr || s->HO == nullptr || s->pDbcEntry == nullptr) return SQL_INVALID_HANDLE;
    auto* c = reinterpret_cast<odbcdm::Char*>(szCatalogName);
    auto* sc = reinterpret_cast<odbcdm::Char*>(szSchemaName);
    auto* t = reinterpret_cast<odbcdm::Char*>(szTableName);
    auto* l = reinterpret_cast<odbcdm::Char*>(szLastName);
    odbcdm::Ret r = fTables ? Dm()->SQLTables(s->HO, c, cbCatalogName, sc, cbSchemaName, t, cbTableName, l, cbLastName)
                            : Dm()->SQLColumns(s->HO, c, cbCatalogName, sc, cbSchemaName, t, cbTableName, l, cbLastName);
    CLI_TRACE(kModDrv, fTables ? "check. SQLTables" : "check. SQLColumns");
    CLI_TRACE_L(kModDrv, "rtval", r);
    if (!ODBCOk(r)) {
        if (r == SQL_ERROR) fErrOrigin = ERRORIGIN_PENDING;
        return SQL_ERROR;
    }
    // Nothing bound earlier may write into this result: the old record's buffers and the
    // caller's columns of an earlier statement are unbound.
    Dm()->SQLFreeStmt(s->HO, SQL_UNBIND);
    ODBCFreeBinds(s, true, false);
    ODBCFreeCatalog(s, false);
    ODBCCatalog* rec = NewRecord(kind);
    if (rec == nullptr) {
        Dm()->SQLFreeStmt(s->HO, SQL_CLOSE);
        hstmt->kind = CLI_KIND_ORDINARY;
        hstmt->state = CLI_STMT_PREPARED;
        return OwnRow(hstmt, cli::ERR_NO_MEMORY);
    }
    if (!fTables) {
        odbcdm::SmallInt n = 0;
        if (ODBCOk(Dm()->SQLNumResultCols(s->HO, &n))) rec->cOdbcCols = n;
    }
    s->HSC = rec;
    hstmt->kind = kind;
    hstmt->state = CLI_STMT_EXECUTED;
    CLI_TRACE_P(kModDrv, "phTstmt[stmtCn].HSC", s->HSC);
    CLI_TRACE_L(kModDrv, "phCstmt->kind", hstmt->kind);
    if (r == SQL_SUCCESS_WITH_INFO) {
        fErrOrigin = ERRORIGIN_PENDING;
        return SQL_SUCCESS_WITH_INFO;
    }
    return SQL_SUCCESS;
}

}  // namespace

void ODBCFreeCatalog(ODBCStmt* s, bool fUnbind)
{
    if (s->HSC == nullptr) return;
    // The manager keeps pointers into the record until its columns are unbound.
    if (fUnbind && s->HO != nullptr) {
        Dm()->SQLFreeStmt(s->HO, SQL_UNBIND);
        ODBCFreeBinds(s, true, false);
    }
    FreeRecord(Cat(s));
    s->HSC = nullptr;
}

void ODBCCatUnbound(ODBCStmt* s)
{
    ODBCCatalog* c = Cat(s);
    if (c == nullptr) return;
    // The caller's columns go back to the driver's buffers, bound again at the next fetch.
    for (int i = 0; i < c->cSlots; ++i) {
        CatSlot& sl = c->slot[i];
        if (!Bound(sl)) continue;
        auto* own = static_cast<char*>(CLIGetMemory(static_cast<size_t>(c->pCols[i].cbOwn)));
        if (own == nullptr) continue;  // stays as it was: its column reads as bound
        std::memset(own, 0, static_cast<size_t>(c->pCols[i].cbOwn));
        sl = CatSlot{};
        sl.own = own;
    }
}

SQLRETURN ODBCCatDescribeCol(CLIStmt* hstmt, ODBCStmt* s, SQLSMALLINT icol, SQLCHAR* szColName,
                             SQLSMALLINT cbColNameMax, SQLSMALLINT* pcbColName, SQLSMALLINT* pfSqlType,
                             odbcdm::ULen* pcbColDef, SQLSMALLINT* pibScale, SQLSMALLINT* pfNullable, SQLRETURN rc)
{
    ODBCCatalog* c = Cat(s);
    if (c == nullptr || icol < 1 || icol > c->cSlots) return rc;
    const CatColumn& col = c->pCols[icol - 1];
    if (col.fOwnResult) rc = SQL_SUCCESS;
    if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) return rc;
    if (col.cbColDef != 0) *pcbColDef = static_cast<odbcdm::ULen>(col.cbColDef);
    if (col.fSqlType != 0) *pfSqlType = col.fSqlType;
    if (col.ibScale >= 0) *pibScale = col.ibScale;
    if (col.fNullable >= 0) *pfNullable = col.fNullable;
    odbcdm::SmallInt cb = 0;
    rc = PutName(hstmt, col.vcName, szColName, cbColNameMax, &cb, rc);
    *pcbColName = cb;
    return rc;
}

SQLRETURN ODBCCatColAttribute(CLIStmt* hstmt, ODBCStmt* s, SQLSMALLINT icol, uint16_t attr, SQLPOINTER rgbDesc,
                              SQLSMALLINT cbDescMax, SQLSMALLINT* pcbDesc, odbcdm::Len* pn, SQLRETURN rc)
{
    ODBCCatalog* c = Cat(s);
    if (c == nullptr) return rc;
    const bool fColumns = c->kind == CLI_KIND_COLUMNS;
    if (fColumns) rc = SQL_SUCCESS;
    if (fColumns && attr == ODBC_COLUMN_COUNT) {
        *pn = kColumnCols;
        return rc;
    }
    if (icol < 1 || icol > c->cSlots || (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO)) return rc;
    const CatColumn& col = c->pCols[icol - 1];
    switch (attr) {
    case ODBC_COLUMN_NAME:
        return PutName(hstmt, col.vcName, static_cast<SQLCHAR*>(rgbDesc), cbDescMax, pcbDesc, rc);
    case ODBC_COLUMN_TYPE:
        if (fColumns && col.fSqlType != 0) *pn = col.fSqlType;
        break;
    case ODBC_COLUMN_LENGTH:
        if (col.cbLength != 0) *pn = col.cbLength;
        break;
    case ODBC_COLUMN_PRECISION:
        if (col.cbPrecision != 0) *pn = col.cbPrecision;
        break;
    case ODBC_COLUMN_SCALE:
        if (fColumns && col.ibScale >= 0) *pn = col.ibScale;
        break;
    case ODBC_COLUMN_NULLABLE:
        if (fColumns && col.fNullable >= 0) *pn = col.fNullable;
        break;
    default:
        break;
    }
    return rc;
}

SQLRETURN ODBCCatBindCol(CLIStmt* hstmt, ODBCStmt* s, SQLSMALLINT icol, SQLPOINTER rgbValue, SQLINTEGER cbValueMax,
                         SQLINTEGER* pcbValue)
{
    ODBCCatalog* c = Cat(s);
    if (c == nullptr || icol < 1 || icol > c->cSlots) return OwnRow(hstmt, cli::ERR_COLUMN_RANGE);
    const CatColumn& col = c->pCols[icol - 1];
    CatSlot& sl = c->slot[icol - 1];
    const bool fOdbc = col.iOdbc != 0 && (col.iOdbc != kOdbcOrdinal || c->cOdbcCols >= kOdbcOrdinal);
    if (fOdbc) {
        // The manager writes the value into the caller's buffer in the driver's type,
        // whatever the caller asked for, and its length into the record's word.
        const int16_t fCType = col.value == CV_TEXT ? SQL_C_CHAR : col.value == CV_SHORT ? SQL_C_SHORT : SQL_C_LONG;
        odbcdm::Ret r = Dm()->SQLBindCol(s->HO, static_cast<odbcdm::USmallInt>(col.iOdbc), fCType, rgbValue, cbValueMax,
                                         pcbValue != nullptr ? &sl.lenOdbc : nullptr);
        CLI_TRACE(kModDrv, "check. SQLBindCol");
        CLI_TRACE_L(kModDrv, "rtval", r);
        if (!ODBCOk(r)) return ODBCStmtResult(r);
    }
    sl.fOdbcBound = fOdbc;
    sl.rgbCaller = rgbValue;
    sl.cbCaller = cbValueMax;
    sl.pcbCaller = pcbValue;
    CLIFreeMemory(sl.own);
    sl.own = nullptr;
    return SQL_SUCCESS;
}

SQLRETURN ODBCCatFetch(CLIStmt* hstmt, ODBCStmt* s)
{
    ODBCCatalog* c = Cat(s);
    BindOwn(s, c);
    odbcdm::Ret r = Dm()->SQLFetch(s->HO);
    CLI_TRACE(kModDrv, "check. SQLFetch( )");
    CLI_TRACE_L(kModDrv, "rtval", r);
    if (!ODBCOk(r)) return r == SQL_NO_DATA_FOUND ? SQL_NO_DATA_FOUND : ODBCStmtResult(r);
    hstmt->state = CLI_STMT_FETCHING;
    for (int i = 0; i < c->cSlots; ++i) {
        CatSlot& sl = c->slot[i];
        if (sl.fOdbcBound && sl.pcbCaller != nullptr) *sl.pcbCaller = static_cast<SQLINTEGER>(
            std::clamp<odbcdm::Len>(sl.lenOdbc, INT32_MIN, INT32_MAX));
    }
    bool fCut = false;
    bool fPrivFailed = false;
    if (c->kind == CLI_KIND_TABLES) {
        CatSlot& rem = c->slot[TAB_REMARKS - 1];
        if (s->sOpt != 1) {
            SetLength(rem, SQL_NULL_DATA);
        } else {
            char vcPriv[kPrivLen + 1];
            std::memcpy(vcPriv, kPrivNone, sizeof vcPriv);
            if (!ReadPrivileges(s, c, vcPriv)) {
                std::memcpy(vcPriv, kPrivUnknown, sizeof vcPriv);
                fPrivFailed = true;
            }
            fCut = Deliver(rem, c->pCols[TAB_REMARKS - 1], vcPriv);
        }
    } else {
        fCut = ComputeColumnRow(s, c);
    }
    if (fCut) {
        CLISetErrorMsg(hstmt, cli::ERR_TRUNCATED, nullptr);
        fErrOrigin = ERRORIGIN_STMT;
        return SQL_SUCCESS_WITH_INFO;
    }
    if (fPrivFailed || r == SQL_SUCCESS_WITH_INFO) {
        fErrOrigin = ERRORIGIN_PENDING;
        return SQL_SUCCESS_WITH_INFO;
    }
    return SQL_SUCCESS;
}

SQLRETURN ODBCCatGetData(CLIStmt* hstmt, ODBCStmt* s, SQLSMALLINT icol, SQLPOINTER rgbValue, SQLINTEGER cbValueMax,
                         SQLINTEGER* pcbValue)
{
    ODBCCatalog* c = Cat(s);
    if (icol < 1 || icol > c->cSlots || Bound(c->slot[icol - 1])) return OwnRow(hstmt, cli::ERR_COLUMN_NUMBER);
    const CatColumn& col = c->pCols[icol - 1];
    CatSlot& sl = c->slot[icol - 1];
    if (sl.lenOwn == SQL_NULL_DATA) {
        if (pcbValue != nullptr) *pcbValue = SQL_NULL_DATA;
        return SQL_SUCCESS;
    }
    switch (col.value) {
    case CV_TEXT: {
        // The own copy stays whole: a later call with a larger buffer gets all of it.
        const size_t cb = strnlen(sl.own, static_cast<size_t>(col.cbOwn));
        if (pcbValue != nullptr) *pcbValue = static_cast<SQLINTEGER>(cb);
        if (!PutCut(sl.own, cb, static_cast<char*>(rgbValue), cbValueMax)) return SQL_SUCCESS;
        CLISetErrorMsg(hstmt, cli::ERR_TRUNCATED, nullptr);
        fErrOrigin = ERRORIGIN_STMT;
        return SQL_SUCCESS_WITH_INFO;
    }
    case CV_SHORT:
        std::memcpy(rgbValue, sl.own, sizeof(int16_t));
        if (pcbValue != nullptr) *pcbValue = sizeof(int16_t);
        return SQL_SUCCESS;
    case CV_LONG:
        std::memcpy(rgbValue, sl.own, sizeof(int32_t));
        if (pcbValue != nullptr) *pcbValue = sizeof(int32_t);
        return SQL_SUCCESS;
    }
    return SQL_SUCCESS;
}

extern "C" {

SQLRETURN ODBCTables(CLIStmt* hstmt, SQLCHAR* szCatalogName, SQLSMALLINT cbCatalogName, SQLCHAR* szSchemaName,
                     SQLSMALLINT cbSchemaName, SQLCHAR* szTableName, SQLSMALLINT cbTableName, SQLCHAR* szTableType,
                     SQLSMALLINT cbTableType)
{
    if (hstmt == nullptr) return SQL_INVALID_HANDLE;
    return Catalogue(hstmt, CLI_KIND_TABLES, szCatalogName, cbCatalogName, szSchemaName, cbSchemaName, szTableName,
                     cbTableName, szTableType, cbTableType);
}

SQLRETURN ODBCColumns(CLIStmt* hstmt, SQLCHAR* szCatalogName, SQLSMALLINT cbCatalogName, SQLCHAR* szSchemaName,
                      SQLSMALLINT cbSchemaName, SQLCHAR* szTableName, SQLSMALLINT cbTableName, SQLCHAR* szColumnName,
                      SQLSMALLINT cbColumnName)
{
    if (hstmt == nullptr) return SQL_INVALID_HANDLE;
    return Catalogue(hstmt, CLI_KIND_COLUMNS, szCatalogName, cbCatalogName, szSchemaName, cbSchemaName, szTableName,
                     cbTableName, szColumnName, cbColumnName);
}

}  // extern "C"
