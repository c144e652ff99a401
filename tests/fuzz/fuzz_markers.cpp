// Marker rewriting: the first byte chooses the code set and whether the text is
// terminated; the rest is the SQL text, in a buffer of exactly its size. The rewritten
// text fits the room the driver gives it (length + 4 per marker + 1) and holds no
// marker any more.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_util.h"
#include "oracli.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    fuzz::UseShiftJis((data[0] & 1) != 0);
    const bool fTerminated = (data[0] & 2) != 0;
    const size_t cb = size - 1;
    char* text = static_cast<char*>(std::malloc(cb + (fTerminated ? 1 : 0)));  // exactly: an over-read shows
    std::memcpy(text, data + 1, cb);
    if (fTerminated) text[cb] = '\0';
    const int16_t cParam = ORACntHostParam(text, static_cast<int32_t>(cb));
    if (cParam >= 0) {
        const size_t room = cb + 4 * static_cast<size_t>(cParam) + 1;
        char* out = static_cast<char*>(std::malloc(room));
        ORAConvertHostParam(out, text, static_cast<int32_t>(cb));
        const size_t n = strnlen(out, room);
        if (n == room) fuzz::Broken("the rewritten text is not terminated within its room");
        // Host variables hold no quote, so every marker is gone and no other appears.
        if (ORACntHostParam(out, static_cast<int32_t>(n)) != 0) fuzz::Broken("a marker left in the rewritten text");
        std::free(out);
    }
    std::free(text);
    return 0;
}
