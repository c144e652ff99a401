/* Release of the memory blocks that the database library hands to callers (the texts
 * of getdbinfo and getdefname). Link libglobalmem.so. Never release them with free(). */
#ifndef DBGATE_GLOBALMEM_H
#define DBGATE_GLOBALMEM_H

#ifdef __cplusplus
extern "C" {
#endif

/* Wipes the block (it may hold a password) and releases it. A null block does nothing.
 * Answers null. */
__attribute__((visibility("default"))) void* GlobalFree(void* hMem);

#ifdef __cplusplus
}
#endif

#endif
