#include "engine_util.h"

#include <filesystem>

namespace eng {

// ---- Peek ---------------------------------------------------------------------------------

bool Peek::Open()
{
    if (connected_) return true;
    sqlca ca{};
    if (ctx_ == nullptr) {
        orart_context_allocate(&ca, &ctx_);
        if (ca.sqlcode != 0) return false;
    }
    orart_connect(ctx_, &ca, kUser, kPassword, nullptr, using_.empty() ? nullptr : using_.c_str());
    connected_ = ca.sqlcode == 0;
    EXPECT_TRUE(connected_) << std::string(ca.sqlerrm.sqlerrmc, ca.sqlerrm.sqlerrml);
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
    auto fail = [&](const char* what) {
        ADD_FAILURE() << what << " " << sql << ": " << std::string(ca.sqlerrm.sqlerrmc, ca.sqlerrm.sqlerrml);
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
            std::memcpy(&cb, bufs[i].data(), 2);
            r += inds[i] == -1 ? std::string("~") : std::string(bufs[i].data() + 2, cb);
        }
        out.push_back(r);
    }
    EXPECT_EQ(ca.sqlcode, 1403) << sql << ": " << std::string(ca.sqlerrm.sqlerrmc, ca.sqlerrm.sqlerrml);
    orart_close(ctx_, &ca, nullptr, 0);
    // Each look starts from what is committed at that moment.
    orart_rollback(ctx_, &ca, nullptr, 0);
    return out;
}

// ---- Scene --------------------------------------------------------------------------------

Scene::Scene(const char* vcBuild) : build_(vcBuild)
{
    if (dir_.path().empty()) return;
    std::filesystem::create_directories(dir_ / "cfg");
    std::filesystem::create_directories(dir_ / "home");
    WriteFile(Cfg("DBGATE_S.INI"), "[ORACLE]\nCLIDRIVER=" + build_ + "\n", 0644);
    WriteFile(Cfg("orart.conf"),
              "[default]\ndatabase = " + (dir_ / "main.db") + "\n[connect]\nSALES = " + (dir_ / "sales.db") +
                  "\n" + PoolAlias() + " = " + (dir_ / "sales.db") + "\n",
              0644);
    char msg[256] = {};
    for (const char* db : {"main.db", "sales.db"}) {
        if (orart_create_database((dir_ / db).c_str(), kUser, kPassword, 0, msg, sizeof msg) != 0) {
            ADD_FAILURE() << db << ": " << msg;
            return;
        }
    }
    Entries();
    ready_ = true;
}

void Scene::Entries(const std::string& more) const
{
    WriteFile(dir_ / "DBINITRC", StandardEntries(PoolAlias()) + more, 0600);
}

void Scene::DriverIni(const std::string& lines) const
{
    // The single-thread builds read the file that names the driver.
    if (MultiThread())
        WriteFile(Cfg("DBGATE_M.INI"), "[ORACLE]\n" + lines, 0644);
    else
        WriteFile(Cfg("DBGATE_S.INI"), "[ORACLE]\nCLIDRIVER=" + build_ + "\n" + lines, 0644);
}

// ---- Session ------------------------------------------------------------------------------

Session::~Session()
{
    for (SQLHDBC h : dbcs_) {
        if (static_cast<CLIDbc*>(h)->state != 2) SQLDisconnect(h);
        SQLFreeConnect(h);
    }
    if (henv != nullptr) SQLFreeEnv(henv);
}

SQLRETURN Session::Connect(const char* entry, SQLHDBC* phdbc, const char* user, const char* pw)
{
    SQLHDBC hdbc = nullptr;
    EXPECT_EQ(SQLAllocConnect(henv, &hdbc), SQL_SUCCESS);
    dbcs_.push_back(hdbc);
    *phdbc = hdbc;
    return SQLConnect(hdbc, Sql(entry), SQL_NTS, user != nullptr ? Sql(user) : nullptr, user != nullptr ? SQL_NTS : 0,
                      pw != nullptr ? Sql(pw) : nullptr, pw != nullptr ? SQL_NTS : 0);
}

SQLHSTMT Session::Stmt(SQLHDBC hdbc)
{
    SQLHSTMT h = nullptr;
    EXPECT_EQ(SQLAllocStmt(hdbc, &h), SQL_SUCCESS) << Show(hdbc);
    return h;
}

SQLRETURN Session::Disconnect(SQLHDBC hdbc) { return SQLDisconnect(hdbc); }

// ---- options ------------------------------------------------------------------------------

void AutoCommit(SQLHDBC hdbc, bool fOn)
{
    int16_t v = fOn ? 1 : 0;
    if (SQLSetConnectOption(hdbc, 102, &v) == SQL_SUCCESS) return;
    ASSERT_EQ(RowOf(hdbc).state, "HYC00") << Show(hdbc);
    DbcInfo* p = Info(hdbc);
    p->fOpt = fOn ? p->fOpt | ORA_OPT_AUTOCOMMIT : p->fOpt & ~ORA_OPT_AUTOCOMMIT;
}

void ParamSet(SQLHSTMT hstmt, int32_t cSet, SQLUINTEGER* pProcessed)
{
    if (SQLSetStmtAttr(hstmt, 22, reinterpret_cast<SQLPOINTER>(static_cast<intptr_t>(cSet)), 0) == SQL_SUCCESS &&
        SQLSetStmtAttr(hstmt, 21, pProcessed, -4) == SQL_SUCCESS)
        return;
    ASSERT_EQ(RowOf(hstmt).state, "HYC00") << Show(hstmt);
    ORAStmtOf(Rec(hstmt))->cParamSet = cSet;
    ORAStmtOf(Rec(hstmt))->pParamsProcessed = pProcessed;
}

void Exec(SQLHSTMT hstmt, const std::string& sql)
{
    ASSERT_EQ(SQLExecDirect(hstmt, Sql(sql.c_str()), SQL_NTS), SQL_SUCCESS) << sql << ": " << Show(hstmt);
}

}  // namespace eng
