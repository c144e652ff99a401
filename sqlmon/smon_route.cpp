// Routes of array columns: a column whose values reach the host variable exactly as the
// text route would deliver them is bound so that no text is made and parsed. Terminated
// text goes straight into the host array; integers come as doubles and are checked as
// the text route's parse would check them. Everything else stays on the text route.
//
// The text route's answers that a route must keep:
//  - text is cut at the variable's length, the indicator gets the full length: the
//    library cuts a value the same way at any room, so only the room differs;
//  - a number is written as text within the column buffer's room, and a number that does
//    not fit loses decimals first: a route is taken only when the column's precision and
//    scale prove the text always fits both rooms;
//  - a NULL, or a row the fetch did not deliver, leaves the element as it was (ZEBSQLNULL
//    clears a NULL's): the library clears the first byte of a NULL text element, so that
//    byte is kept before each fetch and put back.
#include <algorithm>
#include <atomic>
#include <cstring>

#include "smon.h"

namespace {

std::atomic<bool> g_fStraight{true};

constexpr int32_t kLongTextRoom = 11;   // the text route's room for a 32-bit variable
constexpr int32_t kShortTextRoom = 6;   // for a 16-bit variable
constexpr int32_t kIntegerText = 11;    // "-2147483648"
constexpr int32_t kSmallintText = 6;    // "-32768"
constexpr int32_t kExactDigits = 15;    // decimal digits a double holds exactly
constexpr int16_t kSqlBigint = -5;

bool IsNumeric(int16_t t) { return t == SMON_SQL_NUMERIC || t == SMON_SQL_DECIMAL; }

// The longest text of a NUMBER of precision p and scale s: sign, digits (with the
// zeros of a negative scale), point and a leading zero; 0 when the describe gives none.
int32_t NumberTextMax(int32_t p, int32_t s)
{
    if (p <= 0) return 0;
    if (s <= 0) return p - s + 1;
    if (s < p) return p + 2;
    return s + 3;
}

bool TextHostFits(const SMONBIND* c, int32_t L)
{
    switch (c->fColType) {
    case SMON_SQL_CHAR:
    case SMON_SQL_DATE:
    case SMON_SQL_TIME:
    case SMON_SQL_TIMESTAMP:
    case SMON_SQL_DATETIME_REQ:
        return true;
    case SMON_SQL_VARCHAR:
        return c->cbColSize > 0;
    case SMON_SQL_INTEGER:
        return L >= kIntegerText;
    case SMON_SQL_SMALLINT:
        return L >= kSmallintText;
    case SMON_SQL_NUMERIC:
    case SMON_SQL_DECIMAL: {
        const int32_t cb = NumberTextMax(c->cbColSize, c->iColScale);
        return cb > 0 && cb <= L;
    }
    default:
        return false;
    }
}

bool NumberFits(const SMONBIND* c, int16_t h)
{
    const int32_t room = h == SMON_HOST_SHORT ? kShortTextRoom : kLongTextRoom;
    if (c->fColType == SMON_SQL_INTEGER || c->fColType == SMON_SQL_SMALLINT || c->fColType == kSqlBigint) return true;
    if (!IsNumeric(c->fColType) || c->cbColSize > kExactDigits) return false;
    const int32_t cb = NumberTextMax(c->cbColSize, c->iColScale);
    return cb > 0 && cb <= room;
}

char* Element(const SMONBIND* c, int32_t r) { return static_cast<char*>(c->pHost) + int64_t{c->cbHost + 1} * r; }

}  // namespace

void SmonSetStraightRoutes(bool fOn) { g_fStraight.store(fOn, std::memory_order_relaxed); }

int16_t SmonChooseRoute(const SMONSTMT* stmt, const SMONBIND* c, int16_t h, int32_t L, const void* A)
{
    if (!g_fStraight.load(std::memory_order_relaxed) || stmt->cArraySize <= 0 || A == nullptr)
        return SMON_ROUTE_TEXT;
    if (h == SMON_HOST_SHORT || h == SMON_HOST_LONG) return NumberFits(c, h) ? SMON_ROUTE_NUMBER : SMON_ROUTE_TEXT;
    // Without the library's count of rows the text route moves none: nothing may be
    // written straight then.
    if (h == SMON_HOST_TEXT && stmt->pRowsProcessed != nullptr && L >= 0 && TextHostFits(c, L))
        return SMON_ROUTE_TEXT_HOST;
    return SMON_ROUTE_TEXT;
}

void SmonSaveStraight(SMONSTMT* stmt)
{
    const int32_t n = stmt->cArraySize;
    for (SMONBIND* c = stmt->pColHead; c != nullptr && c->fUse == 1; c = c->pNext) {
        if (c->fRoute != SMON_ROUTE_TEXT_HOST) continue;
        const int64_t stride = int64_t{c->cbHost} + 1;
        const auto* elem = static_cast<const unsigned char*>(c->pHost);
        unsigned char* save = c->pSave;
        for (int32_t r = 0; r < n; ++r, elem += stride) save[r] = *elem;
    }
}

void SmonRestoreStraight(SMONSTMT* stmt, int32_t iFrom)
{
    const int32_t n = stmt->cArraySize;
    for (SMONBIND* c = stmt->pColHead; c != nullptr && c->fUse == 1; c = c->pNext) {
        if (c->fRoute != SMON_ROUTE_TEXT_HOST) continue;
        for (int32_t r = std::max(iFrom, 0); r < n; ++r) Element(c, r)[0] = static_cast<char>(c->pSave[r]);
    }
}

// The rows a fetch delivered into a text-host column, finished as the text route's move
// leaves them: NULLs, blanks before a number, the terminator and the indicator.
void SmonFinishTextHost(SMONBIND* c, int32_t rows, bool fNullOpt)
{
    const int32_t L = c->cbHost;
    const int32_t* words = c->pcbValues;
    // Text the library delivered whole needs nothing; only NULLs are put right.
    if (!(c->fIndType == SMON_IND_LONG && c->pInd != nullptr) && c->fColType != SMON_SQL_NUMERIC) {
        int32_t cNull = 0;
        for (int32_t r = 0; r < rows; ++r) cNull += words[r] == SQL_NULL_DATA;
        for (int32_t r = 0; cNull > 0 && r < rows; ++r) {
            if (words[r] != SQL_NULL_DATA) continue;
            Element(c, r)[0] = fNullOpt ? '\0' : static_cast<char>(c->pSave[r]);
            --cNull;
        }
        return;
    }
    const bool fNumber = c->fColType == SMON_SQL_NUMERIC;
    for (int32_t r = 0; r < rows; ++r) {
        char* elem = Element(c, r);
        const int32_t w = words[r];
        int32_t ind = 0;
        if (w == SQL_NULL_DATA) {
            elem[0] = fNullOpt ? '\0' : static_cast<char>(c->pSave[r]);
            ind = SQL_NULL_DATA;
        } else if (w < 0) {
            continue;
        } else {
            int32_t k = 0;
            if (fNumber)
                while (k < std::min(w, L) && elem[k] == ' ') ++k;
            const int32_t v = w - k;
            const int32_t copied = std::min(v, L);
            if (k > 0) {
                std::memmove(elem, elem + k, static_cast<size_t>(copied));
                elem[copied] = '\0';
            }
            ind = v > copied ? v : 0;
        }
        if (c->fIndType == SMON_IND_LONG && c->pInd != nullptr)
            std::memcpy(static_cast<char*>(c->pInd) + 4 * int64_t{r}, &ind, sizeof ind);
    }
}
