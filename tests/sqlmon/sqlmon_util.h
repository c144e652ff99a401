// What the monitor tests share: a build loaded by name with its 52 entry points bound
// as the dispatcher binds them, requests, and _SqxError read into plain values.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "sqlmon/smonrec.h"
#include "sqlmon/sqlmon.h"
#include "smon_err_util.h"
#include "support/libdir.h"

namespace smon {

struct Api {
#define SMON_TEST_SLOT(ord, name) decltype(&::name) name = nullptr;
    SQLMON_ENTRIES(SMON_TEST_SLOT)
#undef SMON_TEST_SLOT
    void* lib = nullptr;
};

// Loaded once per process, RTLD_LOCAL like the dispatcher's loads.
inline const Api& Build(const std::string& build)
{
    static std::map<std::string, Api> loaded;
    auto it = loaded.find(build);
    if (it != loaded.end()) return it->second;
    Api api;
    api.lib = dlopen(tsup::LibPath(build).c_str(), RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(api.lib, nullptr) << dlerror();
    if (api.lib != nullptr) {
#define SMON_TEST_BIND(ord, name)                                          \
    api.name = reinterpret_cast<decltype(&::name)>(dlsym(api.lib, #name)); \
    EXPECT_NE(api.name, nullptr) << #name;
        SQLMON_ENTRIES(SMON_TEST_BIND)
#undef SMON_TEST_BIND
    }
    return loaded.emplace(build, api).first->second;
}

// A request naming a logical database; the name stays owned by the request.
struct Req {
    SMONREQ r{};
    std::string name;
    Req(const std::string& db, int16_t kind, SMONDAT* ctx = nullptr) : name(db)
    {
        r.sKind = kind;
        r.pSmonDat = ctx;
        r.cbDbName = static_cast<int32_t>(name.size());
        r.vcDbName = name.data();
    }
    SMONREQ* operator&() { return &r; }
};

using Err = smontest::ErrRow;

inline Err Error(const Api& api, SMONDAT* ctx, int32_t iSqlId = 0)
{
    return smontest::ReadError(api._SqxError, ctx, iSqlId);
}

inline std::string Show(const Err& e) { return smontest::ShowRow(e); }

// Catalogue texts used by the tests.
constexpr char kMsgOk[] = "正常。";
constexpr char kMsgNoData[] = "データがありません。";
constexpr char kMsgM1009[] = "コネクションエラー。データベースに接続されていないか、データベース接続情報が失われています。";
constexpr char kMsgM1012[] = "セッション開設の準備ができていません。ハンドルを解放しセッションの開設を行ってください。";

}  // namespace smon
