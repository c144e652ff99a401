// The application server's automatic connections: each worker thread has a record whose
// first field is its run-time context, connected by the server under server names with
// accounts the server holds. The driver only reads the record (ferrigan_auto 9).
#include <atomic>

#include "orart.h"
#include "xatm.h"

void XatmNoteSqlcode(int32_t sqlcode);  // xatm.cpp

namespace {

struct ThreadAuto {
    FerriganAutoRecord rec{nullptr};
    bool fHidden = false;
};

thread_local ThreadAuto t_auto;

std::atomic<int64_t> g_cCalls{0};

}  // namespace

extern "C" {

FerriganAutoRecord* ferrigan_auto_thread_record(void)
{
    g_cCalls.fetch_add(1, std::memory_order_relaxed);
    ThreadAuto& a = t_auto;
    return a.rec.context != nullptr && !a.fHidden ? &a.rec : nullptr;
}

int xatm_auto_connect(const char* server, const char* connectText, const char* account, const char* password)
{
    if (server == nullptr || server[0] == '\0' || account == nullptr || account[0] == '\0') return XATM_E_ARGUMENT;
    ThreadAuto& a = t_auto;
    struct sqlca ca;
    if (a.rec.context == nullptr) {
        sql_context ctx = nullptr;
        orart_context_allocate(&ca, &ctx);
        if (ca.sqlcode < 0 || ctx == nullptr) return XATM_E_MEMORY;
        a.rec.context = ctx;
    }
    orart_connect(static_cast<sql_context>(a.rec.context), &ca, account, password != nullptr ? password : "", server,
                  connectText);
    if (ca.sqlcode < 0) {
        XatmNoteSqlcode(ca.sqlcode);
        return XATM_E_RUN_TIME;
    }
    return XATM_OK;
}

int xatm_auto_end(void)
{
    ThreadAuto& a = t_auto;
    if (a.rec.context == nullptr) return XATM_E_NO_TXN;
    // Freeing the context rolls back and ends every session it holds.
    struct sqlca ca;
    auto ctx = static_cast<sql_context>(a.rec.context);
    orart_context_free(&ca, &ctx);
    a.rec.context = nullptr;
    a.fHidden = false;
    return XATM_OK;
}

void xatm_auto_hide_record(int on)
{
    t_auto.fHidden = on != 0;
}

int64_t xatm_auto_calls(void)
{
    return g_cCalls.load(std::memory_order_relaxed);
}

}  // extern "C"
