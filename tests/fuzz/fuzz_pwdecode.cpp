// The password decoder of DBINITRC entries ("pwinput DECODE"): any text is refused or
// decoded within its bounds, and whatever the encoder makes decodes back to its input
// (without the single quotes around a quoted password).
#include <cstdint>
#include <cstring>
#include <string>

#include "dbgate/sqlcli.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    char* decoded = DBrcPasswdDecode(text.data());
    if (decoded != nullptr && std::strlen(decoded) > 127) fuzz::Broken("a decoded password over 127 characters");
    char* encoded = SQLPasswdEncode(text.data());
    if (encoded != nullptr && *encoded != '\0') {
        // A password stored in single quotes comes back without them.
        std::string want = text.c_str();
        if (!want.empty() && want.front() == '\'' && want.back() == '\'')
            want = want.size() >= 2 ? want.substr(1, want.size() - 2) : std::string();
        std::string copy = encoded;
        char* back = DBrcPasswdDecode(copy.data());
        if (back == nullptr || back != want) fuzz::Broken("encode then decode changed the text");
    }
    return 0;
}
