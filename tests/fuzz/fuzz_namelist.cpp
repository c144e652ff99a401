// Catalogue name lists: the first byte chooses the code set, whether the pattern is
// given by its length (in a buffer of exactly that size) or terminated, and the room of
// the output. A list that is made is a comma-separated run of apostrophe literals with
// every inner apostrophe doubled, so it can never close its literal and add SQL.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz_util.h"
#include "ocatalog.h"
#include "dbgate/sqlcli.h"

namespace {

bool OnlyLiterals(const char* s)
{
    const char* p = s;
    if (*p == '\0') return true;
    for (;;) {
        if (*p++ != '\'') return false;
        for (;;) {
            if (*p == '\0') return false;
            if (*p == '\'') {
                if (p[1] == '\'') {
                    p += 2;
                    continue;
                }
                ++p;
                break;
            }
            ++p;
        }
        if (*p == '\0') return true;
        if (*p++ != ',') return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    fuzz::UseShiftJis((data[0] & 1) != 0);
    const bool fLength = (data[0] & 2) != 0;
    const int32_t cbOut = (data[0] & 4) != 0 ? 1 + (data[0] >> 3) : ORA_CAT_LIST_MAX + 1;
    const size_t cb = size - 1;
    char* pattern = static_cast<char*>(std::malloc(cb + (fLength ? 0 : 1)));  // exactly: an over-read shows
    std::memcpy(pattern, data + 1, cb);
    if (!fLength) pattern[cb] = '\0';
    char* out = static_cast<char*>(std::malloc(static_cast<size_t>(cbOut)));
    const int rc = ORAMakeNameList(pattern, fLength ? static_cast<int32_t>(cb) : SQL_NTS, out, cbOut);
    if (strnlen(out, static_cast<size_t>(cbOut)) == static_cast<size_t>(cbOut)) fuzz::Broken("an unterminated list");
    if (rc == 0 && !OnlyLiterals(out)) fuzz::Broken("a list that is not only literals");
    if (rc != 0 && out[0] != '\0') fuzz::Broken("a refused list left text behind");
    std::free(out);
    std::free(pattern);
    return 0;
}
