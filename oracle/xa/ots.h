// The name of the calling thread's global transaction, as the application server's
// transaction service gives it, and the fixed name when it gives none.
#pragma once

#include <cstdint>

#include "oraxa.h"

extern "C" {

// The calling thread's transaction name into *ppName (a NUL-terminated text of the
// server's allocator, given back with OtsFreeTransName) and its length. When the
// service gives no name, a copy of DefaultTransName and 64. -1 and a null name only
// when the allocator has no buffer for that copy.
int32_t OtsGetTransName(char** ppName);
void OtsFreeTransName(char* pName);

}  // extern "C"
