// Double-byte protection: the first byte chooses the code set, the rest is the SQL text.
// The protected text keeps every byte of the input in order and only adds quotes.
#include <cstdint>
#include <cstring>
#include <string>

#include "DBCSPro.h"
#include "clilog.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    fuzz::UseShiftJis((data[0] & 1) != 0);
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    char* out = nullptr;
    const int32_t cb = ORASetDBCSProtect(text.c_str(), &out);
    if (out == nullptr) fuzz::Broken("no output");
    const std::string in = text.c_str();
    if (cb != static_cast<int32_t>(std::strlen(out)) || static_cast<size_t>(cb) < in.size())
        fuzz::Broken("an output length that does not match");
    // Taking away added quotes gives the input back.
    size_t j = 0;
    for (int32_t i = 0; i < cb; ++i) {
        if (j < in.size() && out[i] == in[j])
            ++j;
        else if (out[i] != '"')
            fuzz::Broken("a byte changed");
    }
    if (j != in.size()) fuzz::Broken("a byte lost");
    CLIFreeMemory(out);
    int32_t s = 0, e = 0;
    DBCSNextToken(text.c_str(), static_cast<int32_t>(data[0]) - 128, &s, &e);
    if (s > e || e > static_cast<int32_t>(in.size())) fuzz::Broken("a token outside the text");
    return 0;
}
