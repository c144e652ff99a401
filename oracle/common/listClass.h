// Position list: the container of the driver's process-wide tables (connection-info
// records by connection id, connection pools by key). A singly linked chain of nodes
// addressed by their position from the head; the head exists from creation on and is
// position 0. The list takes no lock: its users change it only under the database
// library's global lock.
#pragma once

#include <cstdint>

// One node. Free when key and value are both null. Keys and values are blocks from
// CLIGetMemory that the user hands over.
struct listClass {
    listClass* pNext;  // following node, null at the end
    int32_t cbKey;     // byte count of the key
    void* pKey;        // key bytes (no terminator needed), or null
    void* pValue;      // the stored record, or null
};

// Positions are signed 16-bit. A walk examines at most CLI_LIST_MAX_WALK nodes
// (positions 0 to 32766); past that it answers the limit mark.
constexpr int32_t CLI_LIST_MAX_WALK = 32767;
constexpr int16_t CLI_LIST_LIMIT = INT16_MIN;  // 0x8000
constexpr int16_t CLI_LIST_NOT_FOUND = -1;

// A new list of one zeroed head node; null when no memory.
listClass* CLI_ListCreate();
// Position, relative to pStart, of the first free node or of the place after the last
// one; the limit mark past 32766 (with a warning to the event log).
int16_t CLI_ListGetFreeIndex(listClass* pStart);
// First free position from 1 on (the head is never offered), in 16 bits: a negative
// answer means the table is full.
int16_t CLI_ListGetNewIndex(listClass* pHead);
// Position, from pStart, of the first used node whose key has exactly these bytes;
// -1 when none, the limit mark past 32766.
int16_t CLI_ListFindData(listClass* pStart, int32_t cbKey, const void* pKey);
// Stores length, key and value at the position, appending zeroed nodes as needed;
// what the node held is not freed. The node, or null when a node cannot be allocated
// or the position or length is negative (then nothing changes).
listClass* CLI_ListSetData(listClass* pHead, int16_t iPos, int32_t cbKey, void* pKey, void* pValue);
// The node's value / key; null when the list is shorter or the position negative.
void* CLI_ListGetData(listClass* pHead, int16_t iPos);
void* CLI_ListGetKey(listClass* pHead, int16_t iPos);
// Frees the node's key and value and leaves the node free; nothing past the end.
void CLI_ListRemoveData(listClass* pHead, int16_t iPos);
// Frees every node, head included; keys and values are not touched.
void CLI_ListFree(listClass* pHead);
