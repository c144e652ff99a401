// The hexadecimal dump of a transaction id that the XA providers trace.
#include "oraxa.h"

extern "C" void ORAHexDump(const void* pData, int32_t cbData, char* pOut, int32_t max)
{
    static const char kDigits[] = "0123456789ABCDEF";
    if (pOut == nullptr) return;
    int32_t n = 0;
    const auto* p = static_cast<const unsigned char*>(pData);
    for (int32_t i = 0; p != nullptr && i < cbData; ++i) {
        pOut[n++] = kDigits[p[i] >> 4];
        pOut[n++] = kDigits[p[i] & 0x0F];
        pOut[n++] = ' ';
        if (n >= max) break;
    }
    pOut[n] = '\0';
}
