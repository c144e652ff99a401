// Connect and disconnect: the entry, the driver binding and their release.
#include <cstring>
#include <string>

#include "cli_internal.h"
#include "clilog.h"
#include "dbentry.h"

static const char kMod[] = "connect";

using namespace cli;

namespace {

// Back to "no driver": table, slot, server text (while a slot was held) and names.
void ReleaseDriver(CLIDbc* dbc)
{
    SQLFreeDBmsFunction(dbc);
    dbc->dbmsid = -1;
    FreeLDBNames(dbc->dblist);
    dbc->dblist = nullptr;
}

}  // namespace

extern "C" {

SQLRETURN SQLConnect(SQLHDBC hdbc, SQLCHAR* szServer, SQLSMALLINT cbServer, SQLCHAR* szUser,
                     SQLSMALLINT cbUser, SQLCHAR* szPasswd, SQLSMALLINT cbPasswd)
{
    CLI_ENTRY(kMod, "SQLConnect");
    CLI_TRACE_H(kMod, "hdbc", hdbc);
    if (fTraceOn) {
        CLI_TRACE_S(kMod, "szServer", SqlTraceText(reinterpret_cast<const char*>(szServer), cbServer).c_str());
        CLI_TRACE_L(kMod, "cbServer", cbServer);
        CLI_TRACE_S(kMod, "szUser", SqlTraceText(reinterpret_cast<const char*>(szUser), cbUser).c_str());
        CLI_TRACE_L(kMod, "cbUser", cbUser);
        // The password's length only, never its text.
        CLI_TRACE_L(kMod, "cbPasswd", cbPasswd);
    }
    ConnEntry entry;
    CLIDbc* dbc = EnterDbc(hdbc, &entry);
    if (dbc == nullptr) return SQL_INVALID_HANDLE;
    if (dbc->state != CLI_DBC_UNCONNECTED) return Fail(dbc, ERR_ALREADY_CONNECTED);
    if (szServer == nullptr) return Fail(dbc, ERR_NULL_POINTER);
    if (cbServer < 0 && cbServer != SQL_NTS) return Fail(dbc, ERR_BUFFER_LENGTH);

    // The entry is read, the driver bound and handed the entry inside the global lock;
    // the driver's Connect, which reaches the database, runs outside it (this
    // connection's own lock is held), so a connect that waits holds up no other.
    EntResult r;
    CLILDBName* names = nullptr;
    {
        pf::Lock lock(GlobalLock());
        // Other connects read every connection's slot under this lock.
        dbc->dbmsid = -1;
        r = DBrcSetLogicalDbent(dbc, reinterpret_cast<const char*>(szServer), cbServer,
                                reinterpret_cast<char*>(szUser), cbUser, reinterpret_cast<char*>(szPasswd),
                                cbPasswd);
        // The names are kept aside until the connect has succeeded: ChkConnInfo and
        // check_connection must not find a connection that is still connecting.
        names = dbc->dblist;
        dbc->dblist = nullptr;
    }
    CLIFunc* fn = dbc->pCliFunc;
    SQLRETURN rc = SQL_ERROR;  // the reader's or the binding's row stays
    if (r != ENT_FAILED && fn != nullptr && fn->Connect != nullptr) {
        CLIPasswdDecode decode = SQLGetPasswdDecodeFunc(dbc->pwinput);
        CLIClearError(dbc);
        rc = fn->Connect(dbc, decode);
    }
    {
        pf::Lock lock(GlobalLock());
        dbc->dblist = names;
        // Every failure gives the slot and the table back, the reader's own included
        // (a driver that refused the entry in SetConnInfo would otherwise keep both).
        if (rc == SQL_ERROR) ReleaseDriver(dbc);
    }
    CLI_TRACE_L(kMod, "rc", rc);
    CLI_TRACE_L(kMod, "dbmsid", dbc->dbmsid);
    return rc;
}

SQLRETURN SQLDisconnect(SQLHDBC hdbc)
{
    CLI_ENTRY(kMod, "SQLDisconnect");
    CLI_TRACE_H(kMod, "hdbc", hdbc);
    ConnEntry entry;
    CLIDbc* dbc = EnterDbc(hdbc, &entry);
    if (dbc == nullptr) return SQL_INVALID_HANDLE;
    if (dbc->state == CLI_DBC_UNCONNECTED) return SQL_SUCCESS;

    CLIFunc* fn = dbc->pCliFunc;
    if (fn == nullptr || fn->Disconnect == nullptr) return Fail(dbc, ERR_NOT_IMPLEMENTED);
    CLIClearError(dbc);
    // The driver frees the statements: their handles go first. A driver that fails
    // keeps those still in its statement table, and they stay usable.
    DropLiveStmts(entry.pRec);
    // Outside the global lock, as the connect: the driver's disconnect reaches the
    // database. The names, login and slot change under the lock afterwards.
    SQLRETURN rc = fn->Disconnect(dbc);
    if (rc == SQL_ERROR) {
        KeepListedStmts(dbc, entry.pRec);
    } else {
        pf::Lock lock(GlobalLock());
        dbc->usrname[0] = '\0';
        pf::SecureZero(dbc->passwd, sizeof dbc->passwd);
        ReleaseDriver(dbc);
        dbc->state = CLI_DBC_UNCONNECTED;
    }
    CLI_TRACE_L(kMod, "rc", rc);
    return rc;
}

}  // extern "C"
