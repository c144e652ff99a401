// What the engine's trace tests share: the engine's lines of a trace and its
// statement lines.
#pragma once

#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

namespace eng {

// The text of every engine line: "hh:mm:ss | cliom:nnnnnn | text".
inline std::vector<std::string> EngineLines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const size_t at = line.find("| cliom:");
        if (at == std::string::npos || line.size() < at + 17 || line.compare(at + 14, 3, " | ") != 0) continue;
        out.push_back(line.substr(at + 17));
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
