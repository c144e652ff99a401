// Where the build puts its libraries, and the file of one of them.
#pragma once

#include <string>

namespace tsup {

// DBGATE_TEST_LIBDIR as the test runner sets it, else the build's own library folder.
std::string LibDir();
// <dir>/lib<name>.so
std::string LibPath(const std::string& name, const std::string& dir = LibDir());

}  // namespace tsup
