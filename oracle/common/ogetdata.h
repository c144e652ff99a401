// Fetched values into application buffers, and the driver's own text of a
// floating-point number. Used by SQLGetData, by the delivery of bound columns at each
// fetch and by the catalogue results.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "orastmt.h"

extern "C" {

// ---- number text (onumfmt.cpp) ---------------------------------------------------------
// ORAFormatDouble has no room argument: its output never needs more than this many
// bytes (a format asking for more than ORA_FMT_MAX_DECIMALS decimals is refused).
constexpr int ORA_FMT_MAX_DECIMALS = 99;
constexpr int ORA_FMT_DOUBLE_MAX = 424;

// Text of d as the driver delivers it: "0" for zero and denormals, "%0.14lE" beyond
// 1e16 or below 1e-10, else about 16 significant digits in fixed form without trailing
// zeros (at most 19 characters). The text goes to out when it fits room characters
// (answer 0); otherwise the first room characters are written and terminated (nothing
// when room is negative or out is null) and the answer is -1. *pcbText (when given)
// receives the whole text's length either way.
int ORADoubleToStr(double d, char* out, int32_t room, int32_t* pcbText);

// printf-like text of one double from a format "%[+|-][width][.decimals][l]{E|e|f}",
// with no library formatting and no locale; out holds ORA_FMT_DOUBLE_MAX bytes.
// Answers the text's length, or -1 for a null out, a format it cannot read, or a
// failed rounding step.
int ORAFormatDouble(char* out, const char* fmt, double d);

// Adds one unit in the last place of the digits text[iFirst .. *pcbText-1]. A carry out
// of the first digit makes it "1": form 'f' then moves the point one place right and
// appends a "0" (text needs one spare byte), form 'e' moves *piExp one towards the
// value (down for a small value, fSmall != 0, else up). 1, or 0 when a character other
// than a digit, '.', '+' or '-' is met.
int ORARoundUpDigits(char* text, char cForm, int32_t iFirst, int32_t* pcbText, int32_t* piExp,
                     int32_t fSmall);

// ---- conversions (ogetdata.cpp) ---------------------------------------------------------
// Value of row iSelPos of the statement's row buffer (element pRow) into the buffer
// named by the application element pApp (fType, rgbValue, cbOctedLen room, pcbValue
// with cbLenWidth). 0 done, 1 done with loss (text cut; call again for the rest of a
// VARCHAR/VARRAW value), -1 the value does not fit the buffer type.
int ORAConvertData(CLIStmtRec* pStmt, ORowData* pRow, CLIDescItem* pApp);

// The conversion ORAConvertData chooses for a row-buffer element and a bound buffer
// type, named once so a kept fetch step can go straight to it (ORA_CONVERT_ANY: only
// ORAConvertData decides). It depends on the element's fBuffType, cbLen and fNumTyped
// and on pApp->fType.
constexpr uint8_t ORA_CONVERT_ANY = 0;
constexpr uint8_t ORA_CONVERT_PIECES = 1;        // VARCHAR into a character buffer
constexpr uint8_t ORA_CONVERT_TEXT = 2;          // VARCHAR2, CHAR or RAW into a character buffer
constexpr uint8_t ORA_CONVERT_TYPED_NUMBER = 3;  // a NUMBER fetched as a double into a numeric buffer
uint8_t ORAConvertKind(const ORowData* pRow, uint8_t fNumTyped, int16_t fAppType);

// ORAConvertData for a kind named by ORAConvertKind for this element and buffer type,
// where ORAConvertData's checks are known to pass: pApp->rgbValue and pRow->pData set,
// iRow inside the row buffer and the row's own position. Gives the same bytes, length
// words and answer.
int ORAConvertKnown(uint8_t fKind, ORowData* pRow, int32_t iRow, CLIDescItem* pApp);

// A NULL's bytes in a bound buffer: text emptied, numbers 0.
void ORAClearForNull(CLIDescItem* pApp);

// The value a numeric buffer gets from *pd, a NUMBER item's value fetched as a double
// into an element of text width cbLen: *pd made 0 for zero, NaN and infinity. False when
// the value is instead read back from its text, which the width shortens.
bool ORATypedNumberAsIs(double* pd, int32_t cbLen);

// Checks an ORAGetData call and rewrites its values in place: *piCol to 0-based,
// *pfBufType after the default mapping, *pcbValueMax to the room. 0, or -1 with the
// row raised on the statement.
int ChkParamOfGetData(CLIStmtRec* pStmt, SQLSMALLINT* piCol, SQLSMALLINT* pfBufType,
                      SQLPOINTER rgbValue, SQLINTEGER* pcbValueMax);

// Column binding matrix: SQL type of the described column (fDateType for date and
// time), buffer type and buffer length in; the buffer type after the default mapping
// and the room out. 0, or the message row to raise (11 or 70, or 94 for a character
// buffer of length 0 or less).
int ORAColBindMatrix(int16_t fSqlType, int16_t fBufType, int32_t cbValueMax, int16_t* pfBufType,
                     int32_t* pcbRoom);

// -1 into the element's indicator word (by its width) when it has a buffer and an
// indicator pointer.
void ORASetNullData(CLIDescItem* pApp);

// Points an application element at the caller's buffer, as SQLGetData does: both widths
// 4, the length word also the indicator; other fields are left as they are.
void ORASetAppTarget(CLIDescItem* pApp, int16_t fType, void* rgbValue, int32_t cbRoom, SQLINTEGER* pcbValue);

// d truncated toward zero into *pl / *ps: -1 (nothing stored) when d lies outside the
// target range or is not a number, else 1 when a fraction was dropped, 0 otherwise.
int ORADoubleToLong(double d, int32_t* pl);
int ORADoubleToShort(double d, int16_t* ps);

// Catalogue values for ORAGetData (column index from 0), served by the catalogue
// modules; answer 0, 1 or -1 as ORAConvertData. Until a catalogue module is linked,
// ORAGetData answers HYC00 for that catalogue.
// Never exported, and never bound to a name of another library.
__attribute__((visibility("hidden"))) int ORAGetTablesData(CLIStmtRec* pStmt, int16_t iCol);
__attribute__((visibility("hidden"))) int ORAGetColumnsData(CLIStmtRec* pStmt, int16_t iCol);

}  // extern "C"

// The common value of an integer column: a whole number of at most nine digits, not 0,
// whose text (at most 10 characters) fits every width from 10 to 22, from 39 up, and 0
// or less. ORATypedNumberAsIs takes it as it is, and it fits an int32 whole.
inline bool ORAQuickWhole(double d, int32_t cbLen)
{
    // One comparison for the range (NaN fails it), then the whole value through int32.
    if (!(std::fabs(d) < 1e9)) return false;
    const auto i = static_cast<int32_t>(d);
    return i != 0 && static_cast<double>(i) == d && ((cbLen >= 10 && cbLen <= 22) || cbLen >= 39 || cbLen <= 0);
}

// ORATypedNumberAsIs, that common value answered without the general test.
bool ORATypedNumberAsIsQuick(double* pd, int32_t cbLen);

// What a number delivered into an integer buffer of type T answers: -1 outside T's
// range, 1 whole part only where the element reports fractions (fChkFrac), 0 taken as
// it is.
template <typename T>
inline int ORAIntegerFit(double d, int32_t fChkFrac)
{
    constexpr double lo = std::numeric_limits<T>::min();
    constexpr double hi = std::numeric_limits<T>::max();
    if (!(d >= lo && d <= hi)) return -1;
    return fChkFrac != 0 && static_cast<double>(static_cast<int64_t>(d)) != d ? 1 : 0;
}
