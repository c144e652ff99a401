// Directories and paths.
#include "pf.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

namespace pf {

namespace {

// XDG base directories must be absolute; a relative one is ignored.
const char* XdgValue(const char* name)
{
    const char* v = PathEnv(name);
    return (v && v[0] == '/') ? v : nullptr;
}

std::string UserDir(const char* xdgName, const char* homeSuffix)
{
    if (const char* xdg = XdgValue(xdgName))
        return JoinPath(xdg, "dbgate");
    if (const char* home = PathEnv("HOME"))
        return JoinPath(JoinPath(home, homeSuffix), "dbgate");
    // No way to tell where the user's files are: an empty answer, never a relative path.
    return std::string();
}

std::string DirOf(const std::string& path)
{
    size_t i = path.rfind('/');
    if (i == std::string::npos)
        return std::string();
    if (i == 0)
        return "/";
    return path.substr(0, i);
}

}  // namespace

const char* PathEnv(const char* name)
{
    // An unset variable and an empty one mean the same to users.
    const char* v = secure_getenv(name);
    return (v && *v) ? v : nullptr;
}

std::string ConfigDir()
{
    const char* v = PathEnv("DBGATE_CONFIG_DIR");
    return v ? std::string(v) : std::string("/etc/dbgate");
}

std::string UserConfigDir() { return UserDir("XDG_CONFIG_HOME", ".config"); }

std::string UserDataDir() { return UserDir("XDG_DATA_HOME", ".local/share"); }

std::string ExeDir()
{
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return std::string();
    return DirOf(std::string(buf, static_cast<size_t>(n)));
}

std::string ModuleDirOf(const void* addr)
{
    Dl_info info{};
    struct link_map* map = nullptr;
    if (!addr || !dladdr1(addr, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP))
        return std::string();
    // The main program has an empty name in the link map (dladdr then reports argv[0]).
    if (!map || !map->l_name || !map->l_name[0] || !info.dli_fname)
        return ExeDir();
    std::string name = info.dli_fname;
    if (name[0] != '/') {
        char* full = realpath(name.c_str(), nullptr);
        if (!full)
            return std::string();
        name = full;
        std::free(full);
    }
    return DirOf(name);
}

bool FileExists(const std::string& path)
{
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string JoinPath(const std::string& dir, const std::string& name)
{
    if (dir.empty())
        return name;
    if (dir.back() == '/')
        return dir + name;
    return dir + "/" + name;
}

// Whole content of a small regular file (INI and registry files). O_NONBLOCK so a
// FIFO in place of the file cannot hang the caller.
bool ReadRegularFile(const std::string& path, std::string* out)
{
    out->clear();
    if (path.empty())
        return false;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return false;
    }
    const size_t cbSize = static_cast<size_t>(st.st_size);
    char buf[8192];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            close(fd);
            out->clear();
            return false;
        }
        if (n == 0)
            break;
        out->append(buf, static_cast<size_t>(n));
        // A short read that brings the text to the size fstat gave is the end: no
        // further read (one system call less on every connect). Any other count reads on.
        if (static_cast<size_t>(n) < sizeof buf && out->size() == cbSize)
            break;
    }
    close(fd);
    return true;
}

const std::string* FileSnapshot::Text(const std::string& path)
{
    for (const File& f : files_)
        if (f.path == path)
            return f.fFound ? &f.text : nullptr;
    ++cReads_;
    File f{path, false, std::string()};
    f.fFound = ReadRegularFile(path, &f.text);
    files_.push_back(std::move(f));
    return files_.back().fFound ? &files_.back().text : nullptr;
}

const std::string* ReadConfigText(const std::string& path, FileSnapshot* files,
                                  std::string* scratch)
{
    if (files != nullptr)
        return path.empty() ? nullptr : files->Text(path);
    return ReadRegularFile(path, scratch) ? scratch : nullptr;
}

}  // namespace pf
