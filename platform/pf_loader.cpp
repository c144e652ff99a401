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
    auto endsNoCase = [&](const char* ext, size_t n) {
        if (base.size() < n)
            return false;
        for (size_t i = 0; i < n; ++i) {
            char c = base[base.size() - n + i];
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
            if (c != ext[i])
                return false;
        }
        return true;
    };
    if (endsNoCase(".dll", 4))
        base.resize(base.size() - 4);
    else if (endsNoCase(".so", 3))
        base.resize(base.size() - 3);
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
