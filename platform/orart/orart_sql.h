// Tokens of SQL and PL/SQL text, shared by the statement builder and the PL/SQL subset.
#pragma once

#include "orart_int.h"

#include <string>
#include <vector>

namespace orart {

enum class Tk { Ws, Id, QId, Str, Num, Bind, Op };

struct Tok {
    Tk k;
    std::string s;      // text as written
    std::string up;     // Id: upper-case; Bind: upper-case name without ':'
    int32_t iSrc = -1;  // index in the tokens of the caller's text; -1: made by the layer
};

std::vector<Tok> Tokenize(const std::string& text);
// Index of the next token that is not white space, at or after i (n when none).
size_t NextSig(const std::vector<Tok>& t, size_t i, size_t n);
// Indexes of the tokens in [b, e) that are not white space.
std::vector<size_t> Sig(const std::vector<Tok>& t, size_t b, size_t e);
bool IsKw(const Tok& t, const char* kw);
bool IsOp(const Tok& t, const char* op);
// Index of the ')' that closes the '(' at i, or n.
size_t MatchParen(const std::vector<Tok>& t, size_t i, size_t n);
// Whether a select item (its tokens other than white space, s) ends in an alias:
// [AS] name after an operand.
bool NamesItself(const std::vector<Tok>& t, const std::vector<size_t>& s);

struct RwOut {
    std::string sql;
    std::vector<std::string> vBinds;    // bind names in order of occurrence
    std::vector<bool> vKeepCase;
    bool fTopSelectSeen = false;
    bool fKeepCaseValid = true;
    // PL/SQL: identifiers to replace by binds (upper-case names), and the mode
    // that numbers binds by distinct name instead of by occurrence.
    const std::vector<std::string>* pVars = nullptr;
    bool fByName = false;
    // The database an INSERT or UPDATE writes: values for NUMBER columns with a scale are
    // rounded to it. Null: written as given.
    sqlite3* db = nullptr;
    // With db: a value that is a bind alone is rounded by the binder (BindRow), which
    // finds the scale of each bind here (kNoScale: none); else in the text.
    bool fBindScales = false;
    std::vector<int16_t> vBindScale;
};
// Tokens [b, e) of t with Oracle's expression grammar made explicit for SQLite (orart_expr.cpp):
// divisions exact, || among + and -, ORDER BY's NULLs as Oracle orders them, casts to a
// number with a scale rounded. Tokens it adds have iSrc -1.
void ShapeExpressions(const std::vector<Tok>& t, size_t b, size_t e, std::vector<Tok>* out);
// An INSERT or UPDATE in tokens [b, e) with each value written to a NUMBER column with a
// scale rounded to it as Oracle stores it (orart_expr.cpp); false, *out empty, when the
// statement writes no such column or is not understood (it then runs as written).
// pBare (optional): a value that is a bind alone is left to the binder, which learns
// (its place among the binds of [b, e), scale) here.
bool RoundWrites(sqlite3* db, const std::vector<Tok>& t, size_t b, size_t e, std::vector<Tok>* out,
                 std::vector<std::pair<size_t, int>>* pBare = nullptr);
// Rewrites Oracle SQL in tokens [b, e) for SQLite; binds become ?N.
bool RewriteSql(const std::vector<Tok>& t, size_t b, size_t e, RwOut* out, Diag* pd);

// The target of an INSERT, UPDATE or DELETE in tokens [b, e); kEventNone for any other.
DmlTarget TargetOf(const std::vector<Tok>& t, size_t b, size_t e);

// SELECT ... FOR UPDATE [OF col, ...] [NOWAIT | WAIT n]: how long OPEN may wait for the
// lock in *piWaitMs, kNotForUpdate without FOR UPDATE; false for what is refused.
bool ForUpdateWait(const std::vector<Tok>& t, int* piWaitMs, Diag* pd);

// A literal in quotes q, a quote inside doubled: '...' for text, "..." for a name.
std::string SqlQuote(const std::string& s, char q = '\'');

}  // namespace orart
