// What the engine's trace tests share: the engine's lines of a trace and its
// statement lines.
#pragma once

#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

namespace eng {

// The text of every line of one trace source: "hh:mm:ss | cliom:nnnnnn | text"
// (vcSource: the engine's or another module's trace source).
inline std::vector<std::string> EngineLines(const std::string& text, const char* vcSource = "cliom")
{
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    const std::string mark = std::string("| ") + vcSource + ":";
    while (std::getline(in, line)) {
        const size_t at = line.find(mark);
        if (at == std::string::npos) continue;
        const size_t bar = line.find(" | ", at + 2);
        if (bar != std::string::npos) out.push_back(line.substr(bar + 3));
    }
    return out;
}

// An entry line "----- <entry>" or a statement line "*** EXEC SQL ... ***".
inline bool IsStatementLine(const std::string& s)
{
    return s.rfind("----- ", 0) == 0 ||
           (s.rfind("*** EXEC SQL ", 0) == 0 && s.size() > 17 && s.substr(s.size() - 4) == " ***");
}

// The entry and statement lines of the engine.
inline std::vector<std::string> StatementLines(const std::string& text)
{
    std::vector<std::string> out;
    for (const std::string& s : EngineLines(text))
        if (IsStatementLine(s)) out.push_back(s);
    return out;
}

inline void Add(std::vector<std::string>* v, std::initializer_list<const char*> lines)
{
    for (const char* l : lines) v->emplace_back(l);
}

}  // namespace eng
