// The ODBC pass-through: the system's driver manager, loaded once at attach into pairs
// 52 to 111 of the dispatcher's table and never linked (the database library exports
// the same names). Each _SqxODBC entry point calls the manager's function of its name.
#include <dlfcn.h>

#include <cstring>
#include <iterator>

#include "pf_deepbind.h"
#include "smonrt.h"
#include "sqlmon/sqlmon_odbc.h"

namespace {

constexpr char kDmSoname[] = "libodbc.so.2";
constexpr char kDmPairName[] = "ODBC32.DLL";
constexpr char kDmConfigSoname[] = "libodbcinst.so.2";
constexpr int kFirstOrdinal = 101;

// The manager's calls of its own names stay inside it; the sanitizers' run times
// refuse this.
constexpr int kDeepBind = PF_NO_DEEPBIND ? 0 : RTLD_DEEPBIND;

constexpr const char* kOdbcNames[] = {
#define SMONRT_ODBC_NAME(ord, name, params, args) "SQL" #name,
    SQLMON_ODBC_ENTRIES(SMONRT_ODBC_NAME)
#undef SMONRT_ODBC_NAME
};
static_assert(std::size(kOdbcNames) == SMON_PAIR_COUNT - SMON_PAIR_ODBC_FIRST);
// Pair 53 + k serves ordinal 101 + k: the list runs without a gap.
constexpr int kOdbcOrdinals[] = {
#define SMONRT_ODBC_ORD(ord, name, params, args) ord,
    SQLMON_ODBC_ENTRIES(SMONRT_ODBC_ORD)
#undef SMONRT_ODBC_ORD
};
constexpr bool OrdinalsInOrder()
{
    for (size_t k = 0; k < std::size(kOdbcOrdinals); ++k)
        if (kOdbcOrdinals[k] != kFirstOrdinal + static_cast<int>(k)) return false;
    return true;
}
static_assert(OrdinalsInOrder());

// Without RTLD_DEEPBIND the manager's calls of its own names bind to whichever module
// exports them first; it is used only when that module is the manager itself.
bool GlobalNamesAreItsOwn(void* dm)
{
    if (kDeepBind != 0) return true;
    void* global = dlsym(RTLD_DEFAULT, "SQLAllocHandle");
    if (global == nullptr) return true;
    Dl_info gi{}, li{};
    void* own = dlsym(dm, "SQLAllocHandle");
    return own != nullptr && dladdr(global, &gi) != 0 && dladdr(own, &li) != 0 && gi.dli_fbase == li.dli_fbase;
}

template <int Pair, class Fn>
struct Pass;
template <int Pair, class... A>
struct Pass<Pair, SQX_RETURN (*)(A...)> {
    static SQX_RETURN Call(A... a)
    {
        if (SmonRt().fInert) return SQX_ODBC_ERROR;
        auto fn = SmonRtPair<SQX_RETURN (*)(A...)>(&SmonRt().tbl, Pair);
        return fn != nullptr ? fn(a...) : SQX_ODBC_ERROR;
    }
};

}  // namespace

void SmonRtNameOdbcPairs(SMONFUNCTBL* tbl)
{
    tbl->pair[SMON_PAIR_ODBC_DM] = {nullptr, kDmPairName};
    for (size_t k = 0; k < std::size(kOdbcNames); ++k) tbl->pair[SMON_PAIR_ODBC_FIRST + k] = {nullptr, kOdbcNames[k]};
}

void SmonRtLoadOdbc(SMONFUNCTBL* tbl)
{
    void* dm = dlopen(kDmSoname, RTLD_NOW | RTLD_LOCAL | kDeepBind);
    if (dm == nullptr) return;
    if (!GlobalNamesAreItsOwn(dm)) {
        dlclose(dm);
        return;
    }
    // Its configuration library keeps caches for the process: kept loaded with it.
    dlopen(kDmConfigSoname, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    tbl->pair[SMON_PAIR_ODBC_DM].pfn = dm;
    for (size_t k = 0; k < std::size(kOdbcNames); ++k) tbl->pair[SMON_PAIR_ODBC_FIRST + k].pfn = dlsym(dm, kOdbcNames[k]);
}

extern "C" {

int32_t _SqxODBCSupport(const char* vcName)
{
    const SmonRtState& rt = SmonRt();
    if (rt.fInert || vcName == nullptr) return SQX_ODBC_ERROR;
    for (int p = SMON_PAIR_ODBC_FIRST; p < SMON_PAIR_COUNT; ++p)
        if (std::strcmp(vcName, rt.tbl.pair[p].vcName) == 0) return rt.tbl.pair[p].pfn != nullptr ? 0 : SQX_ODBC_ERROR;
    return SQX_ODBC_ERROR;
}

#define SMONRT_ODBC_DEFINE(ord, name, params, args)                                                       \
    SQX_RETURN _SqxODBC##name params                                                                      \
    {                                                                                                     \
        return Pass<SMON_PAIR_ODBC_FIRST + (ord - kFirstOrdinal), decltype(&::_SqxODBC##name)>::Call args; \
    }
SQLMON_ODBC_ENTRIES(SMONRT_ODBC_DEFINE)
#undef SMONRT_ODBC_DEFINE

}  // extern "C"
