// Directories and paths.
#include "pf.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <unordered_map>

namespace pf {

namespace {

// Set and non-empty, as an unset variable and an empty one mean the same to users.
const char* EnvValue(const char* name)
{
    const char* v = std::getenv(name);
    return (v && *v) ? v : nullptr;
}

// XDG base directories must be absolute; a relative one is ignored.
const char* XdgValue(const char* name)
{
    const char* v = EnvValue(name);
    return (v && v[0] == '/') ? v : nullptr;
}

std::string UserDir(const char* xdgName, const char* homeSuffix)
{
    if (const char* xdg = XdgValue(xdgName))
        return JoinPath(xdg, "dbgate");
    if (const char* home = EnvValue("HOME"))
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

std::string ConfigDir()
{
    const char* v = EnvValue("DBGATE_CONFIG_DIR");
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

namespace {

// A file's identity and last change as stat answers them: same inode, size and
// change times mean the same content.
struct FileStamp {
    dev_t dev;
    ino_t ino;
    off_t size;
    timespec mtime, ctime;
};

bool SameStamp(const FileStamp& a, const FileStamp& b)
{
    return a.dev == b.dev && a.ino == b.ino && a.size == b.size &&
           a.mtime.tv_sec == b.mtime.tv_sec && a.mtime.tv_nsec == b.mtime.tv_nsec &&
           a.ctime.tv_sec == b.ctime.tv_sec && a.ctime.tv_nsec == b.ctime.tv_nsec;
}

FileStamp StampOf(const struct stat& st)
{
    return FileStamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

// File times tick coarsely, so two writes close together can leave the same stamp.
// Content read before its file has been still this long is read again next time.
const time_t kSettledSeconds = 2;

struct CachedFile {
    FileStamp stamp;
    std::string text;
};

// A few small files; the lock is held for a lookup or a copy, never across a read.
std::mutex g_filesLock;
std::unordered_map<std::string, CachedFile> g_files;

void Forget(const std::string& path)
{
    std::lock_guard<std::mutex> hold(g_filesLock);
    g_files.erase(path);
}

// Whole content of a small regular file (INI and registry files). O_NONBLOCK so a
// FIFO in place of the file cannot hang the caller.
bool ReadRegularFileUncached(const std::string& path, std::string* out)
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
    }
    close(fd);
    return true;
}

}  // namespace

// Every connect reads the same INI and registry files: content whose file has not
// changed since it was read, and had settled before, is answered from memory.
bool ReadRegularFile(const std::string& path, std::string* out)
{
    // A name that is missing, or no regular file, could not be opened as one either.
    struct stat st;
    if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        out->clear();
        if (!path.empty())
            Forget(path);
        return false;
    }
    FileStamp stamp = StampOf(st);
    {
        std::lock_guard<std::mutex> hold(g_filesLock);
        auto it = g_files.find(path);
        if (it != g_files.end() && SameStamp(it->second.stamp, stamp)) {
            *out = it->second.text;
            return true;
        }
    }
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    if (!ReadRegularFileUncached(path, out)) {
        Forget(path);
        return false;
    }
    // Kept only when the file is unchanged across the read and settled before it.
    struct stat after;
    if (stat(path.c_str(), &after) == 0 && SameStamp(StampOf(after), stamp) &&
        stamp.mtime.tv_sec + kSettledSeconds < now.tv_sec &&
        stamp.ctime.tv_sec + kSettledSeconds < now.tv_sec) {
        std::lock_guard<std::mutex> hold(g_filesLock);
        g_files[path] = CachedFile{stamp, *out};
    } else {
        Forget(path);
    }
    return true;
}

}  // namespace pf
