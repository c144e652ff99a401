// A library a caller plants in a folder of its own: loading it leaves "<its path>.ran"
// beside it, holding the real and effective user ids it ran with.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

__attribute__((constructor)) void Planted()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&Planted), &info) == 0 || info.dli_fname == nullptr) return;
    const std::string mark = std::string(info.dli_fname) + ".ran";
    const int fd = open(mark.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    char text[64];
    const int n = std::snprintf(text, sizeof text, "%d %d\n", static_cast<int>(getuid()), static_cast<int>(geteuid()));
    if (n > 0 && write(fd, text, static_cast<size_t>(n)) < 0) {
        // nothing to do: the mark is only missing
    }
    close(fd);
}

}  // namespace
