// Platform layer: what the libraries need of the operating system, decided once.
// Linked statically into every deliverable with hidden visibility, so each shared
// library carries its own copy and none binds to another's.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <list>
#include <mutex>
#include <string>
#include <string_view>

// A function on the road of every statement run. The compiler places these together, so
// a run touches few code pages; each costs a page walk again after a system call.
#define PF_HOT [[gnu::hot]]

namespace pf {

// ---- directories --------------------------------------------------------------
// The value of a variable that names a file, a folder or a library: null when it is
// unset or empty, and always in a secure-execution (set-user-id) process, which then
// takes the system defaults rather than a path of its caller's choosing.
const char* PathEnv(const char* name);
// Configuration directory (holds DBGATE_S.INI, DBGATE_M.INI, the machine registry
// file and, second in its search, DBINITRC): $DBGATE_CONFIG_DIR, else /etc/dbgate.
std::string ConfigDir();
// Per-user configuration directory: $XDG_CONFIG_HOME/dbgate, else $HOME/.config/dbgate.
std::string UserConfigDir();
// Per-user data directory: $XDG_DATA_HOME/dbgate, else $HOME/.local/share/dbgate.
std::string UserDataDir();
// Folder of the running executable (/proc/self/exe), without a trailing '/'.
std::string ExeDir();
// Folder of the shared object (or executable) that contains the given address.
std::string ModuleDirOf(const void* addr);
bool FileExists(const std::string& path);      // a regular file (follows links)
std::string JoinPath(const std::string& dir, const std::string& name);

// ---- configuration files read once for a task ------------------------------------
// The texts of the configuration files one task (a connect) consults, each read from
// disk at its first use and answered from memory after that, so a file is read once
// however many keys the task asks of it. It lives as long as the task, on its stack or
// in its record, never longer: a file changed after the task is read again by the next.
class FileSnapshot {
public:
    // The file's whole content, or null for a missing file and for anything that is not
    // a regular file (as ReadRegularFile answers). Valid while the snapshot lives.
    const std::string* Text(const std::string& path);
    size_t DiskReads() const { return cReads_; }   // files looked up on disk so far

private:
    struct File {
        std::string path;
        bool fFound;
        std::string text;
    };
    std::list<File> files_;   // a handful, searched in turn; a list keeps earlier texts in place
    size_t cReads_ = 0;
};

// ---- INI profile files --------------------------------------------------------
// A file name without '/' is looked up in ConfigDir(). Sections and keys compare
// case-insensitively; values are trimmed of blanks. Mirrors the profile calls:
// copies the value (or the default) into buf cut to size-1 bytes, answers the length.
// With a snapshot the file's text comes from it; without, from disk on every call.
uint32_t GetPrivateProfileString(const char* section, const char* key, const char* def,
                                 char* buf, uint32_t size, const char* file,
                                 FileSnapshot* files = nullptr);
// Integer reading: optional blanks, a sign, leading digits; anything else gives 0,
// a missing key gives the default.
int32_t GetPrivateProfileInt(const char* section, const char* key, int32_t def,
                             const char* file, FileSnapshot* files = nullptr);
std::string IniPath(const char* file);

// ---- text of configuration files -------------------------------------------------
// Shared by the INI and registry readers.
// Whole content of a small regular file; false for a missing file and for anything
// that is not a regular file (a FIFO, a folder), so a reader never blocks.
bool ReadRegularFile(const std::string& path, std::string* out);
// The same text through the snapshot when one is given, else read into *scratch;
// null where ReadRegularFile answers false.
const std::string* ReadConfigText(const std::string& path, FileSnapshot* files,
                                  std::string* scratch);
// Takes the next line off *rest, without its line ending ("\n" or "\r\n") and
// without the blanks around it.
std::string_view NextLine(std::string_view* rest);
std::string_view TrimBlanks(std::string_view s);   // blanks: spaces and tabs
// ASCII letters compare without case; every other byte as it is.
bool StartsNoCase(std::string_view s, std::string_view prefix);
bool EqualNoCase(std::string_view a, std::string_view b);

// ---- registry -----------------------------------------------------------------
// A read-only store in regedit export syntax:
//   [Software\Korvane\TAMBER/QUILLAM\6.00\ORACLE]
//   "MaxParam"=dword:00000100
//   "DBMSNAME"="text"
// HKEY_CURRENT_USER lives in UserConfigDir()/registry.reg, HKEY_LOCAL_MACHINE in
// ConfigDir()/registry.reg. Key paths and value names compare case-insensitively;
// '/' is an ordinary character of a key name.
enum class Hive { CurrentUser, LocalMachine };
std::string RegistryFile(Hive hive);
// Each query reads the hive's file from disk, or from the snapshot when one is given.
// True and *out set only when the key holds the value as dword data.
bool RegQueryDword(Hive hive, const char* keyPath, const char* valueName, uint32_t* out,
                   FileSnapshot* files = nullptr);
// True and *out set only when the key holds the value as string data.
bool RegQueryString(Hive hive, const char* keyPath, const char* valueName, std::string* out,
                    FileSnapshot* files = nullptr);
// True when the key exists in the hive (it may hold no value).
bool RegKeyExists(Hive hive, const char* keyPath, FileSnapshot* files = nullptr);

// ---- library loading ----------------------------------------------------------
// A driver name from a configuration file: an absolute path is used as given; a file
// name loses any ".dll"/".so" ending, is lower-cased and becomes lib<name>.so in dir.
std::string DriverPath(const char* name, const std::string& dir);
// RTLD_NOW | RTLD_LOCAL, plus RTLD_NODELETE when neverUnload. Null on failure.
void* LoadLibrary(const std::string& path, bool neverUnload);
void* GetProcAddress(void* lib, const char* name);
void FreeLibrary(void* lib);

// ---- locale, code sets and characters ------------------------------------------
enum class CodeSet { Utf8, Cp932 };
// The first non-empty of LC_ALL, LC_MESSAGES, LANG. False when none is set.
bool LocaleName(std::string* out);
// User language: 0x411 for a locale beginning "ja", 0x409 otherwise.
// False (a failed query) when no locale variable is set.
bool UserLanguage(uint16_t* lang);
// Code set of the same locale: Cp932 for SJIS/Shift_JIS/CP932/Windows-31J/MS932,
// Utf8 otherwise.
CodeSet LocaleCodeSet();
// Lead-byte test and character stepping in the given code set.
bool IsDBCSLeadByte(uint8_t c, CodeSet cs);
// Pointer to the next character; never steps past the terminator. A lead byte takes
// the next byte along only when it can continue a character (Shift-JIS: 0x40 and above
// but 0x7F; UTF-8: continuation bytes).
const char* CharNext(const char* p, CodeSet cs);
// The same within a text that ends at pEnd (or at a terminator before it): never reads
// a byte at or past pEnd, so a character that the end cuts stops there.
const char* CharNextIn(const char* p, const char* pEnd, CodeSet cs);
// ASCII letters only; the trail bytes of double-byte characters are left alone.
void CharUpper(char* s, CodeSet cs);
void CharLower(char* s, CodeSet cs);
// A UTF-8 text in the locale's code set (unchanged under UTF-8). Characters that
// cannot be converted become '?'.
std::string ToLocale(const char* utf8, CodeSet cs);

// ---- processes, threads, time ---------------------------------------------------
uint32_t ProcessId();
uint32_t ThreadId();
void LocalTime(struct tm* out);

// ---- locks ------------------------------------------------------------------------
// A lock of one word. Every database-library and run-time call takes one, nearly always
// free (a connection or a session is driven by one thread at a time), so taking it is a
// single compare-exchange inline and letting it go a single exchange; std::mutex pays a
// call into the threads library and its checks each way. A waiter sleeps in the kernel
// on the word (futex), and only a holder that saw a waiter pays the wake. Not recursive;
// std::lock_guard and std::unique_lock take it.
class LeanMutex {
public:
    constexpr LeanMutex() = default;
    LeanMutex(const LeanMutex&) = delete;
    LeanMutex& operator=(const LeanMutex&) = delete;

