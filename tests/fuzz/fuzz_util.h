// What the fuzz targets share: a private folder per process, files written from an
// input, inputs split into lines, the code set chosen by a byte, and a loud failure
// for a broken promise (libFuzzer keeps the input that caused it).
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

// A fresh folder, made once per process and removed at its end: under $TMPDIR, else in
// memory (/dev/shm) where files are rewritten for every input, else under /tmp.
inline const std::string& Dir()
{
    // Never destroyed: the removal at exit still needs the name.
    static const std::string* dir = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string base = tmp != nullptr && *tmp == '/' ? tmp : access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string tmpl = base + "/dbgate-fuzz-XXXXXX";
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        if (mkdtemp(buf.data()) == nullptr) std::abort();
        auto* name = new std::string(buf.data());
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(Dir(), ec);
        });
        return name;
    }();
    return *dir;
}

// Replaces the file with the bytes, owner-only.
inline void WriteFile(const std::string& path, std::string_view bytes)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) std::abort();
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) std::abort();
        done += static_cast<size_t>(n);
    }
    close(fd);
}

// Takes the first line (without its LF) off *rest.
inline std::string TakeLine(std::string_view* rest)
{
    size_t eol = rest->find('\n');
    std::string line(rest->substr(0, eol));
    rest->remove_prefix(eol == std::string_view::npos ? rest->size() : eol + 1);
    return line;
}

// The locale whose code set the character stepping follows.
inline void UseShiftJis(bool fSjis) { setenv("LC_ALL", fSjis ? "ja_JP.SJIS" : "C.UTF-8", 1); }

// A broken promise: say which and abort, so the input is kept as a finding.
[[noreturn]] inline void Broken(const char* what)
{
    std::fprintf(stderr, "broken promise: %s\n", what);
    std::abort();
}

}  // namespace fuzz
