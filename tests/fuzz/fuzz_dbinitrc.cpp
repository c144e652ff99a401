// The DBINITRC reader: the input is the whole file; the entry of a fixed name and of the
// first word of the file is read as getdefname reads it (no driver is bound).
#include <cstdint>
#include <cstring>

#include "dbentry.h"
#include "fuzz_util.h"

namespace {

void ReadEntry(const char* name, SQLSMALLINT cb)
{
    CLIDbc rec{};
    DBrcSetLogicalDbent(&rec, name, cb, nullptr, 0, nullptr, 0);
    if (strnlen(rec.usrname, sizeof rec.usrname) == sizeof rec.usrname ||
        strnlen(rec.passwd, sizeof rec.passwd) == sizeof rec.passwd ||
        strnlen(rec.account, sizeof rec.account) == sizeof rec.account)
        fuzz::Broken("an entry field without its terminator");
    FreeLDBNames(rec.dblist);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = [] {
        std::string p = fuzz::Dir() + "/DBINITRC";
        setenv("DBINITRC", p.c_str(), 1);
        setenv("DBGATE_CONFIG_DIR", fuzz::Dir().c_str(), 1);
        return p;
    }();
    std::string_view text(reinterpret_cast<const char*>(data), size);
    fuzz::WriteFile(path, text);
    ReadEntry("SALES", SQL_NTS);
    // The first word, given by its length in a buffer of exactly that size.
    size_t n = text.find_first_of(" \t\r\n&#'\"");
    n = n == std::string_view::npos ? text.size() : n;
    if (n > 0 && n < 200) {
        std::vector<char> name(text.begin(), text.begin() + static_cast<long>(n));
        ReadEntry(name.data(), static_cast<SQLSMALLINT>(n));
    }
    return 0;
}
