/*
 * Sets up what an engine test stands on and works its handles. A Scene writes the INI file that
 * names the driver, makes the databases and then the entries, and turns ready at the last step, so
 * a test asks Ready() before it connects. A Session keeps each connection handle it allocates and
 * gives them back ahead of the environment. The option setters ask the library first and write the
 * driver's own record when the refusal is HYC00.
 */
#include "engine_util.h"

namespace eng {

// ---- Scene --------------------------------------------------------------------------------

Scene::Scene(const char* vcBuild) : build_(vcBuild)
{
    if (!cfg_.Ready()) return;
    cfg_.Ini("DBGATE_S.INI", "[ORACLE]\nCLIDRIVER=" + build_ + "\n");
    if (!tsup::MakeDatabases(cfg_, {"main.db", "sales.db"}, {{"SALES", "sales.db"}, {PoolAlias(), "sales.db"}}, kUser,
                             kPassword))
        return;
    Entries();
    ready_ = true;
}

void Scene::Entries(const std::string& more) const { cfg_.Entries(StandardEntries(PoolAlias()) + more); }

void Scene::DriverIni(const std::string& lines) const
{
    // The single-thread builds read the file that names the driver.
    if (MultiThread())
        cfg_.Ini("DBGATE_M.INI", "[ORACLE]\n" + lines);
    else
        cfg_.Ini("DBGATE_S.INI", "[ORACLE]\nCLIDRIVER=" + build_ + "\n" + lines);
}

// ---- Session ------------------------------------------------------------------------------

Session::~Session()
{
    FreeDbcs();
    if (henv != nullptr) SQLFreeEnv(henv);
}

void Session::FreeDbcs()
{
    // The results are dropped, so one failed disconnect does not keep the later handles from being
    // freed. A handle in state 2 is freed without a disconnect.
    for (SQLHDBC h : dbcs_) {
        if (static_cast<CLIDbc*>(h)->state != 2) SQLDisconnect(h);
        SQLFreeConnect(h);
    }
    dbcs_.clear();
}

SQLHDBC Session::NewDbc()
{
    SQLHDBC hdbc = nullptr;
    EXPECT_EQ(SQLAllocConnect(henv, &hdbc), SQL_SUCCESS);
    if (hdbc != nullptr) dbcs_.push_back(hdbc);
    return hdbc;
}

SQLRETURN Session::Connect(const char* entry, SQLHDBC* phdbc, const char* user, const char* pw)
{
    // The handle is recorded and handed out before the connect, so after a failure the caller can
    // still read its row, and the destructor still frees it.
    SQLHDBC hdbc = NewDbc();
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
    // Any refusal other than HYC00 fails the test here and leaves the record untouched.
    ASSERT_EQ(RowOf(hdbc).state, "HYC00") << Show(hdbc);
    DbcInfo* p = Info(hdbc);
    p->fOpt = fOn ? p->fOpt | ORA_OPT_AUTOCOMMIT : p->fOpt & ~ORA_OPT_AUTOCOMMIT;
}

void ParamSet(SQLHSTMT hstmt, int32_t cSet, SQLUINTEGER* pProcessed)
{
    // The size travels as the pointer's value, the count as an address. If either call is refused,
    // both fields are written below.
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
