// The ODBC route the road benchmark compares against: unixODBC with the SQLite ODBC
// driver on the same file. Reached only through dlopen, since the database library
// exports the same names; unixODBC's own headers stay inside odbc_route.cpp.
#pragma once

#include <cstdint>
#include <string>

namespace odbcroute {

struct Conn;

// Loads libodbc.so.2; false (with a reason on stderr) when the route is not there.
bool Load();
// A connection to the SQLite file through the SQLite ODBC driver; null on failure.
Conn* Connect(const std::string& dbPath);
void Disconnect(Conn* c);
bool Exec(Conn* c, const char* sql);
bool AutoCommit(Conn* c, bool fOn);
bool Commit(Conn* c);

// Rows of kQuery fetched one SQLFetch per row (cArray 1) or in row arrays of cArray;
// -1 on failure.
long FetchAll(Conn* c, const char* sql, int cArray);
// cRows rows into table `table` (id, name, amount, created), one execute per row or as
// arrays of cArray parameter sets, in one transaction; false on failure.
bool Insert(Conn* c, const char* table, int cRows, int cArray);
// cTimes prepare + execute + fetch of one row (fPrepareOnce: prepared once); the sum of
// the ids read back, -1 on failure.
long SmallQueries(Conn* c, const char* sql, int cTimes, int cKeys, bool fPrepareOnce);

}  // namespace odbcroute
