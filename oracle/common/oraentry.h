// The keys of a connection's entry that a build knows, each with the reader that takes
// its line into the connection's records (the kit's key tables, clientry.h). A build's
// profile names its table (OraProfile::pEntryKeys); a key outside it is as unknown as a
// misspelt one (row 25), and only its name is traced.
#pragma once

#include "clientry.h"
#include "oracli.h"

extern "C" {

// The key tables of the build families (orainfo.cpp); the readers write the connection
// record and the DbcInfo being made.
// Multi-thread builds: every key, "pooling" up to the profile's largest.
extern const cli::EntryTable kEntryKeysMultiThread;
// Single-thread builds: no "oltpname" or "connection".
extern const cli::EntryTable kEntryKeysSingleThread;
// XA builds: no "pooling".
extern const cli::EntryTable kEntryKeysXa;
// The Oracle 8.1 forms of the three: no "DBCSProtect".
extern const cli::EntryTable kEntryKeysMultiThread81;
extern const cli::EntryTable kEntryKeysSingleThread81;
extern const cli::EntryTable kEntryKeysXa81;

}  // extern "C"
