// One XA session through the multi-thread database library, run by the XA trace test
// in a folder of its own beside the switch files: the helper plays the application
// server (resource, transaction), connects an XA connection and an ordinary one.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "engine/helper_util.h"
#include "xatm.h"

using namespace helper;

int main()
{
    alarm(60);
    // The resource's account, as the test made it.
    const char* vcPass = std::getenv("XA_HELPER_PASSWORD");
    if (vcPass == nullptr || xatm_resource_add("FRG1", nullptr, "scott", vcPass) != XATM_OK) return 1;
    if (xatm_begin() <= 0) return 1;
    SQLHENV henv = nullptr;
    SQLHDBC hXa = nullptr, hOrd = nullptr;
    SQLHSTMT s = nullptr;
    if (!Start(&henv, &hXa, &hOrd)) return 1;
    char vcServer[] = "FRG1";
    if (!Ok(SQLSetConnectOption(hXa, 201, vcServer), "server text") || !Ok(Connect(hXa, "XAEXT"), "connect XA") ||
        !Ok(SQLAllocStmt(hXa, &s), "stmt") ||
        !Ok(SQLExecDirect(s, Sql("select 1 from dual"), SQL_NTS), "query") || !Ok(SQLFetch(s), "fetch") ||
        !Ok(SQLFreeStmt(s, SQL_DROP), "drop") || !Ok(SQLTransact(nullptr, hXa, SQL_COMMIT), "transact") ||
        !Ok(SQLDisconnect(hXa), "disconnect XA"))
        return 1;
    if (!Ok(Connect(hOrd, "SALESDB"), "connect ordinary") || !Ok(SQLDisconnect(hOrd), "disconnect ordinary"))
        return 1;
    if (xatm_commit() != XATM_OK) return 1;
    SQLFreeConnect(hXa);
    SQLFreeConnect(hOrd);
    SQLFreeEnv(henv);
    std::printf("done\n");
    return 0;
}
