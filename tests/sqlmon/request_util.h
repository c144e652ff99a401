// What the request tests share: a scene whose configuration names the Oracle driver and
// the test driver, a connected context of a build, and short forms of the statement
// entries (prepare, bind, execute, fetch, requests with their own texts and lists).
#pragma once

#include <fstream>
#include <list>
#include <string>
#include <vector>

#include "engine/engine_util.h"
#include "sqlmon_util.h"

namespace smon {

inline const char kIdent[] = "request text";  // the SQL text identity of the tests' statements
constexpr int16_t kKind = 1;

// A request with its own text, statement name and host-variable lists.
struct Request {
    SMONREQ r{};
    std::string text;
    std::list<SMONHOSTVAR> in, out;
    std::list<SMONINDICATOR> inds;
    Request(SMONDAT* ctx, const std::string& sql, int32_t fSqlType = 0, int16_t kind = kKind) : text(sql)
    {
        r.pSqlIdent = kIdent;
        r.sKind = kind;
        r.pSmonDat = ctx;
        r.fSqlType = fSqlType;
        r.cbSqlText = static_cast<int32_t>(text.size());
        r.vcSqlText = text.data();
    }
    Request(const Request&) = delete;
    Request& operator=(const Request&) = delete;
    static SMONHOSTVAR Var(int16_t h, int32_t L, void* p, int16_t dim = 1, int32_t S = 0)
    {
        SMONHOSTVAR v{};
        v.fHostType = h;
        v.cHostDim = dim;
        v.cHostDim2 = 1;
        v.cbHost = L;
        v.iScale = S;
        v.pHost = p;
        return v;
    }
    static void Link(std::list<SMONHOSTVAR>& l, int16_t* count, SMONHOSTVAR** head)
    {
        SMONHOSTVAR* prev = nullptr;
        for (SMONHOSTVAR& v : l) {
            v.pNext = nullptr;
            if (prev != nullptr) prev->pNext = &v;
            prev = &v;
        }
        *count = static_cast<int16_t>(l.size());
        *head = l.empty() ? nullptr : &l.front();
    }
    Request& In(int16_t h, int32_t L, void* p, int16_t dim = 1, int32_t S = 0)
    {
        in.push_back(Var(h, L, p, dim, S));
        Link(in, &r.cInVar, &r.pInVar);
        return *this;
    }
    Request& Out(int16_t h, int32_t L, void* p, int32_t* ind = nullptr)
    {
        out.push_back(Var(h, L, p));
        if (ind != nullptr) {
            inds.push_back(SMONINDICATOR{2 /* 32-bit items */, 1, 0, 0, 0, ind});
            out.back().pIndicator = &inds.back();
        }
        Link(out, &r.cOutVar, &r.pOutVar);
        return *this;
    }
    Request& Name(const std::string& name)
    {
        r.cbStmtName = static_cast<int32_t>(name.size());
        std::memcpy(r.vcStmtName, name.data(), std::min(name.size(), sizeof r.vcStmtName));
        return *this;
    }
    SMONREQ* operator&() { return &r; }
};

// A build connected to ORADB (or another entry) on a scene of its own; sqlmon_m and
// sqlmon_a prepared by _SqxCreateRM. The test driver serves the entry MONDB.
class Connected {
public:
    explicit Connected(const std::string& build) : build_(build), api(Build(build))
    {
        if (!scene.Ready()) return;
        const std::string ini = "[ORACLE]\nCLIDRIVER=oralink92_m\n[TESTDB]\nCLIDRIVER=testdrv\n";
        WriteFile(scene.Cfg("DBGATE_S.INI"), ini, 0644);
        WriteFile(scene.Cfg("DBGATE_M.INI"), ini, 0644);
        scene.Entries("MONDB\ndbtype testdb\nusername mon\n&\n");
        // 1: an environment handed in before (_SqxSetHENV) is kept.
        if (!IsS()) {
            EXPECT_GE(api._SqxCreateRM(0), SMON_SUCCESS);
        }
    }
    ~Connected()
    {
        if (ctx != nullptr) {
            Req term("", SMON_KIND_SYSTEM, ctx);
            EXPECT_EQ(api._SqxTerm(&term), SMON_SUCCESS) << Show(Error(api, ctx));
        }
        if (!IsS()) {
            EXPECT_EQ(api._SqxDropRM(), SMON_SUCCESS);
        }
    }
    bool IsS() const { return build_ == "sqlmon_s"; }
    int16_t Connect(const char* db)
    {
        Req req(db, SMON_KIND_SQLDAT, ctx);
        const int16_t rc = api._SqxDbmsConnect(&req);
        if (req.r.pSmonDat != nullptr) ctx = req.r.pSmonDat;
        return rc;
    }
    SMONHANDLE* Conn() const { return ctx->pConnList; }
    SMONREQHEAD Head(int32_t id) const { return {kIdent, kKind, 0, ctx, id}; }
    int32_t Prepare(const std::string& sql)
    {
        int32_t id = 0;
        std::string text = sql;
        EXPECT_EQ(api._SqxPrepare(kIdent, kKind, 0, ctx, 0, text.data(), &id), SMON_SUCCESS)
            << sql << ": " << Show(Error(api, ctx));
        return id;
    }
    // Runs a text that has no host variables and answers 0.
    void Run(const std::string& sql)
    {
        Request req(ctx, sql);
        EXPECT_EQ(api._SqxDirectExec(&req), SMON_SUCCESS) << sql << ": " << Show(Error(api, ctx));
    }
    Err E(int32_t id = 0) const { return Error(api, ctx, id); }
    SMONSTMT* Stmt(int32_t id) const
    {
        for (SMONSTMT* s = Conn()->pStmtList; s != nullptr; s = s->pNextStmt)
            if (s->iSqlId == id) return s;
        return nullptr;
    }

    eng::Scene scene;
    std::string build_;
    const Api& api;
    SMONDAT* ctx = nullptr;
};

}  // namespace smon
