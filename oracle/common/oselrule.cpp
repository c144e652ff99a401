// The select-list rules: what one row of a described item counts towards the rows of
// an array fetch, and the form the item takes in the row buffer and impRow. A build
// names its rule in its profile (OraProfile::pSelectRule). The Oracle 8.1 rule differs
// from the 9.x one only in a NUMBER: it tests the scale -127 before the precision 0, so
// an unconstrained NUMBER is always a double.
#include "orasqlda.h"

#include "clilog.h"
#include "orart.h"

static const char kMod[] = "orasqlda";

namespace {

constexpr int16_t kRowidDesc = 104, kMlslabel = 106;

int64_t RowBytes9x(sql_context ctx, int16_t t, int32_t L)
{
    switch (t) {
    case ORART_VARCHAR2:
    case ORART_CHAR:
    case ORART_RAW:
    case kMlslabel:
        return static_cast<int64_t>(L) + 4;
    case ORART_NUMBER: {
        int prec = 0, scale = 0;
        orart_sqlpr2t(ctx, &L, &prec, &scale);
        CLI_TRACE_L(kMod, "scale", scale);
        CLI_TRACE_L(kMod, "precision", prec);
        if (prec == 0) return 41;
        if (scale == -127) return prec == 63 ? 4 : 8;
        return prec + 3;
    }
    case ORART_ROWID:
    case kRowidDesc:
        return 22;
    case ORART_DATE:
        return 23;
    case ORART_LONG:
    case ORART_LONGRAW:
        return ORA_ROW_BYTES_LONG;
    default:
        return 0;
    }
}

// A NUMBER: its precision and scale say text (NUMERIC), or a double (FLOAT). An
// unconstrained one is text unless the connection reads it as a double.
void NumberForm9x(sql_context ctx, int32_t L, bool fNumberDouble, ORAItemForm* f)
{
    int32_t len = L;
    int prec = 0, scale = 0;
    orart_sqlpr2t(ctx, &len, &prec, &scale);
    CLI_TRACE_L(kMod, "ibScale", scale);
    CLI_TRACE_L(kMod, "ibPrec", prec);
    if (prec > 0 && scale != -127)
        *f = ORAItemForm{ORART_VARCHAR2, prec + 3, SQL_NUMERIC, 0, static_cast<int16_t>(prec), static_cast<int16_t>(scale), 0};
    else if (prec > 0)
        *f = ORAItemForm{ORART_FLOAT, 8, static_cast<int16_t>(prec == 63 ? SQL_REAL : SQL_DOUBLE), 0,
                         static_cast<int16_t>(prec), 0, 0};
    else if (!fNumberDouble)
        *f = ORAItemForm{ORART_VARCHAR2, 41, SQL_NUMERIC, 0, 38, 0, 0};
    else
        *f = ORAItemForm{ORART_FLOAT, 8, SQL_DOUBLE, 0, 38, 0, 0};
}

bool ItemForm9x(sql_context ctx, int16_t t, int32_t L, bool fNumberDouble, ORAItemForm* f)
{
    *f = ORAItemForm{t, L, 0, L, 0, 0, 0};
    switch (t) {
    case ORART_VARCHAR2:
    case kMlslabel:
        *f = ORAItemForm{ORART_VARCHAR, L + 2, SQL_VARCHAR, L, 0, 0, 0};
        return true;
    case ORART_CHAR:
        *f = ORAItemForm{ORART_VARCHAR, L + 2, SQL_CHAR, L, 0, 0, 0};
        return true;
    case ORART_NUMBER:
        NumberForm9x(ctx, L, fNumberDouble, f);
        return true;
    case ORART_LONG:
        *f = ORAItemForm{ORART_VARCHAR2, L, SQL_VARCHAR, L, 0, 0, 0};
        return true;
    case ORART_ROWID:
    case kRowidDesc:
        *f = ORAItemForm{ORART_VARCHAR, 20, SQL_VARCHAR, 18, 0, 0, 0};
        return true;
    case ORART_DATE:
        *f = ORAItemForm{ORART_VARCHAR, 22, SQL_DATETIME, 0, 0, 0, SQL_TIMESTAMP};
        return true;
    case ORART_RAW:
        *f = ORAItemForm{ORART_VARRAW, L + 2, SQL_CLI_BINARY, L, 0, 0, 0};
        return true;
    case ORART_LONGRAW:
        *f = ORAItemForm{ORART_LONGRAW, L, SQL_CLI_BINARY, L, 0, 0, 0};
        return true;
    default:
        return false;
    }
}

// ---- Oracle 8.1 --------------------------------------------------------------------

int64_t RowBytes81(sql_context ctx, int16_t t, int32_t L)
{
    if (t != ORART_NUMBER) return RowBytes9x(ctx, t, L);
    int prec = 0, scale = 0;
    orart_sqlpr2t(ctx, &L, &prec, &scale);
    CLI_TRACE_L(kMod, "scale", scale);
    CLI_TRACE_L(kMod, "precision", prec);
    if (scale == -127) return prec == 63 ? 4 : 8;
    if (prec == 0) return 41;
    return prec + 3;
}

// A REAL counts 4 bytes above but is fetched into 8: the buffer is sized by its own
// width, so nothing overflows.
void NumberForm81(sql_context ctx, int32_t L, bool fNumberDouble, ORAItemForm* f)
{
    int32_t len = L;
    int prec = 0, scale = 0;
    orart_sqlpr2t(ctx, &len, &prec, &scale);
    const auto cbPrec = static_cast<int16_t>(prec == 0 ? 38 : prec);
    if (scale == -127)
        *f = ORAItemForm{ORART_FLOAT, 8, static_cast<int16_t>(prec == 63 ? SQL_REAL : SQL_DOUBLE), 0, cbPrec, 0, 0};
    else if (prec == 0 && scale == 0 && fNumberDouble)
        *f = ORAItemForm{ORART_FLOAT, 8, SQL_DOUBLE, 0, 38, 0, 0};
    else
        *f = ORAItemForm{ORART_VARCHAR2, cbPrec + 3, SQL_NUMERIC, 0, cbPrec, static_cast<int16_t>(scale), 0};
}

bool ItemForm81(sql_context ctx, int16_t t, int32_t L, bool fNumberDouble, ORAItemForm* f)
{
    if (t != ORART_NUMBER) return ItemForm9x(ctx, t, L, fNumberDouble, f);
    NumberForm81(ctx, L, fNumberDouble, f);
    return true;
}

}  // namespace

extern "C" const OraSelectRule kSelectRule9x = {
    .pfnRowBytes = RowBytes9x,
    .pfnItemForm = ItemForm9x,
};

extern "C" const OraSelectRule kSelectRule81 = {
    .pfnRowBytes = RowBytes81,
    .pfnItemForm = ItemForm81,
};
