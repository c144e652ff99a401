// The name of the calling thread's global transaction as TUXEDO's tx_info reports it
// (the gtrid), and the fixed name outside a transaction.
#pragma once

#include <cstdint>

extern "C" {

// Size of the name buffer: the longest gtrid.
constexpr int32_t TUX_NAME_MAX = 128;

// A new 128-byte buffer into *ppName holding the gtrid (no terminator) and its
// length, cut to 128; outside a transaction DefaultTransName with its terminator and
// 64. -1 and a null name only when the heap has no buffer.
int32_t TuxGetTransName(char** ppName);
void TuxFreeTransName(char* pName);

}  // extern "C"
