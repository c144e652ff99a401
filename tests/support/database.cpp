/*
 * Builds a test's databases and reads them back as plain text. MakeDatabases writes orart.conf
 * before it creates any file, so a test can connect by default or by connect text. Peek connects
 * on the first query, then runs each query through prepare, open, describe, fetch, close and
 * rollback on one context, which stays connected until Close.
 */
#include "database.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace tsup {

namespace {

std::string Msg(const sqlca& ca) { return std::string(ca.sqlerrm.sqlerrmc, ca.sqlerrm.sqlerrml); }

}  // namespace

bool MakeDatabases(const PrivateConfig& cfg, const std::vector<std::string>& files,
                   const std::vector<std::pair<std::string, std::string>>& connectTexts, const char* user,
                   const char* password)
{
    if (!cfg.Ready() || files.empty()) return false;
    // With files[0] = "a.db" in folder /t the first lines read "[default]" and "database =
    // /t/a.db"; connect texts follow under [connect].
    std::string conf = "[default]\ndatabase = " + cfg.Path(files[0]) + "\n[connect]\n";
    for (const auto& [text, file] : connectTexts) conf += text + " = " + cfg.Path(file) + "\n";
    cfg.Ini("orart.conf", conf);
    char msg[256] = {};
    for (const std::string& file : files) {
        if (orart_create_database(cfg.Path(file).c_str(), user, password, 0, msg, sizeof msg) != 0) {
            ADD_FAILURE() << file << ": " << msg;
            return false;
        }
    }
    return true;
}

Peek::Peek(const char* user, const char* password, const char* usingText)
    : user_(user), password_(password), using_(usingText != nullptr ? usingText : "")
{
}

bool Peek::Open()
{
    if (connected_) return true;
    sqlca ca{};
    // A failed connect keeps ctx_, so the next call retries with the same context.
    if (ctx_ == nullptr) {
        orart_context_allocate(&ca, &ctx_);
        if (ca.sqlcode != 0) return false;
    }
    orart_connect(ctx_, &ca, user_.c_str(), password_.c_str(), nullptr, using_.empty() ? nullptr : using_.c_str());
    connected_ = ca.sqlcode == 0;
    EXPECT_TRUE(connected_) << Msg(ca);
    return connected_;
}

void Peek::Close()
{
    sqlca ca{};
    if (connected_) orart_rollback(ctx_, &ca, nullptr, 1);
    connected_ = false;
    if (ctx_ != nullptr) orart_context_free(&ca, &ctx_);
    ctx_ = nullptr;
}

std::vector<std::string> Peek::Rows(const std::string& sql)
{
    std::vector<std::string> out;
    if (!Open()) return out;
    sqlca ca{};
    // out is still empty at each use, so a failed query yields no rows besides the recorded
    // failure.
    auto fail = [&](const char* what) {
        ADD_FAILURE() << what << " " << sql << ": " << Msg(ca);
        return out;
    };
    orart_prepare(ctx_, &ca, nullptr, 0, sql.c_str());
    if (ca.sqlcode != 0) return fail("prepare");
    orart_open(ctx_, &ca, nullptr, 0, nullptr);
    if (ca.sqlcode != 0) return fail("open");
    std::unique_ptr<SQLDA, void (*)(SQLDA*)> sel(orart_sqlaldt(ctx_, 64, 128, 0), [](SQLDA* p) { orart_sqlclut(nullptr, p); });
    orart_describe_select(ctx_, &ca, nullptr, 0, sel.get());
    if (ca.sqlcode != 0 || sel->F < 0) return fail("describe");
    const int n = sel->F;
    sel->N = n;
    // Two length bytes and up to 4000 bytes of text.
    constexpr int32_t kRoom = 4002;
    std::vector<std::vector<char>> bufs(n, std::vector<char>(kRoom));
    std::vector<int16_t> inds(n);
    for (int i = 0; i < n; ++i) {
        sel->V[i] = bufs[i].data();
        sel->L[i] = kRoom;
        sel->T[i] = ORART_VARCHAR;
        sel->I[i] = &inds[i];
    }
    for (;;) {
        orart_fetch(ctx_, &ca, nullptr, 0, 1, sel.get());
        if (ca.sqlcode != 0) break;
        std::string r;
        for (int i = 0; i < n; ++i) {
            if (i > 0) r += "|";
            uint16_t cb = 0;
            // memcpy avoids an unaligned or type-punned read of the two-byte length before the
            // text.
            std::memcpy(&cb, bufs[i].data(), 2);
            r += inds[i] == -1 ? std::string("~") : std::string(bufs[i].data() + 2, cb);
        }
        out.push_back(r);
    }
    // Code 1403, no more rows, is the normal end; another code fails the test but the rows fetched
    // so far are returned.
    EXPECT_EQ(ca.sqlcode, 1403) << sql << ": " << Msg(ca);
    orart_close(ctx_, &ca, nullptr, 0);
    // Ends the read so the next query sees later commits.
    orart_rollback(ctx_, &ca, nullptr, 0);
    return out;
}

std::string Peek::One(const std::string& sql)
{
    std::vector<std::string> r = Rows(sql);
    return r.size() == 1 ? r[0] : "<" + std::to_string(r.size()) + " rows>";
}

}  // namespace tsup
