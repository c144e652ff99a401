// What the dispatcher tests share: whether a library is mapped,
// requests, and the dispatcher's status read back through _SqxError.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "sqlmon/smonrec.h"
#include "sqlmon/sqlmon_rt.h"
#include "../smon_err_util.h"
#include "support/libdir.h"

namespace smonrt {

// Whether the library is loaded in this process (it is never loaded by asking).
inline bool Loaded(const std::string& name, const std::string& dir = tsup::LibDir())
{
    void* h = dlopen(tsup::LibPath(name, dir).c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (h == nullptr) return false;
    dlclose(h);
    return true;
}

// An entry point of a loaded library, by name.
template <class Fn>
Fn Entry(const std::string& lib, const char* name)
{
    void* h = dlopen(tsup::LibPath(lib).c_str(), RTLD_NOW | RTLD_NOLOAD);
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

using Status = smontest::ErrRow;

inline Status Error(SMONDAT* ctx, int32_t iSqlId = 0) { return smontest::ReadError(_SqxError, ctx, iSqlId); }

inline std::string Show(SMONDAT* ctx) { return smontest::ShowRow(Error(ctx)); }

}  // namespace smonrt

namespace smonrt {

// Requests on SQL text: direct execution with host-variable lists, and a dynamic
// statement's head. The text stays owned by the caller.
inline SMONHOSTVAR HostVar(int16_t type, int32_t cb, void* value)
{
    SMONHOSTVAR v{};
    v.fHostType = type;
    v.cHostDim = 1;
    v.cHostDim2 = 1;
    v.cbHost = cb;
    v.pHost = value;
    return v;
}

constexpr int32_t kSqlTypeQuery = 9;
constexpr int32_t kSqlTypeCommit = 15;

// Links the nodes into a list; the first node heads it.
inline SMONHOSTVAR* Chain(std::initializer_list<SMONHOSTVAR*> nodes)
{
    SMONHOSTVAR* prev = nullptr;
    for (SMONHOSTVAR* n : nodes) {
        if (prev != nullptr) prev->pNext = n;
        prev = n;
    }
    return nodes.size() != 0 ? *nodes.begin() : nullptr;
}

inline int16_t Direct(SMONDAT* ctx, const char* sql, int32_t fSqlType = 0,
                      std::initializer_list<SMONHOSTVAR*> in = {}, std::initializer_list<SMONHOSTVAR*> out = {})
{
    SMONREQ req{};
    req.pSqlIdent = sql;
    req.sKind = SMON_KIND_ANY;
    req.pSmonDat = ctx;
    req.fSqlType = fSqlType;
    req.cbSqlText = static_cast<int32_t>(std::strlen(sql));
    req.vcSqlText = const_cast<char*>(sql);
    req.cInVar = static_cast<int16_t>(in.size());
    req.pInVar = Chain(in);
    req.cOutVar = static_cast<int16_t>(out.size());
    req.pOutVar = Chain(out);
    return _SqxDirectExec(&req);
}

inline int16_t Commit(SMONDAT* ctx)
{
    SMONREQ req{};
    req.sKind = SMON_KIND_ANY;
    req.pSmonDat = ctx;
    req.fSqlType = kSqlTypeCommit;
    return _SqxTransact(&req);
}

// The single integer of a one-row query, or -1.
inline int32_t Count(SMONDAT* ctx, const char* sql)
{
    int32_t n = -1;
    SMONHOSTVAR out = HostVar(SMON_HOST_LONG, 4, &n);
    return Direct(ctx, sql, kSqlTypeQuery, {}, {&out}) == SMON_SUCCESS ? n : -1;
}

// A dynamic query's rows, "id=name;" each, fetched into output host variables.
inline std::string List(SMONDAT* ctx, const char* sql)
{
    SMONREQHEAD head = Head(ctx);
    head.pSqlIdent = sql;
    head.sKind = SMON_KIND_ANY;
    if (_SqxPrepare(sql, SMON_KIND_ANY, 0, ctx, static_cast<int32_t>(std::strlen(sql)), const_cast<char*>(sql),
                    &head.iSqlId) != SMON_SUCCESS)
        return "<prepare>";
    if (_SqxExecute(head) != SMON_SUCCESS) return "<execute>";
    int32_t id = 0;
    char name[21] = {};
    if (_SqxOBind(head, SMON_HOST_LONG, 1, 1, 4, 0, &id) != SMON_SUCCESS ||
        _SqxOBind(head, SMON_HOST_TEXT, 1, 1, 20, 0, name) != SMON_SUCCESS)
        return "<bind>";
    std::string rows;
    int16_t rc;
    while ((rc = _SqxDynFetch(head)) == SMON_SUCCESS) rows += std::to_string(id) + "=" + name + ";";
    if (rc != SMON_NO_DATA) rows += "<fetch " + std::to_string(rc) + ">";
    _SqxUnBind(head, 1);
    return rows;
}

}  // namespace smonrt
