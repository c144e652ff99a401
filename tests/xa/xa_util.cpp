/*
 * Counts held slots by walking the linked list, read-only.
 */
#include "xa_util.h"

namespace xa {

int HeldEntries()
{
    int n = 0;
    // Either pointer alone marks an entry held.
    for (listClass* p = CurByTrnHandle; p != nullptr; p = p->pNext)
        if (p->pKey != nullptr || p->pValue != nullptr) ++n;
    return n;
}

}  // namespace xa
