// Reading a library's exported names two independent ways: the export list kept beside
// the sources ("ordinal name" lines, "#" for comments) and the dynamic symbols nm sees
// defined in the built library.
#pragma once

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

// The (ordinal, name) lines of an export list, in file order.
inline std::vector<std::pair<int, std::string>> ExportLines(const std::string& path)
{
    std::vector<std::pair<int, std::string>> lines;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        int ordinal = 0;
        std::string name;
        fields >> ordinal >> name;
        lines.emplace_back(ordinal, name);
    }
    return lines;
}

// Code and data symbols the library defines for the dynamic linker.
inline std::set<std::string> DefinedDynamicSymbols(const std::string& lib)
{
    std::set<std::string> names;
    FILE* p = popen(("nm -D --defined-only " + lib).c_str(), "r");
    if (p == nullptr) return names;
    char buf[512];
    while (fgets(buf, sizeof buf, p) != nullptr) {
        std::istringstream fields(buf);
        std::string addr, type, name;
        fields >> addr >> type >> name;
        if (type == "T" || type == "W" || type == "D" || type == "B" || type == "i") names.insert(name);
    }
    pclose(p);
    return names;
}