    void lock()
    {
        int seen = kFree;
        if (!state_.compare_exchange_strong(seen, kLocked, std::memory_order_acquire,
                                            std::memory_order_relaxed))
            LockSlow(seen);
    }
    bool try_lock()
    {
        int seen = kFree;
        return state_.compare_exchange_strong(seen, kLocked, std::memory_order_acquire,
                                              std::memory_order_relaxed);
    }
    void unlock()
    {
        if (state_.exchange(kFree, std::memory_order_release) == kLockedWaiters)
            WakeOne();
    }

private:
    enum : int {
        kFree = 0,
        kLocked = 1,           // held, nobody asleep on it
        kLockedWaiters = 2,    // held, and a thread may sleep on it: the unlock wakes one
    };
    void LockSlow(int seen);   // out of line: contention only
    void WakeOne();
    std::atomic<int> state_{kFree};
};

// The calling thread's token: the thread pointer (one register read), unique among
// running threads.
inline const void* ThreadToken() { return __builtin_thread_pointer(); }

// ---- critical sections ----------------------------------------------------------
// Recursive, as the critical sections the callers were written for: a LeanMutex, its
// holder's token and the depth. Only the holder can find its own token in owner, so
// the owner test needs no ordering. Leaving one not held does nothing, as
// pthread's recursive mutex refuses such an unlock.
struct CriticalSection {
    LeanMutex m;
    std::atomic<const void*> owner{nullptr};
    uint32_t depth = 0;   // read and written by the holder only
};
inline void EnterCriticalSection(CriticalSection* cs)
{
    const void* me = ThreadToken();
    if (cs->owner.load(std::memory_order_relaxed) == me) {
        ++cs->depth;
        return;
    }
    cs->m.lock();
    cs->owner.store(me, std::memory_order_relaxed);
    cs->depth = 1;
}
inline void LeaveCriticalSection(CriticalSection* cs)
{
    if (cs->owner.load(std::memory_order_relaxed) != ThreadToken() || --cs->depth != 0)
        return;
    cs->owner.store(nullptr, std::memory_order_relaxed);
    cs->m.unlock();
}
class Lock {
public:
    explicit Lock(CriticalSection* cs) : cs_(cs) { EnterCriticalSection(cs_); }
    ~Lock() { LeaveCriticalSection(cs_); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
private:
    CriticalSection* cs_;
};

// ---- memory blocks handed to callers ----------------------------------------------
// Zero-filled blocks that a caller gives back through GlobalFree; the block is wiped
// before it is released (it may have held a password).
void* GlobalAlloc(size_t size);
void GlobalFree(void* block);
// Where a test sees the wipe: called with each block GlobalFree of this copy releases,
// after the wipe and before the memory goes back; null for none.
using ReleaseWatch = void (*)(const void* block, size_t size);
void SetReleaseWatch(ReleaseWatch watch);

// ---- event log ----------------------------------------------------------------
// One warning entry with the source as its ident (syslog). When $DBGATE_EVENTLOG_FILE
// is set the entry is appended to that file instead, as "<source>: <text>\n".
void ReportEvent(const char* source, const char* text);

// ---- private files --------------------------------------------------------------
// Opens a file for appending, created owner-only (0600), without following a symbolic
// link, and only when it is a regular file. Answers the descriptor or -1.
int OpenPrivateAppend(const std::string& path);
// Best-effort wipe of a secret held in memory.
void SecureZero(void* p, size_t n);

}  // namespace pf
