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

struct RwOut {
    std::string sql;
    std::vector<std::string> vBinds;    // bind names in order of occurrence
    std::vector<bool> vKeepCase;
    std::vector<bool> vTextItem;        // select items that are TO_CHAR calls
    bool fTopSelectSeen = false;
    bool fKeepCaseValid = true;
    // PL/SQL: identifiers to replace by binds (upper-case names), and the mode
    // that numbers binds by distinct name instead of by occurrence.
    const std::vector<std::string>* pVars = nullptr;
    bool fByName = false;
};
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
