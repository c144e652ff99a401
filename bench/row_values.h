// The values every side of the road benchmark writes for row v, so that the sides
// insert the same rows.
#pragma once

#include <cstdio>

namespace bench {

// "YYYY-MM-DD HH:MM:SS" of row v into 20 bytes.
inline void DateText(unsigned v, char* out)
{
    snprintf(out, 20, "20%02u-%02u-%02u %02u:%02u:%02u", v % 30, v % 12 + 1, v % 28 + 1, v % 24, v % 60,
             (v * 7) % 60);
}

}  // namespace bench
