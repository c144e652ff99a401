// Controls of the DB bridge stand-in (libsqlmon_dbb.so), looked up by name by the tests.
#pragma once

#include <cstdint>

constexpr int kDbbAnswer = 77;  // what each logging pair of the bridge's table answers

extern "C" {
__attribute__((visibility("default"))) int dbb_loads();
// The pair numbers called since the last read (at most max of them); the log empties.
__attribute__((visibility("default"))) int dbb_calls(int* out, int max);
__attribute__((visibility("default"))) void dbb_set_connect_answer(int16_t rc);
// Pair 2 answers 0 and leaves the connection in the list.
__attribute__((visibility("default"))) void dbb_keep_on_free(bool keep);
}
