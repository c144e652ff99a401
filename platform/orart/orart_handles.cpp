// Database handles kept idle after a disconnect for the next connect of the same file:
// a repeated connect then skips opening the file, reading its schema and installing the
// session's functions. The login is still checked in full on every connect.
#include "orart_int.h"

#include <pthread.h>
#include <unistd.h>

namespace orart {

namespace {

const size_t kIdleTotal = 16;       // idle handles in the process, all files together
const auto kIdleLife = std::chrono::seconds(10);   // an idle handle older than this is closed

// Plain storage only: this library can be unloaded while another one loads it, so nothing
// here has a destructor; DropAtUnload closes what is left.
struct IdleSlot {
    DbHandle* h;
};
std::mutex g_mxIdle;
IdleSlot g_idle[kIdleTotal];
// Handles a forked child found in place: its parent's, never used or closed here.
IdleSlot g_inherited[kIdleTotal];
bool g_fUnloaded;
bool g_fAtFork;
std::atomic<uint64_t> g_cReuses{0};

void LockForFork() { g_mxIdle.lock(); }
void UnlockAfterFork() { g_mxIdle.unlock(); }
// SQLite connections must not cross a fork: the child leaves its parent's alone.
void ForgetAfterFork()
{
    for (size_t i = 0; i < kIdleTotal; ++i) {
        g_inherited[i] = g_idle[i];
        g_idle[i].h = nullptr;
    }
    g_mxIdle.unlock();
}

// Under g_mxIdle: moves expired handles, and (when path is given) handles of that path
// whose file is no longer the one st describes, into out.
void SweepLocked(std::vector<DbHandle*>* out, const std::string* path, const struct stat* st)
{
    auto now = std::chrono::steady_clock::now();
    for (IdleSlot& s : g_idle) {
        if (!s.h)
            continue;
        bool fStale = now - s.h->tIdle > kIdleLife ||
                      (path && s.h->vcPath == *path && (s.h->dev != st->st_dev || s.h->ino != st->st_ino));
        if (fStale) {
            out->push_back(s.h);
            s.h = nullptr;
        }
    }
}

void CloseAll(std::vector<DbHandle*>& v)
{
    for (DbHandle* h : v)
        CloseHandle(h);
}

}  // namespace

DbHandle::~DbHandle()
{
    idle.clear();
    if (pLogin)
        sqlite3_finalize(pLogin);
    if (pSchemaVer)
        sqlite3_finalize(pSchemaVer);
    if (db)
        sqlite3_close_v2(db);
}

void CloseHandle(DbHandle* h)
{
    delete h;
}

DbHandle* TakeIdleHandle(const std::string& path, const struct stat& st)
{
    std::vector<DbHandle*> stale;
    DbHandle* got = nullptr;
    {
        std::lock_guard<std::mutex> lk(g_mxIdle);
        SweepLocked(&stale, &path, &st);
        for (IdleSlot& s : g_idle)
            if (s.h && s.h->vcPath == path) {
                // the one parked last: its pages are the likeliest to be current
                if (!got || s.h->tIdle > got->tIdle)
                    got = s.h;
            }
        for (IdleSlot& s : g_idle)
            if (got && s.h == got)
                s.h = nullptr;
    }
    CloseAll(stale);
    if (got)
        g_cReuses.fetch_add(1, std::memory_order_relaxed);
    return got;
}

void ParkHandle(DbHandle* h, int cKeep)
{
    std::vector<DbHandle*> out;
    h->ps = nullptr;
    h->tIdle = std::chrono::steady_clock::now();
    {
        std::lock_guard<std::mutex> lk(g_mxIdle);
        if (!g_fAtFork) {
            g_fAtFork = pthread_atfork(LockForFork, UnlockAfterFork, ForgetAfterFork) == 0;
        }
        SweepLocked(&out, nullptr, nullptr);
        if (g_fUnloaded || !g_fAtFork || cKeep <= 0) {
            out.push_back(h);
        } else {
            // Room: a free slot, else the oldest of this file when it has cKeep already,
            // else the oldest of all.
            IdleSlot* free = nullptr;
            IdleSlot* oldestFile = nullptr;
            IdleSlot* oldest = nullptr;
            int cFile = 0;
            for (IdleSlot& s : g_idle) {
                if (!s.h) {
                    free = free ? free : &s;
                    continue;
                }
                if (!oldest || s.h->tIdle < oldest->h->tIdle)
                    oldest = &s;
                if (s.h->vcPath == h->vcPath) {
                    ++cFile;
                    if (!oldestFile || s.h->tIdle < oldestFile->h->tIdle)
                        oldestFile = &s;
                }
            }
            IdleSlot* use = cFile >= cKeep ? oldestFile : (free ? free : oldest);
            if (use->h)
                out.push_back(use->h);
            use->h = h;
        }
    }
    CloseAll(out);
}

void DropIdleHandles()
{
    std::vector<DbHandle*> v;
    {
        std::lock_guard<std::mutex> lk(g_mxIdle);
        for (IdleSlot& s : g_idle)
            if (s.h) {
                v.push_back(s.h);
                s.h = nullptr;
            }
    }
    CloseAll(v);
}

namespace {

// Nothing is parked once the library is on its way out.
__attribute__((destructor)) void DropAtUnload()
{
    {
        std::lock_guard<std::mutex> lk(g_mxIdle);
        g_fUnloaded = true;
    }
    DropIdleHandles();
}

}  // namespace

uint64_t IdleHandleReuses()
{
    return g_cReuses.load(std::memory_order_relaxed);
}

size_t IdleHandleCount()
{
    std::lock_guard<std::mutex> lk(g_mxIdle);
    size_t n = 0;
    for (const IdleSlot& s : g_idle)
        n += s.h != nullptr;
    return n;
}

}  // namespace orart
