// Control calls of the fake ODBC driver manager (libfakeodbcdm.so), which the tests
// hand to the ODBC driver through DBGATE_ODBC_DM for what no real source does: active
// statement limits, chosen DBMS names, scripted answers and SQLSTATEs, and a log of
// every call it gets.
#pragma once

extern "C" {

// Forgets sources, scripted answers, the log and the handle numbering.
typedef void (*FakeDmReset)(void);
// A data source: its DBMS and driver names, SQL_ACTIVE_STATEMENTS, the cursor commit
// and rollback behaviours, and the only password SQLConnect accepts (28000 otherwise).
typedef void (*FakeDmSource)(const char* dsn, const char* dbms, const char* driver, int activeStatements,
                             int commitBehaviour, int rollbackBehaviour, const char* password);
// The nth next call of the named entry point answers rc, leaving the SQLSTATE and the
// message pending on the handle it got (a null state leaves none).
typedef void (*FakeDmFail)(const char* call, int nth, int rc, const char* state, const char* message);
// The log so far, one call a line ("SQLAllocStmt dbc2 -> stmt3"); its full length.
typedef int (*FakeDmLog)(char* buf, int cbBuf);
// The result the next call of a kind opens: "exec" (SQLExecute, SQLExecDirect) or a
// catalogue call's name. "NAME:type:size,..." then one line per row, values split by
// '|', "~" for null.
typedef void (*FakeDmResult)(const char* call, const char* text);
// Handles allocated and not yet freed.
typedef int (*FakeDmLive)(void);
// The nth next call of the named entry point waits on its way in, holding none of the
// manager's own state, until released: a source that does not answer.
typedef void (*FakeDmHold)(const char* call, int nth);
// 1 once a held call waits, within the milliseconds given; else 0.
typedef int (*FakeDmHeld)(int ms);
// Lets the held call go on.
typedef void (*FakeDmRelease)(void);
}
