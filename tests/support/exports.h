// A library's exported names read two independent ways: the export list kept beside
// the sources ("ordinal name" lines, "#" for comments) and the dynamic symbols nm sees
// defined in the built library.
#pragma once

#include <set>
#include <string>
#include <utility>
#include <vector>

// The (ordinal, name) lines of an export list, in file order.
std::vector<std::pair<int, std::string>> ExportLines(const std::string& path);
// The symbols the library defines for the dynamic linker whose nm type is one of
// `types`: by default its code and data.
std::set<std::string> DefinedDynamicSymbols(const std::string& lib, const std::string& types = "TWDBi");
