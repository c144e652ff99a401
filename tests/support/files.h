// Private folders and the files in them.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// A fresh folder "<prefix>-XXXXXX" in the system's temporary folder, removed with
// everything in it at the end; its path is empty when it could not be made.
class TempDir {
public:
    explicit TempDir(const char* prefix = "dbgate-test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Writes the file anew, its folders made first, with the given permission bits
// (files holding a password must be owner-only).
void WriteFile(const std::string& path, const std::string& text, mode_t mode = 0600);
// The file's bytes; empty when it cannot be read.
std::string ReadFile(const std::string& path);
// The text's lines without their line ends.
std::vector<std::string> SplitLines(const std::string& text);
std::vector<std::string> ReadLines(const std::string& path);
// The lines of a log file that start with the prefix; the file is emptied, so the
// next call sees only what was written after this one.
std::vector<std::string> TakeLines(const std::string& path, const std::string& prefix = "");
// The text with every LF written as CR LF.
std::string WithCrLf(const std::string& text);
