// The dispatcher loaded by the test itself: its exports and those of the debug builds,
// the debug builds under ZEBSQLTRACE, and loads that fail (at attach the dispatcher
// stays inert; later the implementation in use stays).
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "rt_util.h"
#include "support/env.h"
#include "support/exports.h"
#include "support/files.h"

namespace {

using tsup::LibPath;
using smonrt::Loaded;

// Overlapping hits count, because each search resumes one character after the last: "aaa" holds
// "aa" twice. A text without the pattern gives 0.
size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(SqlmonRtExports, DispatcherAndDebugBuilds)
{
    const auto lines = ExportLines(SQLMON_RT_EXPORTS);
    // A set of (ordinal, name) pairs makes the later comparison independent of the order of the
    // export file, while a right name under a wrong ordinal still fails.
    std::set<std::pair<int, std::string>> table(lines.begin(), lines.end());
    std::set<std::string> names;
    for (const auto& [ord, name] : lines) names.insert(name);
    ASSERT_EQ(names.size(), 113u);
    EXPECT_EQ(DefinedDynamicSymbols(LibPath("sqlmon_rt")), names);
    // The implementations' entry points keep their ordinals up to 50; 38 and 51 to 54
    // are the dispatcher's own, 100 to 159 the ODBC side.
    std::set<std::pair<int, std::string>> want;
    // The whole pair is the key, so an entry of this list at 38 under another name would stay
    // beside the one added below and fail the comparison.
    for (const auto& [ord, name] : ExportLines(SQLMON_EXPORTS))
        if (ord <= 50) want.emplace(ord, name);
    want.emplace(38, "_SqxMTRMode");
    want.emplace(51, "_SqxMTRMode2");
    want.emplace(52, "_SqxSetNull2");
    want.emplace(53, "_SqxIsNull2");
    want.emplace(54, "_SqxGetConnectInf");
    want.emplace(100, "_SqxODBCSupport");
// Each entry of the ODBC list becomes one pair by joining literals: an entry named Connect gives
// "_SqxODBCConnect". The params and args columns are ignored here.
#define SMONRT_TEST_ODBC(ord, name, params, args) want.emplace(ord, "_SqxODBC" #name);
    SQLMON_ODBC_ENTRIES(SMONRT_TEST_ODBC)
#undef SMONRT_TEST_ODBC
    EXPECT_EQ(table, want);

    std::set<std::string> build;
    // No cut at ordinal 50 this time: the debug builds must export the complete implementation
    // list, and nothing besides it.
    for (const auto& [ord, name] : ExportLines(SQLMON_EXPORTS)) build.insert(name);
    ASSERT_EQ(build.size(), 52u);
    for (const char* debug : {"sqlmon_sd", "sqlmon_md", "sqlmon_ad"}) {
        SCOPED_TRACE(debug);
        EXPECT_EQ(DefinedDynamicSymbols(LibPath(debug)), build);
    }
}

TEST(SqlmonRtLoad, TraceSetLoadsTheDebugBuilds)
{
    // Must be set before dlopen, since the single-thread implementation is already mapped when
    // that call returns.
    ScopedEnv trace("ZEBSQLTRACE", "");
    void* rt = dlopen(LibPath("sqlmon_rt").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(rt, nullptr) << dlerror();
    EXPECT_TRUE(Loaded("sqlmon_sd"));
    EXPECT_FALSE(Loaded("sqlmon_s"));
    // decltype takes only the type from the declaration and does not evaluate the name, so the
    // call goes to the library opened here and needs no link to the dispatcher.
    auto create = reinterpret_cast<decltype(&_SqxCreateRM)>(dlsym(rt, "_SqxCreateRM"));
    auto drop = reinterpret_cast<decltype(&_SqxDropRM)>(dlsym(rt, "_SqxDropRM"));
    // The switch replaces the single-thread build with the multi-thread one, and the debug choice
    // made at load carries over to it.
    ASSERT_EQ(create(1), SMON_SUCCESS);
    EXPECT_TRUE(Loaded("sqlmon_md"));
    EXPECT_FALSE(Loaded("sqlmon_sd"));
    EXPECT_FALSE(Loaded("sqlmon_m"));
    // Unloading the dispatcher drops the multi-thread build and frees what it loaded.
    dlclose(rt);
    EXPECT_FALSE(Loaded("sqlmon_rt"));
    EXPECT_FALSE(Loaded("sqlmon_md"));
    EXPECT_FALSE(Loaded("sqlmon_sd"));
    (void)drop;
}

// Calls an entry point with every argument zero or null.
template <class Fn>
struct Zero;
// Splits a function pointer type into result and parameters, so that one template can call entry
// points of any signature.
template <class R, class... A>
struct Zero<R (*)(A...)> {
    // A{}... value-initialises one argument per parameter: 0 for numbers, null for pointers,
    // zeroed members for a plain struct. Fn must be the entry's true type, as the cast is
    // unchecked.
    static R Call(void* fn) { return reinterpret_cast<R (*)(A...)>(fn)(A{}...); }
};

// An inert dispatcher's entry point answers -99 whatever it is given.
template <class Fn>
void ExpectRefused(void* fn, const char* name)
{
    using R = decltype(Zero<Fn>::Call(fn));
    // The result type picks the check at compile time. A void entry has no answer to compare, so
    // returning from the call is all that is tested; an entry returning a pointer is reported as a
    // failure without being called.
    if constexpr (std::is_void_v<R>)
        Zero<Fn>::Call(fn);
    else if constexpr (std::is_pointer_v<R>)
        ADD_FAILURE() << name << " is not the dispatcher's";
    else
        EXPECT_EQ(Zero<Fn>::Call(fn), SMON_NO_CONTEXT) << name;
}

// stderr of this process into a file while the object lives.
class CaptureStderr {
public:
    // Works on descriptor 2 itself, so text written by the loaded libraries is caught as well,
    // whichever stream they use.
    explicit CaptureStderr(const std::string& path)
    {
        // Text still buffered belongs to the old destination and must leave before the descriptor
        // changes.
        fflush(stderr);
        saved_ = dup(2);
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 2);
        close(fd);
    }
    // Flushes first so that buffered text still lands in the file, then restores the descriptor.
    // Read the file only after the object's scope has ended.
    ~CaptureStderr()
    {
        fflush(stderr);
        dup2(saved_, 2);
        close(saved_);
    }

private:
    // Duplicate of the original descriptor 2, owned by the object from constructor to destructor.
    int saved_;
};

// A copy of the dispatcher in a folder of its own, with the given libraries beside it.
std::string CopyDispatcher(const TempDir& dir, std::initializer_list<const char*> beside)
{
    // A library left out of the list is absent from the folder, which is how the tests provoke a
    // failed load. copy_file throws if the target exists, so a name may be listed only once.
    for (const char* lib : beside) std::filesystem::copy_file(LibPath(lib), LibPath(lib, dir.path()));
    std::filesystem::copy_file(LibPath("sqlmon_rt"), LibPath("sqlmon_rt", dir.path()));
    return LibPath("sqlmon_rt", dir.path());
}

TEST(SqlmonRtLoad, MissingImplementationLeavesItInert)
{
    TempDir dir;
    // sqlmon_s is present but sqlmon_sd is not. With the trace variable set the debug build is
    // wanted, and the release build beside it must not be taken instead.
    const std::string copy = CopyDispatcher(dir, {"sqlmon_s", "appplt", "apprt"});
    ScopedEnv trace("ZEBSQLTRACE", "1");
    ScopedEnv events("DBGATE_EVENTLOG_FILE", (dir / "events").c_str());
    void* rt = nullptr;
    {
        CaptureStderr capture(dir / "stderr");
        rt = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    ASSERT_NE(rt, nullptr) << dlerror();
    const std::string text = "Runtime Error: " + LibPath("sqlmon_sd", dir.path()) + " not found.";
    // The event file is compared whole, so a second message would fail; stderr may carry other
    // text, so there only the occurrences of the message are counted.
    EXPECT_EQ(ReadFile(dir / "events"), "sqlmon_rt: " + text + "\n");
    EXPECT_EQ(Count(ReadFile(dir / "stderr"), text), 1u) << ReadFile(dir / "stderr");
    EXPECT_FALSE(Loaded("sqlmon_s", dir.path()));

    // Guards against entries being skipped silently: 51 found through the list plus the two named
    // separately make 53.
    int checked = 0;
// A name that dlsym cannot find passes only if it is _SqxGet_SMONDAT; any other missing export
// fails the string comparison.
#define SMONRT_TEST_INERT(ord, name)                                   \
    if (void* fn = dlsym(rt, #name)) {                                 \
        ExpectRefused<decltype(&::name)>(fn, #name);                   \
        ++checked;                                                     \
    } else {                                                           \
        EXPECT_STREQ(#name, "_SqxGet_SMONDAT");                        \
    }
    SQLMON_ENTRIES(SMONRT_TEST_INERT)
    SMONRT_TEST_INERT(38, _SqxMTRMode)
    SMONRT_TEST_INERT(51, _SqxMTRMode2)
#undef SMONRT_TEST_INERT
    EXPECT_EQ(checked, 53);
    // A working dispatcher refuses a null mode with the same code, so the zero-argument call above
    // proves little for this entry. A valid mode shows that the refusal comes from the inert
    // state.
    int32_t mode = SMON_MTRMODE_MULTI;
    EXPECT_EQ(reinterpret_cast<decltype(&_SqxMTRMode)>(dlsym(rt, "_SqxMTRMode"))(&mode), SMON_NO_CONTEXT);
    EXPECT_EQ(reinterpret_cast<decltype(&_SqxODBCSupport)>(dlsym(rt, "_SqxODBCSupport"))("SQLConnect"), -1);
// The ODBC entries report their own error code when inert, not the -99 of the other entry points.
#define SMONRT_TEST_ODBC_INERT(ord, name, params, args) \
    EXPECT_EQ(Zero<decltype(&::_SqxODBC##name)>::Call(dlsym(rt, "_SqxODBC" #name)), SQX_ODBC_ERROR) << #name;
    SQLMON_ODBC_ENTRIES(SMONRT_TEST_ODBC_INERT)
#undef SMONRT_TEST_ODBC_INERT
    dlclose(rt);
}

TEST(SqlmonRtLoad, LaterLoadsThatFailKeepTheImplementation)
{
    TempDir dir;
    // The single-thread implementation can load, while sqlmon_m, sqlmon_a and sqlmon_dbb are
    // absent, so each later load fails for want of its file.
    const std::string copy = CopyDispatcher(dir, {"sqlmon_s", "appplt", "apprt"});
    ScopedEnv trace("ZEBSQLTRACE", nullptr);
    ScopedEnv events("DBGATE_EVENTLOG_FILE", (dir / "events").c_str());
    void* rt = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(rt, nullptr) << dlerror();
    EXPECT_TRUE(Loaded("sqlmon_s", dir.path()));
    auto create = reinterpret_cast<decltype(&_SqxCreateRM)>(dlsym(rt, "_SqxCreateRM"));
    auto drop = reinterpret_cast<decltype(&_SqxDropRM)>(dlsym(rt, "_SqxDropRM"));
    auto mode2 = reinterpret_cast<decltype(&_SqxMTRMode2)>(dlsym(rt, "_SqxMTRMode2"));
    auto connect = reinterpret_cast<decltype(&_SqxDbmsConnect)>(dlsym(rt, "_SqxDbmsConnect"));
    std::string stderrText;
    {
        CaptureStderr capture(dir / "stderr");
        // Looks for sqlmon_m first. After the mode change, which succeeds because it loads
        // nothing, the same call looks for sqlmon_a.
        EXPECT_EQ(create(1), SMON_NO_CONTEXT);
        EXPECT_EQ(mode2(SMON_MTRMODE2_PERREQ), SMON_SUCCESS);
        EXPECT_EQ(create(1), SMON_NO_CONTEXT);
        // This database name leads to a third library, sqlmon_dbb. The refused connect must leave
        // the request without a context.
        smonrt::Req bridge("_DB_RVM01");
        EXPECT_EQ(connect(&bridge), SMON_NO_CONTEXT);
        EXPECT_EQ(bridge.r.pSmonDat, nullptr);
        // With no multi-thread implementation loaded, dropping still answers success and leaves
        // sqlmon_s in place.
        EXPECT_EQ(drop(), SMON_SUCCESS);
    }
    EXPECT_TRUE(Loaded("sqlmon_s", dir.path()));
    std::string want;
    // The order of the names is the order of the failing calls above, and the exact comparison
    // also shows that each failure is logged once.
    for (const char* lib : {"sqlmon_m", "sqlmon_a", "sqlmon_dbb"})
        want += "sqlmon_rt: Runtime Error: " + LibPath(lib, dir.path()) + " not found.\n";
    EXPECT_EQ(ReadFile(dir / "events"), want);
    EXPECT_EQ(Count(ReadFile(dir / "stderr"), "Runtime Error: "), 3u);
    dlclose(rt);
    EXPECT_FALSE(Loaded("sqlmon_s", dir.path()));
}

}  // namespace
