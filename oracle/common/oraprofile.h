// What distinguishes one Oracle driver build from another. Every build links the same
// common modules and engine fragments, compiled once, with one profile table of its
// own (oracle/profiles/<build>.cpp); nothing shared tests the build by a definition.
#pragma once

#include <cstdint>

struct OraEngine;

extern "C" {

// The largest slot count of any build: records sized by the slot count take it.
constexpr int16_t ORA_MAX_CURSOR_SLOTS = 256;

typedef struct OraProfile {
    const char* vcBuild;           // deliverable name, "oralink92_m"
    int16_t cCurSlots;             // statement slots per connection
    int16_t iGeneration;           // Oracle run-time generation: 92, 90 or 81
    const char* vcEngine;          // trace source of the engine lines ("cliom")
    const char* vcRegKey;          // registry key of a DBMS kind, without the kind
    const char* vcIniFile;         // INI file of the limits
    const char* vcLoadText;        // attach line of trace and SQL log; null: none
    const struct OraEngine* pEngine;
} OraProfile;

// The build's profile; exactly one is linked into each driver build.
const OraProfile* ORAGetProfile();

}  // extern "C"
