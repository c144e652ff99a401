// What the dispatcher tests share: the libraries' folder, whether a library is mapped,
// requests, and the dispatcher's status read back through _SqxError.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "sqlmon/smonrec.h"
#include "sqlmon/sqlmon_rt.h"

namespace smonrt {

inline std::string LibDir()
{
    const char* dir = std::getenv("DBGATE_TEST_LIBDIR");
    return dir != nullptr ? dir : ".";
}

inline std::string LibPath(const std::string& name, const std::string& dir = LibDir())
{
    return dir + "/lib" + name + ".so";
}

// Whether the library is loaded in this process (it is never loaded by asking).
inline bool Loaded(const std::string& name, const std::string& dir = LibDir())
{
    void* h = dlopen(LibPath(name, dir).c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (h == nullptr) return false;
    dlclose(h);
    return true;
}

// An entry point of a loaded library, by name.
template <class Fn>
Fn Entry(const std::string& lib, const char* name)
{
    void* h = dlopen(LibPath(lib).c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (h == nullptr) return nullptr;
    auto fn = reinterpret_cast<Fn>(dlsym(h, name));
    dlclose(h);
    return fn;
}

// A request naming a logical database; the name stays owned by the request.
struct Req {
    SMONREQ r{};
    std::string name;
    explicit Req(const std::string& db, int16_t kind = SMON_KIND_SQLDAT, SMONDAT* ctx = nullptr) : name(db)
    {
        r.sKind = kind;
        r.pSmonDat = ctx;
        r.cbDbName = static_cast<int32_t>(name.size());
        r.vcDbName = name.data();
    }
    SMONREQ* operator&() { return &r; }
};

inline SMONREQHEAD Head(SMONDAT* ctx, int32_t iSqlId = 0)
{
    SMONREQHEAD h{};
    h.pSmonDat = ctx;
    h.iSqlId = iSqlId;
    return h;
}

struct Status {
    int16_t rc;
    std::string state;
    int32_t native;
    std::string msg;
};

inline Status Error(SMONDAT* ctx, int32_t iSqlId = 0)
{
    SMONREQ req{};
    req.pSmonDat = ctx;
    req.iSqlId = iSqlId;
    char buf[1024] = {};
    SMONERR e{};
    e.cbErrorMsg = sizeof buf;
    e.pErrorMsg = buf;
    const int16_t rc = _SqxError(&req, &e);
    return {rc, e.vcSqlState, e.fNativeError, buf};
}

inline std::string Show(SMONDAT* ctx)
{
    const Status s = Error(ctx);
    return s.state + " [" + std::to_string(s.native) + "] " + s.msg;
}

}  // namespace smonrt
