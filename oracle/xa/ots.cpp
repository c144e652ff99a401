// The transaction-name provider of the application server's builds: asks the server's
// transaction service for the Current of the calling thread and the Current for its
// transaction's name; falls back to DefaultTransName. Nothing is cached: each call
// asks anew and releases its Current. The TUXEDO builds name tux.cpp's in its place.
#include "ots.h"

#include <cstring>

#include "clilog.h"
#include "oraxa.h"
#include "xatm.h"

static const char kMod[] = "ots";


namespace {

// The server's libraries number their calls; the numbers are kept here as data beside
// the calls that serve them.
struct OtsCall {
    const char* vcLib;
    int16_t iOrdinal;
    const char* vcName;
};
[[maybe_unused]] constexpr OtsCall kOtsCalls[] = {
    {"ferrigan_sv", 60, "ORB"},
    {"ferrigan_trn", 11, "CosTransactions_Current_create"},
    {"ferrigan_trn", 18, "CosTransactions_Current_get_transaction_name"},
    {"ferrigan_trn", 12, "CosTransactions_Current_release"},
    {"ferrigan_rtp", 1, "alloc"},
    {"ferrigan_rtp", 2, "free"},
};

void TraceEnv(const char* vcError, const FerriganEnv& env)
{
    CLI_TRACE(kMod, vcError);
    CLI_TRACE_S(kMod, "env.name", env.name);
    CLI_TRACE_L(kMod, "env.minor", env.minor);
}

int32_t Fallback(char** ppName)
{
    auto* p = static_cast<char*>(ferrigan_rtp_alloc(sizeof DefaultTransName));
    if (p == nullptr) return -1;
    std::memcpy(p, DefaultTransName, sizeof DefaultTransName);
    *ppName = p;
    return static_cast<int32_t>(sizeof DefaultTransName - 1);
}

}  // namespace

extern "C" {

int32_t OtsGetTransName(char** ppName)
{
    FerriganEnv env;
    std::memset(&env, 0, sizeof env);
    void* orb = nullptr;
    *ppName = nullptr;
    ferrigan_sv_orb(&orb);
    if (orb == nullptr) return Fallback(ppName);

    void* current = ferrigan_trn_current_create(orb, &env);
    CLI_TRACE_P(kMod, "orb", orb);
    CLI_TRACE_P(kMod, "current", current);
    if (current == nullptr) {
        TraceEnv("CosTransactions_Current_create error!", env);
        return Fallback(ppName);
    }
    char* name = ferrigan_trn_get_transaction_name(current, &env);
    if (name == nullptr) {
        TraceEnv("CosTransactions_Current_get_transaction_name error!", env);
        ferrigan_trn_current_release(current, &env);
        return Fallback(ppName);
    }
    *ppName = name;
    CLI_TRACE_S(kMod, "*TransName", name);
    ferrigan_trn_current_release(current, &env);
    return static_cast<int32_t>(std::strlen(name));
}

void OtsFreeTransName(char* pName)
{
    ferrigan_rtp_free(pName);
}

const OraTrnNames kTrnNamesOts = {
    .pfnGet = OtsGetTransName,
    .pfnGetOf = nullptr,
    .pfnFree = OtsFreeTransName,
};

}  // extern "C"
