/*
 * Collects names from an export list, keeping its order, and from nm output, as a sorted set
 * without duplicates. nm runs through the shell, so lib sits in single quotes.
 */
#include "exports.h"

#include <cstdio>
#include <fstream>
#include <sstream>

std::vector<std::pair<int, std::string>> ExportLines(const std::string& path)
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

std::set<std::string> DefinedDynamicSymbols(const std::string& lib, const std::string& types)
{
    std::set<std::string> names;
    FILE* p = popen(("nm -D --defined-only '" + lib + "'").c_str(), "r");
    if (p == nullptr) return names;
    char buf[512];
    while (fgets(buf, sizeof buf, p) != nullptr) {
        std::istringstream fields(buf);
        std::string addr, type, name;
        fields >> addr >> type >> name;
        // Letter case counts: with the default types, "1130 T foo" adds foo but "1130 t foo" does
        // not.
        if (type.size() == 1 && types.find(type[0]) != std::string::npos) names.insert(name);
    }
    pclose(p);
    return names;
}
