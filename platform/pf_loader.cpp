// Loading driver libraries. Only absolute paths reach dlopen, so neither the
// current directory nor LD_LIBRARY_PATH can decide which library is loaded.
#include "pf.h"

#include <dlfcn.h>

namespace pf {

std::string DriverPath(const char* name, const std::string& dir)
{
    if (!name)
        return std::string();
    if (name[0] == '/')
        return name;
    std::string base = name;
    for (std::string_view ext : {".dll", ".so"}) {
        size_t n = ext.size();
        if (base.size() >= n && EqualNoCase(std::string_view(base).substr(base.size() - n), ext)) {
            base.resize(base.size() - n);
            break;   // only the last ending goes
        }
    }
    for (char& c : base)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return JoinPath(dir, "lib" + base + ".so");
}

void* LoadLibrary(const std::string& path, bool neverUnload)
{
    if (path.empty() || path[0] != '/')
        return nullptr;
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | (neverUnload ? RTLD_NODELETE : 0));
}

void* GetProcAddress(void* lib, const char* name)
{
    if (!lib || !name)
        return nullptr;
    return dlsym(lib, name);
}

void FreeLibrary(void* lib)
{
    if (lib)
        dlclose(lib);
}

}  // namespace pf
