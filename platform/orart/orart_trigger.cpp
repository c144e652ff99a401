// Oracle's DML triggers over SQLite. The run time keeps each trigger's text in ORART$SOURCE
// and gives it native SQLite parts on its table, so that a trigger goes with its table
// (DROP TABLE, ALTER TABLE RENAME) as SQLite's own do:
// - a row trigger: one native row trigger per event, "ORART$R$<name>$<I|U|D>", whose
//   program calls orart_fire() with the trigger's body and the :NEW and :OLD values it
//   names; orart_fire() runs the body in the PL/SQL subset on the same connection, inside
//   the statement that fired it, so an error undoes that statement whole;
// - a statement trigger: a native marker "ORART$S$<name>" that never fires; the run time
//   itself fires the body before and after each INSERT, UPDATE and DELETE it runs (also
//   those of blocks and of trigger bodies), since SQLite has no statement triggers.
// A trigger that does not compile is kept INVALID: its parts answer ORA-04098 when fired.
#include "orart_int.h"
#include "orart_sql.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>
#include <cstring>

namespace orart {

struct StmtTrigger {
    std::string vcWho;                  // OWNER.NAME, as messages show it
    std::string vcTable;                // upper-case
    bool fBefore = true;
    std::string vcEvents;               // kEventInsert, kEventUpdate, kEventDelete
    std::vector<std::string> vCols;     // UPDATE OF, upper-case; empty: any UPDATE
    std::shared_ptr<PlBlock> pBody;     // null: INVALID
};

namespace {

const char kFireFunction[] = "orart_fire";
const int kMaxFireDepth = 50;           // Oracle's limit of recursive SQL levels
const size_t kBodiesKept = 64;          // parsed row-trigger bodies per session

// A trigger's header as CREATE TRIGGER gives it.
struct TrgSpec {
    std::string vcName;                 // as kept: upper-case, or as quoted
    bool fReplace = false;
    bool fBefore = true;
    std::string vcEvents;
    std::vector<std::string> vCols;     // UPDATE OF, upper-case
    std::string vcTable;                // upper-case, or as quoted
    bool fRow = false;
    std::vector<Tok> when;              // the WHEN condition without its parentheses
    std::string vcNew = "NEW", vcOld = "OLD";   // REFERENCING names
    std::string vcBody;                 // DECLARE/BEGIN ... END; (a CALL made a block)
};

// A column a body names as :NEW.col or :OLD.col.
struct BindRef {
    bool fNew;
    std::string vcCol;                  // upper-case
    std::string Key() const { return (fNew ? "NEW$" : "OLD$") + vcCol; }
};

bool Refuse(const char* what, Diag* pd)
{
    *pd = MakeError(-3001, what);
    return false;
}

// A name token's text as kept: an unquoted name upper-case, a quoted one as written.
std::string NameOf(const Tok& k)
{
    if (k.k == Tk::QId)
        return k.s.size() >= 2 ? k.s.substr(1, k.s.size() - 2) : std::string();
    return k.up;
}

bool IsName(const Tok& k) { return k.k == Tk::Id || (k.k == Tk::QId && k.s.size() > 2); }

// Tokens of a header with the white space left out, read from k on.
struct Hdr {
    std::vector<Tok> t;
    std::vector<size_t> s;
    size_t k = 0;
    bool Kw(const char* w, size_t d = 0) const { return k + d < s.size() && IsKw(t[s[k + d]], w); }
    bool Op(const char* o, size_t d = 0) const { return k + d < s.size() && IsOp(t[s[k + d]], o); }
    const Tok* At(size_t d = 0) const { return k + d < s.size() ? &t[s[k + d]] : nullptr; }
};

// event [OR event ...] ON table
bool ParseEvents(Hdr& h, TrgSpec* sp, Diag* pd)
{
    for (;;) {
        if (h.Kw("INSERT") || h.Kw("DELETE")) {
            sp->vcEvents += h.Kw("INSERT") ? kEventInsert : kEventDelete;
            ++h.k;
        } else if (h.Kw("UPDATE")) {
            sp->vcEvents += kEventUpdate;
            ++h.k;
            if (h.Kw("OF")) {
                do {
                    ++h.k;
                    if (!h.At() || !IsName(*h.At())) {
                        *pd = MakeError(-4072);
                        return false;
                    }
                    sp->vCols.push_back(UpperAscii(NameOf(*h.At())));
                    ++h.k;
                } while (h.Op(","));
            }
        } else if (h.At() && h.At()->k == Tk::Id) {
            return Refuse("triggers on database or schema events", pd);
        } else {
            *pd = MakeError(-4072);
            return false;
        }
        if (!h.Kw("OR"))
            break;
        ++h.k;
    }
    if (!h.Kw("ON")) {
        *pd = MakeError(-905);
        return false;
    }
    ++h.k;
    if (h.Kw("NESTED"))
        return Refuse("triggers on nested tables", pd);
    if (h.Kw("SCHEMA") || h.Kw("DATABASE"))
        return Refuse("triggers on database or schema events", pd);
    if (!h.At() || !IsName(*h.At())) {
        *pd = MakeError(-903);
        return false;
    }
    if (h.Op(".", 1) || h.Op("@", 1))
        return Refuse("schema-qualified names", pd);
    sp->vcTable = NameOf(*h.At());
    ++h.k;
    return true;
}

// [REFERENCING ...] [FOR EACH ROW] [ENABLE] [WHEN (condition)], in any order
bool ParseOptions(Hdr& h, TrgSpec* sp, Diag* pd)
{
    for (;;) {
        if (h.Kw("REFERENCING")) {
            ++h.k;
            while (h.Kw("OLD") || h.Kw("NEW") || h.Kw("PARENT")) {
                if (h.Kw("PARENT"))
                    return Refuse("REFERENCING PARENT", pd);
                const bool fNew = h.Kw("NEW");
                ++h.k;
                if (h.Kw("AS"))
                    ++h.k;
                if (!h.At() || h.At()->k != Tk::Id) {
                    *pd = MakeError(-4079);
                    return false;
                }
                (fNew ? sp->vcNew : sp->vcOld) = h.At()->up;
                ++h.k;
            }
        } else if (h.Kw("FOR") && h.Kw("EACH", 1) && h.Kw("ROW", 2)) {
            sp->fRow = true;
            h.k += 3;
        } else if (h.Kw("FOLLOWS") || h.Kw("PRECEDES")) {
            return Refuse("FOLLOWS and PRECEDES", pd);
        } else if (h.Kw("DISABLE")) {
            return Refuse("triggers created disabled", pd);
        } else if (h.Kw("ENABLE")) {
            ++h.k;
        } else if (h.Kw("WHEN")) {
            ++h.k;
            size_t close = h.Op("(") ? MatchParen(h.t, h.s[h.k], h.t.size()) : h.t.size();
            if (close >= h.t.size()) {
                *pd = MakeError(-907);
                return false;
            }
            sp->when.assign(h.t.begin() + static_cast<long>(h.s[h.k]) + 1, h.t.begin() + static_cast<long>(close));
            while (h.k < h.s.size() && h.s[h.k] <= close)
                ++h.k;
        } else {
            return true;
        }
    }
}

bool ParseTrigger(const std::string& text, TrgSpec* sp, Diag* pd)
{
    Hdr h;
    h.t = Tokenize(text);
    h.s = Sig(h.t, 0, h.t.size());
    h.k = 1;   // after CREATE
    if (h.Kw("OR") && h.Kw("REPLACE", 1)) {
        sp->fReplace = true;
        h.k += 2;
    }
    ++h.k;   // TRIGGER
    if (!h.At() || !IsName(*h.At())) {
        *pd = MakeError(-4070);
        return false;
    }
    if (h.Op(".", 1))
        return Refuse("schema-qualified names", pd);
    sp->vcName = NameOf(*h.At());
    ++h.k;
    if (h.Kw("INSTEAD"))
        return Refuse("INSTEAD OF triggers", pd);
    if (h.Kw("FOR"))
        return Refuse("compound triggers", pd);
    if (!h.Kw("BEFORE") && !h.Kw("AFTER")) {
        *pd = MakeError(-4071);
        return false;
    }
    sp->fBefore = h.Kw("BEFORE");
    ++h.k;
    if (!ParseEvents(h, sp, pd) || !ParseOptions(h, sp, pd))
        return false;
    if (h.Kw("COMPOUND"))
        return Refuse("compound triggers", pd);
    const std::vector<Tok>& t = h.t;
    if (h.Kw("CALL")) {
        // CALL routine(args): a block of that one call
        size_t e = t.size();
        while (e > h.s[h.k] + 1 && (t[e - 1].k == Tk::Ws || IsOp(t[e - 1], ";") || IsOp(t[e - 1], "/")))
            --e;
        std::string call;
        for (size_t i = h.s[h.k] + 1; i < e; ++i)
            call += t[i].s;
        sp->vcBody = "BEGIN " + call + "; END;";
        return true;
    }
    if (!h.Kw("DECLARE") && !h.Kw("BEGIN")) {
        *pd = MakeError(-4079);
        return false;
    }
    for (size_t i = h.s[h.k]; i < t.size(); ++i)
        sp->vcBody += t[i].s;
    return true;
}

// The body with each :NEW.col and :OLD.col (or their REFERENCING names) as one bind
// ":NEW$COL", which the PL/SQL subset takes as any bind. *pfBad: a bind that is not one
// of those (Oracle's PLS-00049).
std::string NormalizeBody(const TrgSpec& sp, std::vector<BindRef>* pRefs, bool* pfBad, Diag* pd)
{
    std::vector<Tok> t = Tokenize(sp.vcBody);
    std::string out;
    *pfBad = false;
    for (size_t i = 0; i < t.size(); ++i) {
        const Tok& k = t[i];
        if (k.k == Tk::Id && (k.up == "INSERTING" || k.up == "UPDATING" || k.up == "DELETING")) {
            *pd = MakeError(-3001, "the conditional predicates INSERTING, UPDATING and DELETING");
            return std::string();
        }
        if (k.k != Tk::Bind) {
            out += k.s;
            continue;
        }
        const bool fNew = k.up == sp.vcNew;
        const bool fOld = k.up == sp.vcOld;
        size_t d = NextSig(t, i + 1, t.size());
        size_t c = d < t.size() ? NextSig(t, d + 1, t.size()) : t.size();
        if ((!fNew && !fOld) || d >= t.size() || !IsOp(t[d], ".") || c >= t.size() || !IsName(t[c])) {
            *pfBad = true;
            out += k.s;
            continue;
        }
        std::string col = UpperAscii(NameOf(t[c]));
        for (char ch : col)
            if (!(isalnum(static_cast<unsigned char>(ch)) || ch == '_' || ch == '$' || ch == '#')) {
                *pd = MakeError(-3001, "a quoted column name of other characters after :NEW or :OLD");
                return std::string();
            }
        BindRef r{fNew, col};
        bool fSeen = false;
        for (const BindRef& x : *pRefs)
            fSeen = fSeen || (x.fNew == r.fNew && x.vcCol == r.vcCol);
        if (!fSeen)
            pRefs->push_back(r);
        out += ":" + r.Key();
        i = c;
    }
    return out;
}

// The WHEN condition as the native part of event ev evaluates it: NEW.col and OLD.col
// (or their REFERENCING names) as SQLite names them, the side an event lacks as NULL.
// False when it cannot be a native condition (it names a bind).
bool WhenFor(const TrgSpec& sp, char ev, std::string* pOut)
{
    const std::vector<Tok>& t = sp.when;
    std::string text;
    for (size_t i = 0; i < t.size(); ++i) {
        const Tok& k = t[i];
        if (k.k == Tk::Bind)
            return false;
        const bool fNew = k.k == Tk::Id && k.up == sp.vcNew;
        const bool fOld = k.k == Tk::Id && k.up == sp.vcOld;
        size_t d = NextSig(t, i + 1, t.size());
        if ((fNew || fOld) && d < t.size() && IsOp(t[d], ".")) {
            size_t c = NextSig(t, d + 1, t.size());
            if (c >= t.size() || !IsName(t[c]))
                return false;
            if ((fNew && ev == kEventDelete) || (fOld && ev == kEventInsert))
                text += "NULL";
            else
                text += std::string(fNew ? "NEW." : "OLD.") + SqlQuote(NameOf(t[c]), '"');
            i = c;
            continue;
        }
        text += k.s;
    }
    std::vector<Tok> w = Tokenize(text);
    RwOut out;
    Diag d;
    if (!RewriteSql(w, 0, w.size(), &out, &d) || !out.vBinds.empty())
        return false;
    *pOut = "(" + out.sql + ")";   // one expression, whatever its text
    return true;
}

const char* EventWord(char ev)
{
    return ev == kEventInsert ? "INSERT" : ev == kEventUpdate ? "UPDATE" : "DELETE";
}

std::string RowPartName(const std::string& name, char ev) { return "ORART$R$" + name + "$" + ev; }
std::string StmtPartName(const std::string& name) { return "ORART$S$" + name; }

// The run time's own statements: its tables and parts named ORART$.
struct Internal {
    Session* ps;
    explicit Internal(Session* p) : ps(p) { ps->cInternal++; }
    ~Internal() { ps->cInternal--; }
    Internal(const Internal&) = delete;
    Internal& operator=(const Internal&) = delete;
};

// Runs sql with texts bound to ?1, ?2 ... and hands each row to f; false on an error.
template <typename F>
bool EachRow(Session* ps, const char* sql, std::initializer_list<std::string_view> args, F f, Diag* pd)
{
    sqlite3_stmt* p = nullptr;
    int rc = sqlite3_prepare_v2(ps->db, sql, -1, &p, nullptr);
    if (rc == SQLITE_OK) {
        int i = 0;
        for (std::string_view a : args) {
            if (++i > sqlite3_bind_parameter_count(p))
                break;
            sqlite3_bind_text(p, i, a.data(), static_cast<int>(a.size()), SQLITE_TRANSIENT);
        }
        while ((rc = sqlite3_step(p)) == SQLITE_ROW)
            f(p);
    }
    sqlite3_finalize(p);
    if (rc != SQLITE_DONE && rc != SQLITE_OK) {
        *pd = SqliteError(ps, rc, nullptr);
        return false;
    }
    return true;
}

// A statement that returns no rows.
bool RunWith(Session* ps, const char* sql, std::initializer_list<std::string_view> args, Diag* pd)
{
    return EachRow(ps, sql, args, [](sqlite3_stmt*) {}, pd);
}

std::string ColText(sqlite3_stmt* p, int i)
{
    const unsigned char* s = sqlite3_column_text(p, i);
    return s ? reinterpret_cast<const char*>(s) : std::string();
}

// Drops the native parts of the trigger name.
bool DropParts(Session* ps, const std::string& name, Diag* pd)
{
    Internal in(ps);
    std::vector<std::string> parts;
    if (!EachRow(ps,
                 "SELECT name FROM main.sqlite_schema WHERE type = 'trigger' AND (name = 'ORART$S$' || ?1 OR "
                 "name IN ('ORART$R$' || ?1 || '$I', 'ORART$R$' || ?1 || '$U', 'ORART$R$' || ?1 || '$D'))",
                 {name}, [&](sqlite3_stmt* p) { parts.push_back(ColText(p, 0)); }, pd))
        return false;
    for (const std::string& part : parts)
        if (!ExecInternal(ps, ("DROP TRIGGER main." + SqlQuote(part, '"')).c_str(), pd))
            return false;
    return true;
}

// The type of the unit of this name in the catalogue, "" when there is none.
bool UnitType(Session* ps, const std::string& name, std::string* pType, Diag* pd)
{
    Internal in(ps);
    pType->clear();
    return EachRow(ps, "SELECT TYPE FROM ORART$SOURCE WHERE NAME = ?1", {name},
                   [&](sqlite3_stmt* p) { *pType = ColText(p, 0); }, pd);
}

// A statement that compiles every native part of table for event ev (run never).
std::string Probe(const std::string& tableSql, const std::vector<std::string>& cols, char ev)
{
    if (ev == kEventInsert)
        return "INSERT INTO " + tableSql + " DEFAULT VALUES";
    if (ev == kEventDelete)
        return "DELETE FROM " + tableSql + " WHERE 0";
    std::string set;
    for (const std::string& c : cols)
        set += (set.empty() ? "" : ", ") + SqlQuote(c, '"') + " = " + SqlQuote(c, '"');
    return "UPDATE " + tableSql + " SET " + set + " WHERE 0";
}

// The native parts of a trigger that compiles: false (nothing made) when SQLite cannot
// compile them, as when the WHEN condition names what the table does not have.
bool MakeValidParts(Session* ps, const TrgSpec& sp, const std::string& who, const std::string& tableSql,
                    const std::vector<std::string>& cols, const std::string& body, const std::vector<BindRef>& refs)
{
    Diag d;
    if (!sp.fRow) {
        return ExecInternal(ps, ("CREATE TRIGGER main." + SqlQuote(StmtPartName(sp.vcName), '"') + " AFTER DELETE ON " +
                                 tableSql + " WHEN 0 BEGIN SELECT 1; END")
                                    .c_str(),
                            &d);
    }
    for (char ev : sp.vcEvents) {
        std::string when;
        if (!sp.when.empty() && !WhenFor(sp, ev, &when))
            return false;
        std::string sql = "CREATE TRIGGER main." + SqlQuote(RowPartName(sp.vcName, ev), '"') + " " +
                          (sp.fBefore ? "BEFORE " : "AFTER ") + EventWord(ev);
        if (ev == kEventUpdate && !sp.vCols.empty()) {
            sql += " OF ";
            for (size_t i = 0; i < sp.vCols.size(); ++i)
                sql += (i ? ", " : "") + SqlQuote(sp.vCols[i], '"');
        }
        sql += " ON " + tableSql + " FOR EACH ROW";
        if (!when.empty())
            sql += " WHEN " + when;
        sql += " BEGIN SELECT " + std::string(kFireFunction) + "(" + SqlQuote(who) + ", " + SqlQuote(body);
        for (const BindRef& r : refs) {
            if ((r.fNew && ev == kEventDelete) || (!r.fNew && ev == kEventInsert))
                continue;   // NULL in the body, as Oracle gives it
            sql += ", " + SqlQuote(r.Key()) + ", " + (r.fNew ? "NEW." : "OLD.") + SqlQuote(r.vcCol, '"');
        }
        sql += "); END";
        if (!ExecInternal(ps, sql.c_str(), &d))
            return false;
    }
    // compiled as the caller's statements will compile them, the guard in place
    for (char ev : sp.vcEvents) {
        const std::string probe = Probe(tableSql, cols, ev);
        sqlite3_stmt* p = nullptr;
        int rc = sqlite3_prepare_v2(ps->db, probe.c_str(), -1, &p, nullptr);
        sqlite3_finalize(p);
        if (rc != SQLITE_OK)
            return false;
    }
    return true;
}

// The parts of a trigger kept INVALID: each event's part answers ORA-04098.
bool MakeInvalidParts(Session* ps, const TrgSpec& sp, const std::string& who, const std::string& tableSql,
                      Diag* pd)
{
    if (!sp.fRow)
        return ExecInternal(ps, ("CREATE TRIGGER main." + SqlQuote(StmtPartName(sp.vcName), '"') +
                                 " AFTER DELETE ON " + tableSql + " WHEN 0 BEGIN SELECT 1; END")
                                    .c_str(),
                            pd);
    for (char ev : sp.vcEvents) {
        std::string sql = "CREATE TRIGGER main." + SqlQuote(RowPartName(sp.vcName, ev), '"') + " BEFORE " +
                          EventWord(ev) + " ON " + tableSql + " FOR EACH ROW BEGIN SELECT " + kFireFunction + "(" +
                          SqlQuote(who) + ", NULL); END";
        if (!ExecInternal(ps, sql.c_str(), pd))
            return false;
    }
    return true;
}

// A trigger's body run with its binds, the messages of a failure stacked as Oracle does.
bool FireBody(Session* ps, const std::string& who, const PlBlock& blk, std::map<std::string, sqlite3_value*>& binds,
              bool fRow, Diag* pd)
{
    if (ps->cFireDepth >= kMaxFireDepth) {
        *pd = MakeError(-36, std::to_string(kMaxFireDepth));
        return false;
    }
    ps->cFireDepth++;
    ps->cRowFiring += fRow;
    int iLine = 0;
    bool fOk = RunTriggerBody(ps, blk, binds, &iLine, pd);
    ps->cRowFiring -= fRow;
    ps->cFireDepth--;
    if (!fOk) {
        std::string quoted = who;
        size_t dot = quoted.find('.');
        if (dot != std::string::npos)
            quoted = quoted.substr(0, dot) + "\".\"" + quoted.substr(dot + 1);
        pd->vcMsg += "\nORA-06512: at \"" + quoted + "\", line " + std::to_string(iLine > 0 ? iLine : 1) + "\n" +
                     MakeError(-4088, who).vcMsg;
    }
    return fOk;
}

void FnFire(sqlite3_context* c, int argc, sqlite3_value** argv)
{
    Session* ps = static_cast<DbHandle*>(sqlite3_user_data(c))->ps;
    if (!ps || argc < 2 || argc % 2 != 0) {
        sqlite3_result_error(c, "ORA-00600: internal error code, arguments: [trigger call]", -1);
        return;
    }
    if (ps->fNoFire) {
        sqlite3_result_null(c);   // TRUNCATE fires no trigger
        return;
    }
    const char* w = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const std::string who = w ? w : "";
    const unsigned char* body = sqlite3_value_text(argv[1]);
    std::shared_ptr<PlBlock> blk;
    if (body) {
        const std::string text(reinterpret_cast<const char*>(body));
        auto it = ps->trg.bodies.find(text);
        if (it != ps->trg.bodies.end()) {
            blk = it->second;
        } else {
            Diag d;
            if (ParseTriggerBody(text, &blk, &d)) {
                if (ps->trg.bodies.size() >= kBodiesKept)
                    ps->trg.bodies.clear();
                ps->trg.bodies[text] = blk;
            }
        }
    }
    if (!blk) {
        sqlite3_result_error(c, MakeError(-4098, who).vcMsg.c_str(), -1);
        return;
    }
    std::map<std::string, sqlite3_value*> binds;
    for (int k = 2; k + 1 < argc; k += 2) {
        const unsigned char* key = sqlite3_value_text(argv[k]);
        if (key)
            binds[reinterpret_cast<const char*>(key)] = argv[k + 1];
    }
    Diag d;
    if (!FireBody(ps, who, *blk, binds, true, &d)) {
        sqlite3_result_error(c, d.vcMsg.c_str(), static_cast<int>(d.vcMsg.size()));
        return;
    }
    sqlite3_result_null(c);
}

// The owner shown in messages: the account that created the trigger.
std::string Who(const std::string& owner, const std::string& name) { return owner + "." + name; }

// The statement triggers of the database, read again when the schema changed since.
bool CurrentStmtTriggers(Session* ps, Diag* pd)
{
    TriggerCache& tc = ps->trg;
    if (tc.fChecked)
        return true;
    Internal in(ps);
    DbHandle* h = ps->pHandle;
    if (!h->pSchemaVer &&
        sqlite3_prepare_v3(ps->db, "PRAGMA main.schema_version", -1, SQLITE_PREPARE_PERSISTENT, &h->pSchemaVer,
                           nullptr) != SQLITE_OK) {
        *pd = SqliteError(ps, SQLITE_ERROR, nullptr);
        return false;
    }
    int rc = sqlite3_step(h->pSchemaVer);
    const int iSchema = rc == SQLITE_ROW ? sqlite3_column_int(h->pSchemaVer, 0) : -1;
    sqlite3_reset(h->pSchemaVer);
    if (rc != SQLITE_ROW) {
        *pd = SqliteError(ps, rc, nullptr);
        return false;
    }
    if (iSchema != tc.iSchema) {
        std::vector<std::shared_ptr<const StmtTrigger>> v;
        Diag d;
        bool fOk = EachRow(ps,
                           "SELECT S.NAME, S.OWNER, S.TEXT, S.STATUS, M.tbl_name FROM ORART$SOURCE S "
                           "JOIN main.sqlite_schema M ON M.type = 'trigger' AND M.name = 'ORART$S$' || S.NAME "
                           "WHERE S.TYPE = 'TRIGGER' ORDER BY S.CREATED, S.NAME",
                           {}, [&](sqlite3_stmt* p) {
                               TrgSpec sp;
                               Diag dParse;
                               auto st = std::make_shared<StmtTrigger>();
                               st->vcWho = Who(ColText(p, 1), ColText(p, 0));
                               st->vcTable = UpperAscii(ColText(p, 4));
                               if (ParseTrigger(ColText(p, 2), &sp, &dParse)) {
                                   st->fBefore = sp.fBefore;
                                   st->vcEvents = sp.vcEvents;
                                   st->vCols = sp.vCols;
                                   if (ColText(p, 3) == "VALID")
                                       ParseTriggerBody(sp.vcBody, &st->pBody, &dParse);
                               }
                               v.push_back(std::move(st));
                           }, &d);
        // a database made before units were kept has no triggers either
        if (!fOk && d.iCode != -942) {
            *pd = d;
            return false;
        }
        tc.vStmt.swap(v);
        tc.iSchema = iSchema;
    }
    tc.fChecked = true;
    return true;
}

bool Matches(const StmtTrigger& st, const DmlTarget& tg)
{
    if (st.vcTable != tg.vcTable || st.vcEvents.find(tg.cEvent) == std::string::npos)
        return false;
    if (tg.cEvent != kEventUpdate || st.vCols.empty())
        return true;
    for (const std::string& c : st.vCols)
        if (std::find(tg.vSetCols.begin(), tg.vSetCols.end(), c) != tg.vSetCols.end())
            return true;
    return false;
}

bool FireStmtTriggers(Session* ps, const DmlTarget& tg, bool fBefore, Diag* pd)
{
    // a copy: a trigger's own DDL cannot run, but its body may read the list again
    std::vector<std::shared_ptr<const StmtTrigger>> list = ps->trg.vStmt;
    for (const auto& st : list) {
        if (st->fBefore != fBefore || !Matches(*st, tg))
            continue;
        if (!st->pBody) {
            *pd = MakeError(-4098, st->vcWho);
            return false;
        }
        std::map<std::string, sqlite3_value*> none;
        if (!FireBody(ps, st->vcWho, *st->pBody, none, false, pd))
            return false;
    }
    return true;
}

bool AnyMatch(const Session* ps, const DmlTarget& tg)
{
    for (const auto& st : ps->trg.vStmt)
        if (Matches(*st, tg))
            return true;
    return false;
}

// Statement triggers fired inside a row trigger's body run within the statement that fired
// it: SQLite opens no savepoint there, and that statement undoes all when one fails.
bool UsesSavepoint(const Session* ps) { return ps->cRowFiring == 0; }

// DROP TRIGGER name / ALTER TRIGGER name ...: the name as kept, or false with the error.
bool TriggerName(const std::string& text, size_t iName, std::string* pName, std::vector<Tok>* pt,
                 std::vector<size_t>* ps, Diag* pd)
{
    *pt = Tokenize(text);
    *ps = Sig(*pt, 0, pt->size());
    const std::vector<Tok>& t = *pt;
    const std::vector<size_t>& s = *ps;
    if (!s.empty() && IsOp(t[s.back()], ";")) {
        *pd = MakeError(-911);
        return false;
    }
    if (iName >= s.size() || !IsName(t[s[iName]])) {
        *pd = MakeError(-4070);
        return false;
    }
    if (iName + 1 < s.size() && IsOp(t[s[iName + 1]], "."))
        return Refuse("schema-qualified names", pd);
    *pName = NameOf(t[s[iName]]);
    return true;
}

}  // namespace

bool CreateTrigger(Session* ps, const std::string& text, bool* pfValid, Diag* pd)
{
    TrgSpec sp;
    if (!ParseTrigger(text, &sp, pd))
        return false;
    std::vector<BindRef> refs;
    bool fBadBind = false;
    Diag d;
    const std::string body = NormalizeBody(sp, &refs, &fBadBind, &d);
    if (d.iCode) {
        *pd = d;
        return false;
    }
    std::shared_ptr<PlBlock> blk;
    if (!ParseTriggerBody(body, &blk, &d)) {
        *pd = MakeError(-3001, "a trigger body outside the PL/SQL subset: " + d.vcMsg);
        return false;
    }
    if (AssignsBind(*blk))
        return Refuse("assigning :NEW or :OLD values in a trigger", pd);
    if (!sp.fRow && !refs.empty()) {
        *pd = MakeError(-4082);
        return false;
    }
    if (!sp.fRow && !sp.when.empty()) {
        *pd = MakeError(-4077);
        return false;
    }
    if (IsOwnTable(sp.vcTable.c_str())) {
        *pd = MakeError(-1031);
        return false;
    }
    std::string tableName, tableType;
    std::vector<std::string> cols;
    {
        Internal in(ps);
        if (!EachRow(ps,
                     "SELECT name, type FROM main.sqlite_schema WHERE type IN ('table', 'view') AND "
                     "name = ?1 COLLATE NOCASE",
                     {sp.vcTable}, [&](sqlite3_stmt* p) {
                         tableName = ColText(p, 0);
                         tableType = ColText(p, 1);
                     }, pd))
            return false;
        if (!tableName.empty() &&
            !EachRow(ps, "SELECT name FROM pragma_table_info(?1)", {tableName},
                     [&](sqlite3_stmt* p) { cols.push_back(UpperAscii(ColText(p, 0))); }, pd))
            return false;
    }
    if (tableName.empty()) {
        *pd = MakeError(-942);
        return false;
    }
    if (tableType == "view") {
        *pd = MakeError(-25001);
        return false;
    }
    for (const std::string& c : sp.vCols)
        if (std::find(cols.begin(), cols.end(), c) == cols.end()) {
            *pd = MakeError(-904, "\"" + c + "\"");
            return false;
        }
    // what Oracle reports as compile errors keeps the trigger INVALID
    bool fValid = !fBadBind;
    for (const BindRef& r : refs)
        fValid = fValid && std::find(cols.begin(), cols.end(), r.vcCol) != cols.end();
    if (!BeginWrite(ps, pd))
        return false;
    std::string had;
    if (!UnitType(ps, sp.vcName, &had, pd))
        return false;
    if (!had.empty() && had != "TRIGGER") {
        *pd = MakeError(-955);
        return false;
    }
    if (!had.empty() && !sp.fReplace) {
        *pd = MakeError(-4081, sp.vcName);
        return false;
    }
    if (!had.empty() && !DropParts(ps, sp.vcName, pd))
        return false;
    const std::string who = Who(ps->vcUser, sp.vcName);
    const std::string tableSql = "main." + SqlQuote(tableName, '"');
    if (fValid && !MakeValidParts(ps, sp, who, tableSql, cols, body, refs)) {
        fValid = false;
        if (!DropParts(ps, sp.vcName, pd))
            return false;
    }
    if (!fValid && !MakeInvalidParts(ps, sp, who, tableSql, pd))
        return false;
    Internal in(ps);
    if (!RunWith(ps,
                 "INSERT OR REPLACE INTO ORART$SOURCE(NAME, TYPE, OWNER, TEXT, STATUS, CREATED) "
                 "VALUES (?1, 'TRIGGER', ?2, ?3, ?4, datetime('now','localtime'))",
                 {sp.vcName, ps->vcUser, text, fValid ? "VALID" : "INVALID"}, pd))
        return false;
    *pfValid = fValid;
    return true;
}

bool DropTrigger(Session* ps, const std::string& text, Diag* pd)
{
    std::vector<Tok> t;
    std::vector<size_t> s;
    std::string name;
    if (!TriggerName(text, 2, &name, &t, &s, pd))
        return false;
    if (s.size() > 3) {
        *pd = MakeError(-933);
        return false;
    }
    if (!BeginWrite(ps, pd))
        return false;
    std::string had;
    if (!UnitType(ps, name, &had, pd))
        return false;
    if (had != "TRIGGER") {
        *pd = MakeError(-4080, name);
        return false;
    }
    if (!DropParts(ps, name, pd))
        return false;
    Internal in(ps);
    return RunWith(ps, "DELETE FROM ORART$SOURCE WHERE NAME = ?1 AND TYPE = 'TRIGGER'", {name}, pd);
}

bool AlterTrigger(Session* ps, const std::string& text, Diag* pd)
{
    std::vector<Tok> t;
    std::vector<size_t> s;
    std::string name;
    if (!TriggerName(text, 2, &name, &t, &s, pd))
        return false;
    // COMPILE [DEBUG]: a trigger here is compiled when it is created
    const bool fCompile = s.size() >= 4 && IsKw(t[s[3]], "COMPILE") &&
                          (s.size() == 4 || (s.size() == 5 && IsKw(t[s[4]], "DEBUG")));
    if (!fCompile) {
        if (s.size() >= 4 && (IsKw(t[s[3]], "ENABLE") || IsKw(t[s[3]], "DISABLE") || IsKw(t[s[3]], "RENAME")))
            return Refuse("ALTER TRIGGER ENABLE, DISABLE or RENAME", pd);
        *pd = MakeError(-922);
        return false;
    }
    std::string had;
    if (!UnitType(ps, name, &had, pd))
        return false;
    if (had != "TRIGGER") {
        *pd = MakeError(-4080, name);
        return false;
    }
    return true;
}

void ForgetOrphanTriggers(Session* ps)
{
    Diag d;
    ExecInternal(ps,
                 "DELETE FROM ORART$SOURCE WHERE TYPE = 'TRIGGER' AND NOT EXISTS (SELECT 1 FROM main.sqlite_schema M "
                 "WHERE M.type = 'trigger' AND (M.name = 'ORART$S$' || NAME OR M.name IN ('ORART$R$' || NAME || "
                 "'$I', 'ORART$R$' || NAME || '$U', 'ORART$R$' || NAME || '$D')))",
                 &d);
}

bool InstallTriggerFunction(sqlite3* db, DbHandle* h)
{
    // innocuous: the native parts call it from a schema that is not trusted; the guard lets
    // only those parts call it
    return sqlite3_create_function_v2(db, kFireFunction, -1, SQLITE_UTF8 | SQLITE_INNOCUOUS, h, FnFire, nullptr,
                                      nullptr, nullptr) == SQLITE_OK;
}

bool IsTriggerFunction(const char* name) { return name && strcasecmp(name, kFireFunction) == 0; }

bool IsTriggerPart(const char* name)
{
    return name && (strncmp(name, "ORART$R$", 8) == 0 || strncmp(name, "ORART$S$", 8) == 0);
}

bool BeginStmtTriggers(Session* ps, const DmlTarget& tg, bool* pfFiring, Diag* pd)
{
    *pfFiring = false;
    if (!CurrentStmtTriggers(ps, pd))
        return false;
    if (!AnyMatch(ps, tg))
        return true;
    if (UsesSavepoint(ps) && !ExecInternal(ps, "SAVEPOINT orart_stmt", pd))
        return false;
    *pfFiring = true;
    if (FireStmtTriggers(ps, tg, true, pd))
        return true;
    EndStmtTriggers(ps, tg, false, true, nullptr);
    *pfFiring = false;
    return false;
}

bool EndStmtTriggers(Session* ps, const DmlTarget& tg, bool fOk, bool fUndo, Diag* pd)
{
    if (fOk && !FireStmtTriggers(ps, tg, false, pd)) {
        fOk = false;
        fUndo = true;
    }
    if (UsesSavepoint(ps)) {
        Diag d;
        if (!fOk && fUndo)
            ExecInternal(ps, "ROLLBACK TO orart_stmt", &d);
        ExecInternal(ps, "RELEASE orart_stmt", &d);
    }
    return fOk;
}

}  // namespace orart
