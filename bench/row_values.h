// The values every benchmark writes for row v, so that the sides compared insert the
// same rows, and the loop that fills a table with them.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <cstdio>

namespace bench {

// "YYYY-MM-DD HH:MM:SS" of row v into 20 bytes.
inline void DateText(unsigned v, char* out)
{
    snprintf(out, 20, "20%02u-%02u-%02u %02u:%02u:%02u", v % 30, v % 12 + 1, v % 28 + 1, v % 24, v % 60,
             (v * 7) % 60);
}

// Rows first..first+count-1 into parameter arrays: names 31 bytes apart, dates 20.
inline void RowArrays(int first, int count, int32_t* ids, char* names, double* amounts, char* dates)
{
    for (int k = 0; k < count; ++k) {
        int v = first + k;
        ids[k] = v;
        snprintf(&names[31 * k], 31, "customer %d", v);
        amounts[k] = (v % 100000) / 100.0;
        DateText(static_cast<unsigned>(v), &dates[20 * k]);
    }
}

// Rows 0..rows-1 of the table big: an int, "customer <n>", an amount and a date.
inline void FillBig(sqlite3* db, int rows)
{
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db, "insert into big values (?, ?, ?, ?)", -1, &ins, nullptr);
    char name[32], date[32];
    for (int i = 0; i < rows; ++i) {
        snprintf(name, sizeof name, "customer %d", i);
        DateText(static_cast<unsigned>(i), date);
        sqlite3_bind_int(ins, 1, i);
        sqlite3_bind_text(ins, 2, name, -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(ins, 3, (i % 100000) / 100.0);
        sqlite3_bind_text(ins, 4, date, -1, SQLITE_TRANSIENT);
        sqlite3_step(ins);
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
}

}  // namespace bench
