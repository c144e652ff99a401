// Position list of the driver's process-wide tables.
#include "listClass.h"

#include <cstring>

#include "clilog.h"

static const char kMod[] = "listClass";

namespace {

listClass* NewNode()
{
    auto* p = static_cast<listClass*>(CLIGetMemory(sizeof(listClass)));
    if (p != nullptr) std::memset(p, 0, sizeof *p);
    return p;
}

bool IsFree(const listClass* p)
{
    return p->pKey == nullptr && p->pValue == nullptr;
}

// The node at a position, or null when the list is shorter. A negative position is
// outside every list: answering the head for it would let a caller that forgot to
// test a "not found" or "full" answer overwrite position 0.
listClass* NodeAt(listClass* pHead, int16_t iPos)
{
    if (iPos < 0) return nullptr;
    listClass* p = pHead;
    for (int16_t i = 0; p != nullptr && i < iPos; ++i) p = p->pNext;
    return p;
}

}  // namespace

listClass* CLI_ListCreate()
{
    return NewNode();
}

int16_t CLI_ListGetFreeIndex(listClass* pStart)
{
    if (pStart == nullptr) return CLI_LIST_LIMIT;
    listClass* p = pStart;
    int32_t cnt = 0;
    do {
        if (IsFree(p)) return static_cast<int16_t>(cnt);
        p = p->pNext;
        if (p == nullptr) return static_cast<int16_t>(cnt + 1);
        ++cnt;
    } while (cnt < CLI_LIST_MAX_WALK);
    if (fEventLogOn) CLIReportEvent("listClass SHRT_MAX !!!");
    return CLI_LIST_LIMIT;
}

int16_t CLI_ListGetNewIndex(listClass* pHead)
{
    if (pHead == nullptr) return CLI_LIST_LIMIT;
    if (pHead->pNext == nullptr) return 1;
    // Taken in 16 bits: the limit mark comes back as 0x8001 and a free place past
    // position 32767 as 0x8000, both negative, which the users read as "full".
    return static_cast<int16_t>(static_cast<uint16_t>(CLI_ListGetFreeIndex(pHead->pNext)) + 1u);
}

int16_t CLI_ListFindData(listClass* pStart, int32_t cbKey, const void* pKey)
{
    if (pStart == nullptr || cbKey < 0 || (pKey == nullptr && cbKey > 0)) return CLI_LIST_NOT_FOUND;
    listClass* p = pStart;
    int32_t cnt = 0;
    do {
        if (p->pKey != nullptr && p->pValue != nullptr && p->cbKey == cbKey &&
            (cbKey == 0 || std::memcmp(p->pKey, pKey, static_cast<size_t>(cbKey)) == 0))
            return static_cast<int16_t>(cnt);
        p = p->pNext;
        if (p == nullptr) return CLI_LIST_NOT_FOUND;
        ++cnt;
    } while (cnt < CLI_LIST_MAX_WALK);
    return CLI_LIST_LIMIT;
}

listClass* CLI_ListSetData(listClass* pHead, int16_t iPos, int32_t cbKey, void* pKey, void* pValue)
{
    if (pHead == nullptr || iPos < 0 || cbKey < 0) {
        CLI_TRACE_L(kMod, "CLI_ListSetData refused iPos", iPos);
        return nullptr;
    }
    listClass* p = pHead;
    for (int16_t i = 0; i < iPos; ++i) {
        if (p->pNext == nullptr) {
            // Nodes appended before a failure stay in the list, free.
            p->pNext = NewNode();
            if (p->pNext == nullptr) return nullptr;
        }
        p = p->pNext;
    }
    p->cbKey = cbKey;
    p->pKey = pKey;
    p->pValue = pValue;
    return p;
}

void* CLI_ListGetData(listClass* pHead, int16_t iPos)
{
    listClass* p = NodeAt(pHead, iPos);
    return p != nullptr ? p->pValue : nullptr;
}

void* CLI_ListGetKey(listClass* pHead, int16_t iPos)
{
    listClass* p = NodeAt(pHead, iPos);
    return p != nullptr ? p->pKey : nullptr;
}

void CLI_ListRemoveData(listClass* pHead, int16_t iPos)
{
    listClass* p = NodeAt(pHead, iPos);
    if (p == nullptr) return;
    CLIFreeMemory(p->pKey);
    CLIFreeMemory(p->pValue);
    p->cbKey = 0;
    p->pKey = nullptr;
    p->pValue = nullptr;
}

void CLI_ListFree(listClass* pHead)
{
    while (pHead != nullptr) {
        listClass* pNext = pHead->pNext;
        CLIFreeMemory(pHead);
        pHead = pNext;
    }
}
