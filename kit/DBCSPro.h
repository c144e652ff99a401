// Double-byte protection of SQL text: every word that holds a double-byte character
// outside quotes is enclosed in double quotes, so that identifiers written with
// double-byte characters reach the DBMS as quoted identifiers. Shared by the Oracle
// drivers and the ODBC driver; the code set is the locale's (Shift-JIS under a CP932
// locale, whole UTF-8 sequences otherwise).
#pragma once

#include <cstdint>

extern "C" {

// The growable output text. The block is cleared when it is allocated, so the text is
// always terminated.
typedef struct TextBuffer {
    int32_t size;  // bytes allocated
    int32_t len;   // bytes of text
    char* ptr;     // the text, a CLIGetMemory block
} TextBuffer;

// A buffer of 256 bytes, or null when no memory.
TextBuffer* TextBuffer_New();
// Appends cb bytes; the block grows to the next multiple of 256 above the need.
// 1, or 0 on no memory (the buffer is unchanged then).
int TextBuffer_Append(TextBuffer* pTxtbuf, const char* pBytes, int32_t cb);
int32_t TextBuffer_Length(const TextBuffer* pTxtbuf);
// Frees the record and answers its text, which the caller frees with CLIFreeMemory.
char* TextBuffer_Detach(TextBuffer* pTxtbuf);
// Frees record and text.
void TextBuffer_Free(TextBuffer* pTxtbuf);

// 1 for a byte that is not a separator (white space or one of % & ( ) * + , - . / ; < =
// > ? [ ] |), else 0.
int DBCSIsTokenChar(int c);
// Skips separators from iStart, then finds the end of the token (the first separator
// outside quotes, or the end of the text). 1 when the token holds a double-byte
// character outside quotes, else 0; at the end of the text both positions are its length.
int DBCSNextToken(const char* vcText, int32_t iStart, int32_t* piTokStart, int32_t* piTokEnd);

// Builds the protected copy of a terminated SQL text and stores it at *ppOut (the caller
// frees it with CLIFreeMemory); answers its length. On no memory (or a null text) it
// answers 0 and stores null; an empty text gives an empty copy and 0, so a caller tells
// failure by the null output.
int32_t ORASetDBCSProtect(const char* vcSqlStr, char** ppOut);

}  // extern "C"
