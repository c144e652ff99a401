// The INI reader: the first line of the input is the section asked for, the second the
// key, the rest the file. Values come back cut to the buffer and terminated.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz_util.h"
#include "pf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = fuzz::Dir() + "/fuzz.ini";
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    std::string section = fuzz::TakeLine(&rest);
    std::string key = fuzz::TakeLine(&rest);
    fuzz::WriteFile(path, rest);
    for (uint32_t room : {1u, 2u, 9u, 300u}) {
        char* buf = static_cast<char*>(std::malloc(room));
        uint32_t n = pf::GetPrivateProfileString(section.c_str(), key.c_str(), "default", buf, room, path.c_str());
        if (n >= room || buf[n] != '\0') fuzz::Broken("a value not cut to its buffer");
        std::free(buf);
    }
    const int32_t iAsked = pf::GetPrivateProfileInt(section.c_str(), key.c_str(), -1, path.c_str());
    const int32_t iMax = pf::GetPrivateProfileInt("ORACLE", "MaxParam", 256, path.c_str());
    // A connect's snapshot of the file answers as the file read every time.
    pf::FileSnapshot snap;
    char direct[300], viaSnap[300];
    uint32_t n = pf::GetPrivateProfileString(section.c_str(), key.c_str(), "default", direct, sizeof direct,
                                             path.c_str());
    if (pf::GetPrivateProfileString(section.c_str(), key.c_str(), "default", viaSnap, sizeof viaSnap,
                                    path.c_str(), &snap) != n ||
        std::memcmp(direct, viaSnap, n + 1) != 0 ||
        pf::GetPrivateProfileInt(section.c_str(), key.c_str(), -1, path.c_str(), &snap) != iAsked ||
        pf::GetPrivateProfileInt("ORACLE", "MaxParam", 256, path.c_str(), &snap) != iMax || snap.DiskReads() != 1)
        fuzz::Broken("a snapshot answering otherwise than the file");
    return 0;
}
