// One session of the automatic-connection build through the multi-thread database
// library, run by its trace test in a folder of its own beside the switch files: the
// helper plays the application server (the thread's context connected under a server
// name), queries, fails once, commits, rolls back and disconnects.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "engine/helper_util.h"
#include "xatm.h"

using namespace helper;

int main()
{
    alarm(60);
    const char* vcPass = std::getenv("AUTO_HELPER_PASSWORD");
    if (vcPass == nullptr || xatm_auto_connect("FRG1", nullptr, "scott", vcPass) != XATM_OK) return 1;
    SQLHENV henv = nullptr;
    SQLHDBC h = nullptr;
    SQLHSTMT s = nullptr, bad = nullptr;
    if (!Ok(SQLAllocEnv(&henv), "env") || !Ok(SQLAllocConnect(henv, &h), "dbc")) return 1;
    char vcServer[] = "FRG1";
    if (!Ok(SQLSetConnectOption(h, 201, vcServer), "server text") || !Ok(Connect(h, "AUTO"), "connect") ||
        !Ok(SQLAllocStmt(h, &s), "stmt") || !Ok(SQLExecDirect(s, Sql("select 1 from dual"), SQL_NTS), "query") ||
        !Ok(SQLFetch(s), "fetch") || !Ok(SQLFreeStmt(s, SQL_DROP), "drop") || !Ok(SQLAllocStmt(h, &bad), "stmt"))
        return 1;
    if (SQLExecDirect(bad, Sql("select * from no_such_table"), SQL_NTS) != SQL_ERROR) return 1;
    if (!Ok(SQLTransact(nullptr, h, SQL_COMMIT), "commit") || !Ok(SQLTransact(nullptr, h, SQL_ROLLBACK), "rollback") ||
        !Ok(SQLDisconnect(h), "disconnect"))
        return 1;
    SQLFreeConnect(h);
    SQLFreeEnv(henv);
    xatm_auto_end();
    std::printf("done\n");
    return 0;
}
