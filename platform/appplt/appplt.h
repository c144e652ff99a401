/* Memory pools of the application platform (libappplt.so): our own stand-in.
 * Every call answers 0 on success, anything else on failure. Blocks are not cleared. */
#ifndef APPPLT_H
#define APPPLT_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct appplt_pool* APPPOOL;

/* 144: a new, empty pool. */
int32_t appplt_pool_create(APPPOOL* phPool);
/* 145: returns every block of the pool and the pool. */
int32_t appplt_pool_destroy(APPPOOL hPool);
/* 146: a block of at least cb bytes. A pool refuses once its blocks would pass its
 * byte budget; a block larger than the budget, up to APPPLT_BLOCK_MAX, is served by a
 * pool holding at most one block, and any block by a pool holding at most one block of
 * up to 32 bytes (a chain node). */
int32_t appplt_alloc(APPPOOL hPool, uint32_t cb, void** ppBlock);
/* 147: one block back to its pool. */
int32_t appplt_free(void* pBlock);

#define APPPLT_BUDGET_DEFAULT (256u * 1024u)
#define APPPLT_BLOCK_MAX (256u * 1024u * 1024u)

/* Test controls. fail_create(n) / fail_alloc(n): the n-th following create / allocate
 * fails, once (0 switches it off). set_budget(cb): the budget of pools created from now
 * on (0: the default). counts: live pools and blocks of the process. */
void appplt_test_fail_create(int32_t n);
void appplt_test_fail_alloc(int32_t n);
void appplt_test_set_budget(uint32_t cb);
void appplt_test_counts(int32_t* pcPools, int32_t* pcBlocks);
/* Blocks handed out since the process started. */
int64_t appplt_test_allocs(void);

#ifdef __cplusplus
}
#endif

#endif
