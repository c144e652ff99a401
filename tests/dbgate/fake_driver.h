// An in-process stand-in for a driver: a function table whose slots record their
// calls, attached to a connection record by hand.
#pragma once

#include <cstring>
#include <map>
#include <string>

#include "cli_internal.h"
#include "support/diag.h"

namespace fake {

// Replaces a driver with counting slots: each slot that FullTable fills adds one to Calls() under
// its own name and returns NextResult(), whatever its arguments. Both are process-wide and nothing
// here resets them, so a test that counts or changes the result must allow for earlier tests.
// Session joins such a table to a connection record and a statement without any connect call.
inline std::map<std::string, int>& Calls()
{
    static std::map<std::string, int> calls;
    return calls;
}
// Returned by reference, so a test sets the answer of all later slot calls by assigning to it.
inline SQLRETURN& NextResult()
{
    static SQLRETURN rc = SQL_SUCCESS;
    return rc;
}

// The lambda captures nothing and so converts to the plain function pointer a slot holds. The
// variadic part lets parameter lists with commas through, and #name turns Fetch into the key
// "Fetch".
#define FAKE_SLOT(name, ...) \
    [](__VA_ARGS__) -> SQLRETURN { ++fake::Calls()[#name]; return fake::NextResult(); }

inline CLIFunc FullTable()
{
    // Value initialization leaves the slots not assigned below null; Error is one, and a test that
    // needs it sets its own.
    CLIFunc f{};
    f.Prepare = FAKE_SLOT(Prepare, CLIStmt*, SQLCHAR*, SQLINTEGER);
    f.ExecDirect = FAKE_SLOT(ExecDirect, CLIStmt*, SQLCHAR*, SQLINTEGER);
    f.Execute = FAKE_SLOT(Execute, CLIStmt*);
    f.Fetch = FAKE_SLOT(Fetch, CLIStmt*);
    f.FetchScroll = FAKE_SLOT(FetchScroll, CLIStmt*, SQLSMALLINT, SQLINTEGER);
    f.FreeStmt = FAKE_SLOT(FreeStmt, CLIStmt*, SQLSMALLINT);
    f.NumResultCols = FAKE_SLOT(NumResultCols, CLIStmt*, SQLSMALLINT*);
    f.DescribeCol = FAKE_SLOT(DescribeCol, CLIStmt*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLSMALLINT*,
                              SQLSMALLINT*, SQLUINTEGER*, SQLSMALLINT*, SQLSMALLINT*);
    f.ColAttribute = FAKE_SLOT(ColAttribute, CLIStmt*, SQLSMALLINT, SQLSMALLINT, SQLPOINTER, SQLSMALLINT,
                               SQLSMALLINT*, SQLINTEGER*);
    f.BindCol = FAKE_SLOT(BindCol, CLIStmt*, SQLSMALLINT, SQLSMALLINT, SQLPOINTER, SQLINTEGER, SQLINTEGER*);
    f.GetData = FAKE_SLOT(GetData, CLIStmt*, SQLSMALLINT, SQLSMALLINT, SQLPOINTER, SQLINTEGER, SQLINTEGER*);
    f.RowCount = FAKE_SLOT(RowCount, CLIStmt*, SQLINTEGER*);
    f.BindParam = FAKE_SLOT(BindParam, CLIStmt*, SQLSMALLINT, SQLSMALLINT, SQLSMALLINT, SQLUINTEGER,
                            SQLSMALLINT, SQLPOINTER, SQLINTEGER*);
    f.SetCursorName = FAKE_SLOT(SetCursorName, CLIStmt*, SQLCHAR*, SQLSMALLINT);
    f.GetCursorName = FAKE_SLOT(GetCursorName, CLIStmt*, SQLCHAR*, SQLSMALLINT, SQLSMALLINT*);
    f.Tables = FAKE_SLOT(Tables, CLIStmt*, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*,
                         SQLSMALLINT, SQLCHAR*, SQLSMALLINT);
    f.Transact = FAKE_SLOT(Transact, CLIDbc*, SQLSMALLINT);
    f.AllocStmt = FAKE_SLOT(AllocStmt, CLIDbc*, SQLHSTMT*);
    f.GetInfo = FAKE_SLOT(GetInfo, CLIDbc*, SQLUSMALLINT, SQLPOINTER, SQLSMALLINT, SQLSMALLINT*);
    f.SetConnectOption = FAKE_SLOT(SetConnectOption, CLIDbc*, SQLSMALLINT, SQLPOINTER);
    f.Cancel = FAKE_SLOT(Cancel, CLIStmt*);
    return f;
}

// An environment with one connection "connected" through the table, and a statement.
class Session {
public:
    // Only the table's address is kept, so the table must outlive the session and later changes to
    // its slots take effect.
    explicit Session(CLIFunc* table)
    {
        SQLAllocEnv(&henv);
        SQLAllocConnect(henv, &hdbc);
        dbc()->state = CLI_DBC_CONNECTED;
        dbc()->dbmsid = 3;
        dbc()->pCliFunc = table;
        // Zeroing comes before the assignments, so every field not named below starts as zero or
        // null.
        std::memset(&stmt, 0, sizeof stmt);
        stmt.parent = dbc();
        stmt.state = CLI_STMT_ALLOCATED;
        stmt.kind = CLI_KIND_ORDINARY;
        stmt.curstate = CLI_CUR_CLOSED;
        // A stand-in the driver never allocated: made live by hand, as SQLAllocStmt would.
        cli::AddLive(cli::LIVE_STMT, &stmt, cli::LockRecOf(dbc()));
    }
    // Undoes the setup in reverse: the statement leaves the live list while its connection still
    // exists, and the connection is marked unconnected and parted from the table before
    // SQLFreeConnect, which does not accept a connected handle.
    ~Session()
    {
        cli::DropLive(cli::LIVE_STMT, &stmt);
        dbc()->state = CLI_DBC_UNCONNECTED;
        dbc()->pCliFunc = nullptr;
        SQLFreeConnect(hdbc);
        SQLFreeEnv(henv);
    }
    CLIDbc* dbc() { return static_cast<CLIDbc*>(hdbc); }

    SQLHENV henv = nullptr;
    SQLHDBC hdbc = nullptr;
    // Held by value, so its address serves as a statement handle only while the session lives.
    CLIStmt stmt;
};

}  // namespace fake
