/*
 * Makes throwaway folders and reads or writes whole files for tests. Filesystem failures are not
 * reported: the caller sees an empty path or text, or a missing file.
 */
#include "files.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace fs = std::filesystem;

TempDir::TempDir(const char* prefix)
{
    std::error_code ec;
    // mkdtemp replaces the X characters in tmpl itself, so tmpl is then the folder's real name.
    std::string tmpl = (fs::temp_directory_path(ec) / (std::string(prefix) + "-XXXXXX")).string();
    if (!ec && mkdtemp(tmpl.data()) != nullptr) path_ = tmpl;
}

TempDir::~TempDir()
{
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
}

void WriteFile(const std::string& path, const std::string& text, mode_t mode)
{
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
    }
    // Sets the exact bits, since the umask shapes a new file's mode and truncation keeps an old
    // one's.
    chmod(path.c_str(), mode);
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// "a\n\nb\n" gives "a", "" and "b": the last line end adds no empty line.
std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

std::vector<std::string> ReadLines(const std::string& path) { return SplitLines(ReadFile(path)); }

std::vector<std::string> TakeLines(const std::string& path, const std::string& prefix)
{
    std::vector<std::string> lines;
    for (std::string& l : ReadLines(path))
        if (l.rfind(prefix, 0) == 0) lines.push_back(std::move(l));
    // Empties the file after reading; lines that did not match are dropped too.
    std::ofstream(path, std::ios::trunc);
    return lines;
}

std::string WithCrLf(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}
