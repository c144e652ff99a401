// What the session helpers that the trace tests run share: SQL text as the library's
// type, a step checked and reported on stdout, the session's start and a connection
// to an entry.
#pragma once

#include <unistd.h>

#include <cstdio>

#include "dbgate/sqlcli.h"

namespace helper {

inline SQLCHAR* Sql(const char* s) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(s)); }

inline bool Ok(SQLRETURN rc, const char* what)
{
    if (rc != SQL_SUCCESS) std::printf("FAILED %s: %d\n", what, rc);
    return rc == SQL_SUCCESS;
}

// The start of a session: an alarm that ends a helper whose session hangs (the test
// then fails), an environment and two connection handles.
inline bool Start(SQLHENV* henv, SQLHDBC* h1, SQLHDBC* h2)
{
    alarm(60);
    return Ok(SQLAllocEnv(henv), "env") && Ok(SQLAllocConnect(*henv, h1), "dbc") && Ok(SQLAllocConnect(*henv, h2), "dbc");
}

inline SQLRETURN Connect(SQLHDBC h, const char* entry)
{
    return SQLConnect(h, Sql(entry), SQL_NTS, nullptr, 0, nullptr, 0);
}

}  // namespace helper
