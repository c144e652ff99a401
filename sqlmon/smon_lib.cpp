// The database library of the build, loaded from this library's folder and bound by name.
#include <mutex>
#include <string>
#include <type_traits>

#include "pf.h"
#include "smon.h"

namespace {

// What a slot holds when its function cannot be bound: a failing call.
template <class Fn>
struct Missing;
// Splitting the function type into result and parameters gives each Call exactly the signature of
// the slot it fills.
template <class R, class... A>
struct Missing<R (*)(A...)> {
    static R Call(A...)
    {
        if constexpr (std::is_pointer_v<R>)
            return nullptr;
        else
            return static_cast<R>(SQL_ERROR);
    }
};

// Every slot is callable from the start, so callers need no null test: an unbound function answers
// null or SQL_ERROR, by its result type.
SmonLibFuncs g_lib{
#define SMON_LIB_MISSING(ord, name) &Missing<decltype(&::name)>::Call,
    SMON_DBGATE_FUNCS(SMON_LIB_MISSING)
#undef SMON_LIB_MISSING
};
bool g_fLoaded = false;
std::once_flag g_once;

void Bind()
{
    const std::string dir = pf::ModuleDirOf(reinterpret_cast<const void*>(&Bind));
    void* lib = pf::LoadLibrary(pf::JoinPath(dir, std::string("lib") + SmonGetProfile().vcDbgate + ".so"), false);
    if (lib == nullptr) return;
    // Holds until one name fails to bind; the functions that were found stay usable even then.
    g_fLoaded = true;
#define SMON_LIB_BIND(ord, name)                                                  \
    if (void* p = pf::GetProcAddress(lib, #name))                                 \
        g_lib.name = reinterpret_cast<decltype(&::name)>(p);                      \
    else                                                                          \
        g_fLoaded = false;
    SMON_DBGATE_FUNCS(SMON_LIB_BIND)
#undef SMON_LIB_BIND
}

}  // namespace

SmonLibFuncs g_smonLib;
std::atomic<bool> g_fSmonLibBound{false};

void SmonLibBind()
{
    std::call_once(g_once, [] {
        Bind();
        g_smonLib = g_lib;
        // Set after the table is copied, with release order, so a thread that reads the flag with
        // acquire order also sees the filled slots.
        g_fSmonLibBound.store(true, std::memory_order_release);
    });
}

bool SmonLibLoaded()
{
    // Called for its effect: before binding, g_fLoaded would still read false.
    SmonLib();
    return g_fLoaded;
}

SmonLibFuncs& SmonLibSlots()
{
    SmonLib();
    return g_smonLib;
}
