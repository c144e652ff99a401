// Library loading, ids, time and caller-owned memory blocks.
#include "pf.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>

namespace {

// The table pins the steps from name to path: lower-case it, drop one ending of .dll or .so in any
// case, then add the lib prefix and the .so ending. "OraLink.SO" in "/opt/dbgate/lib/" becomes
// liboralink.so, with no doubled slash. A name that starts with a slash comes back unchanged, case
// and ending included.
TEST(PfLoader, DriverPath)
{
    struct Case {
        const char* name;
        const char* dir;
        const char* want;
    };
    const Case cases[] = {
        {"oralink92_m.dll", "/opt/dbgate/lib", "/opt/dbgate/lib/liboralink92_m.so"},
        {"ODBCDRV", "/opt/dbgate/lib", "/opt/dbgate/lib/libodbcdrv.so"},
        {"odbcdrv.DLL", "/opt/dbgate/lib", "/opt/dbgate/lib/libodbcdrv.so"},
        {"OraLink.SO", "/opt/dbgate/lib/", "/opt/dbgate/lib/liboralink.so"},
        {"x.so.dll", "/d", "/d/libx.so.so"},   // only the last ending goes
        {"/abs/X.so", "/opt/dbgate/lib", "/abs/X.so"},
        {"/abs/x.dll", "/opt/dbgate/lib", "/abs/x.dll"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pf::DriverPath(c.name, c.dir), c.want);
    }
    EXPECT_EQ(pf::DriverPath(nullptr, "/d"), "");
}

TEST(PfLoader, LoadsOnlyAbsolutePaths)
{
    // Asking which shared object holds printf gives the test a real library to load without a
    // fixed path.
    Dl_info info{};
    ASSERT_NE(dladdr(reinterpret_cast<const void*>(&printf), &info), 0);
    std::string libc = info.dli_fname;
    if (libc.empty() || libc[0] != '/')
        GTEST_SKIP() << "no absolute path for the C library: " << libc;
    // This bare name belongs to a library that exists, so a null result below shows that the name
    // was refused. The last entry is absolute and fails because nothing is there.
    std::string base = libc.substr(libc.rfind('/') + 1);

    // A bare or relative name would be searched (LD_LIBRARY_PATH, the current folder).
    for (const std::string& refused : {base, "./" + base, std::string(), std::string("/no/such/lib.so")}) {
        SCOPED_TRACE(refused);
        EXPECT_EQ(pf::LoadLibrary(refused, false), nullptr);
    }
    EXPECT_EQ(pf::ModuleDirOf(reinterpret_cast<const void*>(&printf)),
              libc.substr(0, libc.rfind('/')));

    // Both flag values must give a handle that works for lookups and can be passed to FreeLibrary.
    for (bool neverUnload : {false, true}) {
        void* lib = pf::LoadLibrary(libc, neverUnload);
        ASSERT_NE(lib, nullptr) << dlerror();
        EXPECT_EQ(pf::GetProcAddress(lib, "strlen"), dlsym(RTLD_DEFAULT, "strlen"));
        EXPECT_EQ(pf::GetProcAddress(lib, "no_such_symbol_in_libc"), nullptr);
        EXPECT_EQ(pf::GetProcAddress(lib, nullptr), nullptr);
        pf::FreeLibrary(lib);
    }
    EXPECT_EQ(pf::GetProcAddress(nullptr, "strlen"), nullptr);
    pf::FreeLibrary(nullptr);
}

TEST(PfSystem, ProcessAndThreadIds)
{
    EXPECT_EQ(pf::ProcessId(), static_cast<uint32_t>(getpid()));
    uint32_t main = pf::ThreadId();
    uint32_t other = 0;
    // The join comes before other is read, so the plain variable needs no lock. The main thread is
    // still alive, so its id cannot have been reused.
    std::thread([&] { other = pf::ThreadId(); }).join();
    EXPECT_NE(other, 0u);
    EXPECT_NE(other, main);
    EXPECT_EQ(pf::ThreadId(), main);
}

TEST(PfSystem, LocalTime)
{
    time_t before = time(nullptr);
    struct tm t;
    // Filling every field with ones first makes a field that LocalTime leaves unset spoil the
    // mktime result, which must lie between the two clock readings.
    std::memset(&t, 0xFF, sizeof t);
    pf::LocalTime(&t);
    time_t after = time(nullptr);
    time_t got = mktime(&t);
    EXPECT_GE(got, before);
    EXPECT_LE(got, after);
    pf::LocalTime(nullptr);
}

TEST(PfSystem, GlobalAllocGivesZeroedAlignedBlocks)
{
    // Size zero must still give a block that is not null and can be freed.
    for (size_t size : {size_t(0), size_t(1), size_t(7), size_t(100), size_t(4096), size_t(1) << 20}) {
        SCOPED_TRACE(size);
        auto* p = static_cast<unsigned char*>(pf::GlobalAlloc(size));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignof(std::max_align_t), 0u);
        size_t nonZero = 0;
        for (size_t i = 0; i < size; ++i)
            nonZero += p[i] != 0;
        EXPECT_EQ(nonZero, 0u);
        std::memset(p, 'x', size);   // the whole block is usable
        pf::GlobalFree(p);
    }
    // Adding a header or rounding up would wrap these sizes: SIZE_MAX - 8 plus 16 is 7, which
    // would succeed with a far too small block.
    EXPECT_EQ(pf::GlobalAlloc(SIZE_MAX), nullptr);
    EXPECT_EQ(pf::GlobalAlloc(SIZE_MAX - 8), nullptr);
    pf::GlobalFree(nullptr);

    char secret[] = "tiger";
    // The size is 6, five letters and the terminator, so the terminator's byte is covered too.
    pf::SecureZero(secret, sizeof secret);
    EXPECT_EQ(std::memcmp(secret, "\0\0\0\0\0\0", sizeof secret), 0);
    pf::SecureZero(nullptr, 10);
}

}  // namespace
