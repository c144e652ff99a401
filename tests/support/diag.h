// The pending row of a handle as the linked database library's SQLError hands it out.
#pragma once

#include <string>

#include "dbgate/sqlcli.h"

struct DiagRow {
    SQLRETURN rc;
    std::string state;
    SQLINTEGER native;
    std::string message;
};

inline DiagRow ReadDiag(SQLHENV henv, SQLHDBC hdbc, SQLHSTMT hstmt)
{
    SQLCHAR state[6] = {};
    SQLINTEGER native = -99;
    SQLCHAR msg[600] = {};
    SQLSMALLINT cb = 0;
    SQLRETURN rc = SQLError(henv, hdbc, hstmt, state, &native, msg, sizeof msg, &cb);
    return {rc, reinterpret_cast<char*>(state), native, reinterpret_cast<char*>(msg)};
}
