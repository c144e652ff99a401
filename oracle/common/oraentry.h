// The keys of a connection's entry that a build knows, each with the reader that takes
// its line into the connection's records. A build's profile names its table
// (OraProfile::pEntryKeys); a key outside it is as unknown as a misspelt one (row 25).
#pragma once

#include "oracli.h"

extern "C" {

// What the readers of one entry share: the records they fill and the keys met once.
typedef struct OraEntryRead {
    CLIDbc* pDbc;       // usrname, passwd, pwinput
    DbcInfo* pNew;      // the connection-info record being made
    bool fUser;         // a "username" line was taken
    bool fAuth;         // a "password" line was taken
} OraEntryRead;

// Takes one line of its key; a line without a value is the reader's to judge.
typedef void (*OraEntryReader)(OraEntryRead* pRead, const CLIDBParam* pLine);

typedef struct OraEntryKey {
    const char* vcName;     // null ends a table
    bool fAnyCase;          // compared without regard to ASCII case
    OraEntryReader pfnRead;
} OraEntryKey;

// The key tables of the build families (orainfo.cpp).
// Multi-thread builds: every key, "pooling" up to the profile's largest.
extern const OraEntryKey kEntryKeysMultiThread[];
// Single-thread builds: no "oltpname" or "connection".
extern const OraEntryKey kEntryKeysSingleThread[];
// XA builds: no "pooling".
extern const OraEntryKey kEntryKeysXa[];

}  // extern "C"
