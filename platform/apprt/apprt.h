/* Value conversion of the application run time (libapprt.so): our own stand-in.
 * Every call answers 0 on success; text it cannot convert (not a number, out of range,
 * a fraction into an integer) answers -1 and leaves the destination alone. */
#ifndef APPRT_H
#define APPRT_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Descriptor words: the high 16 bits a kind, the low 16 bits a size. */
#define APPRT_KIND_FIXED_TEXT 0x10000u /* exactly that many bytes (a fetched value) */
#define APPRT_KIND_TEXT 0x30000u       /* terminated text of at most that many bytes */
#define APPRT_KIND_DECIMAL 0x40000u    /* digits * 256 + scale */
#define APPRT_KIND_MASK 0xFFFF0000u
#define APPRT_FIXED_TEXT(cb) (APPRT_KIND_FIXED_TEXT + (uint32_t)(cb))
#define APPRT_TEXT(cb) (APPRT_KIND_TEXT + (uint32_t)(cb))
#define APPRT_DECIMAL(digits, scale) (APPRT_KIND_DECIMAL + (uint32_t)(digits) * 256u + (uint32_t)(scale))
/* The text buffer that receives a decimal: sign, digits, point, scale digits, terminator. */
#define APPRT_DECIMAL_TEXT(digits, scale) (APPRT_KIND_TEXT + 4u + (uint32_t)(digits) + (uint32_t)(scale))
/* Bytes of a decimal: a two's-complement integer (little-endian) scaled by 10^scale. */
#define APPRT_DECIMAL_BYTES(digits, scale) (4 * ((((digits) + 2) / 3 + ((scale) + 2) / 3 + 2) / 3))

/* 6, 8: text (blanks around, a sign, digits, a fraction of zeros only) to an integer.
 * fOne must be 1. */
int32_t apprt_text_to_long(int32_t fOne, int32_t cbText, const char* vcText, int32_t* pValue);
int32_t apprt_text_to_short(int32_t fOne, int32_t cbText, const char* vcText, int16_t* pValue);
/* 7: text to a decimal; fraction digits beyond the scale round half away from zero;
 * more integer digits than the decimal has overflow. */
int32_t apprt_text_to_decimal(uint32_t dSrc, const char* vcText, uint32_t dDst, void* pDecimal);
/* 40: a decimal to terminated text "[-]digits[.scale digits]" in a buffer of the
 * destination's size. */
int32_t apprt_decimal_to_text(uint32_t dSrc, const void* pDecimal, uint32_t dDst, char* pText);

#ifdef __cplusplus
}
#endif

#endif
