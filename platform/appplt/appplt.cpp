// Memory pools of the application platform. Each block is an allocation of its own,
// so the address sanitizer sees every block; a pool is a list of its blocks and a budget.
#include "appplt.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>

namespace {

constexpr uint32_t kLiveMark = 0x504c4b42;  // "BKLP": a block handed out and not freed
constexpr uint32_t kPoolMark = 0x4c4f4f50;  // "POOL"
constexpr size_t kNodeRoom = 32;            // a chain node of the monitor fits

struct BlockHead;

}  // namespace

struct appplt_pool {
    uint32_t mark;
    uint32_t cbBudget;
    size_t cbUsed;
    BlockHead* pFirst;
};

namespace {

// Sits before each block; its size keeps the block aligned for any type.
struct alignas(std::max_align_t) BlockHead {
    uint32_t mark;
    appplt_pool* pPool;
    BlockHead* pPrev;
    BlockHead* pNext;
    size_t cb;
};

std::atomic<int32_t> g_failCreate{0};
std::atomic<int32_t> g_failAlloc{0};
std::atomic<uint32_t> g_budget{0};
std::atomic<int32_t> g_cPools{0};
std::atomic<int32_t> g_cBlocks{0};
std::atomic<int64_t> g_cAllocs{0};

// True when this call is the one a test asked to fail.
bool Injected(std::atomic<int32_t>& n)
{
    int32_t v = n.load();
    while (v > 0) {
        if (n.compare_exchange_weak(v, v - 1)) return v == 1;
    }
    return false;
}

void Unlink(BlockHead* b)
{
    appplt_pool* p = b->pPool;
    if (b->pPrev != nullptr)
        b->pPrev->pNext = b->pNext;
    else
        p->pFirst = b->pNext;
    if (b->pNext != nullptr) b->pNext->pPrev = b->pPrev;
    p->cbUsed -= b->cb;
    b->mark = 0;
    std::free(b);
    g_cBlocks.fetch_sub(1);
}

}  // namespace

extern "C" {

int32_t appplt_pool_create(APPPOOL* phPool)
{
    if (phPool == nullptr) return -1;
    if (Injected(g_failCreate)) return -1;
    auto* p = static_cast<appplt_pool*>(std::malloc(sizeof(appplt_pool)));
    if (p == nullptr) return -1;
    const uint32_t budget = g_budget.load();
    *p = {kPoolMark, budget != 0 ? budget : APPPLT_BUDGET_DEFAULT, 0, nullptr};
    g_cPools.fetch_add(1);
    *phPool = p;
    return 0;
}

int32_t appplt_pool_destroy(APPPOOL hPool)
{
    if (hPool == nullptr || hPool->mark != kPoolMark) return -1;
    while (hPool->pFirst != nullptr) Unlink(hPool->pFirst);
    hPool->mark = 0;
    std::free(hPool);
    g_cPools.fetch_sub(1);
    return 0;
}

int32_t appplt_alloc(APPPOOL hPool, uint32_t cb, void** ppBlock)
{
    if (hPool == nullptr || hPool->mark != kPoolMark || ppBlock == nullptr) return -1;
    if (cb > APPPLT_BLOCK_MAX) return -1;
    // A block larger than the whole budget is served by a pool holding at most one block,
    // and any block by a pool holding no more than a chain node (the monitor puts one
    // there first): every block up to the largest has a home, one just below the budget
    // too.
    const bool fOne = hPool->pFirst == nullptr || hPool->pFirst->pNext == nullptr;
    const bool fNodeOnly = hPool->pFirst == nullptr || (fOne && hPool->pFirst->cb <= kNodeRoom);
    if (hPool->cbUsed + cb > hPool->cbBudget && !(fOne && cb > hPool->cbBudget) && !fNodeOnly) return -1;
    if (Injected(g_failAlloc)) return -1;
    auto* b = static_cast<BlockHead*>(std::malloc(sizeof(BlockHead) + (cb != 0 ? cb : 1)));
    if (b == nullptr) return -1;
    *b = {kLiveMark, hPool, nullptr, hPool->pFirst, cb};
    if (hPool->pFirst != nullptr) hPool->pFirst->pPrev = b;
    hPool->pFirst = b;
    hPool->cbUsed += cb;
    g_cBlocks.fetch_add(1);
    g_cAllocs.fetch_add(1);
    *ppBlock = b + 1;
    return 0;
}

int32_t appplt_free(void* pBlock)
{
    if (pBlock == nullptr) return -1;
    BlockHead* b = static_cast<BlockHead*>(pBlock) - 1;
    if (b->mark != kLiveMark || b->pPool == nullptr || b->pPool->mark != kPoolMark) return -1;
    Unlink(b);
    return 0;
}

void appplt_test_fail_create(int32_t n) { g_failCreate.store(n > 0 ? n : 0); }
void appplt_test_fail_alloc(int32_t n) { g_failAlloc.store(n > 0 ? n : 0); }
void appplt_test_set_budget(uint32_t cb) { g_budget.store(cb); }

void appplt_test_counts(int32_t* pcPools, int32_t* pcBlocks)
{
    if (pcPools != nullptr) *pcPools = g_cPools.load();
    if (pcBlocks != nullptr) *pcBlocks = g_cBlocks.load();
}

int64_t appplt_test_allocs(void) { return g_cAllocs.load(); }

}  // extern "C"
