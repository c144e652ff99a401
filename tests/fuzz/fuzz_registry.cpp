// The registry reader: the first line of the input is the key path asked for, the
// second the value name, the rest the machine's registry file.
#include <cstdint>

#include "fuzz_util.h"
#include "pf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = [] {
        setenv("DBGATE_CONFIG_DIR", fuzz::Dir().c_str(), 1);
        setenv("XDG_CONFIG_HOME", (fuzz::Dir() + "/home").c_str(), 1);
        return pf::RegistryFile(pf::Hive::LocalMachine);
    }();
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    std::string key = fuzz::TakeLine(&rest);
    std::string value = fuzz::TakeLine(&rest);
    fuzz::WriteFile(path, rest);
    uint32_t dw = 0;
    std::string text;
    // A connect's snapshot of the files answers as the files read every time.
    pf::FileSnapshot snap;
    for (pf::Hive hive : {pf::Hive::LocalMachine, pf::Hive::CurrentUser}) {
        const bool fDword = pf::RegQueryDword(hive, key.c_str(), value.c_str(), &dw);
        const bool fText = pf::RegQueryString(hive, key.c_str(), value.c_str(), &text);
        uint32_t dwSnap = 0;
        std::string textSnap;
        if (pf::RegQueryDword(hive, key.c_str(), value.c_str(), &dwSnap, &snap) != fDword ||
            (fDword && dwSnap != dw) ||
            pf::RegQueryString(hive, key.c_str(), value.c_str(), &textSnap, &snap) != fText ||
            (fText && textSnap != text) ||
            pf::RegKeyExists(hive, key.c_str(), &snap) != pf::RegKeyExists(hive, key.c_str()))
            fuzz::Broken("a snapshot answering otherwise than the file");
    }
    pf::RegQueryDword(pf::Hive::LocalMachine, "Software\\Korvane\\TAMBER/QUILLAM\\6.00\\ORACLE", "MaxParam", &dw);
    return 0;
}
