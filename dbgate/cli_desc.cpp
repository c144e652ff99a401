// Descriptor exports: they serve a driver that hands out descriptor records naming
// their owning statement.
#include "cli_internal.h"

// Forwards reads and writes of descriptor fields and records to the driver. A descriptor has no
// lock of its own: EnterOwner follows it to its statement, enters that statement's connection and
// hands back the connection whose slot table CallDriver uses. Errors are recorded on the
// descriptor, not on the statement. SQLCopyDesc stands apart: it enters no owner and calls no
// driver slot.
static const char kMod[] = "cli_desc";

using namespace cli;

namespace {

// The descriptor record is the driver's and not among the live handles; its owning
// statement is, and is entered (its connection's lock held). False when that statement
// is not live; *pDbc is null for a descriptor without one.
bool EnterOwner(CLIDescHead* desc, ConnEntry* e, CLIDbc** pDbc)
{
    *pDbc = nullptr;
    // Success with no lock held and *pDbc null. CallDriver then finds no slot table and raises
    // ERR_NOT_IMPLEMENTED on the descriptor, so such a descriptor never reaches a driver.
    if (desc->pStmt == nullptr) return true;
    CLIStmt* stmt = EnterStmt(desc->pStmt, e);
    if (stmt == nullptr) return false;
    *pDbc = stmt->parent;
    return true;
}

}  // namespace

extern "C" {

SQLRETURN SQLGetDescField(SQLHDESC hdesc, SQLSMALLINT iRecord, SQLSMALLINT fField,
                          SQLPOINTER pvValue, SQLINTEGER cbValueMax, SQLINTEGER* pcbValue)
{
    CLI_ENTRY(kMod, "SQLGetDescField");
    CLI_TRACE_H(kMod, "hdesc", hdesc);
    auto* desc = static_cast<CLIDescHead*>(hdesc);
    // Null is the only bad address caught here. EnterOwner goes on to read the record, so hdesc
    // must be a descriptor the driver still keeps.
    if (desc == nullptr) return SQL_INVALID_HANDLE;
    // Declared here and not inside EnterOwner, so that the connection's lock lasts until the
    // driver call has returned.
    ConnEntry entry;
    CLIDbc* dbc;
    if (!EnterOwner(desc, &entry, &dbc)) return SQL_INVALID_HANDLE;
    if (pvValue == nullptr || pcbValue == nullptr) return Fail(desc, ERR_NULL_POINTER);
    return CallDriver(desc, dbc, &CLIFunc::GetDescField, desc, iRecord, fField, pvValue,
                      cbValueMax, pcbValue);
}

SQLRETURN SQLGetDescRec(SQLHDESC hdesc, SQLSMALLINT iRecord, SQLCHAR* szName,
                        SQLSMALLINT cbNameMax, SQLSMALLINT* pcbName, SQLSMALLINT* pfType,
                        SQLSMALLINT* pfSubType, SQLINTEGER* pLength, SQLSMALLINT* pPrecision,
                        SQLSMALLINT* pScale, SQLSMALLINT* pNullable)
{
    CLI_ENTRY(kMod, "SQLGetDescRec");
    CLI_TRACE_H(kMod, "hdesc", hdesc);
    auto* desc = static_cast<CLIDescHead*>(hdesc);
    if (desc == nullptr) return SQL_INVALID_HANDLE;
    ConnEntry entry;
    CLIDbc* dbc;
    if (!EnterOwner(desc, &entry, &dbc)) return SQL_INVALID_HANDLE;
    // All eight outputs are required, even when the caller wants just one of them; a single null
    // pointer refuses the call before the driver writes anything.
    if (szName == nullptr || pcbName == nullptr || pfType == nullptr || pfSubType == nullptr ||
        pLength == nullptr || pPrecision == nullptr || pScale == nullptr || pNullable == nullptr)
        return Fail(desc, ERR_NULL_POINTER);
    return CallDriver(desc, dbc, &CLIFunc::GetDescRec, desc, iRecord, szName, cbNameMax, pcbName,
                      pfType, pfSubType, pLength, pPrecision, pScale, pNullable);
}

SQLRETURN SQLSetDescField(SQLHDESC hdesc, SQLSMALLINT iRecord, SQLSMALLINT fField,
                          SQLPOINTER pvValue, SQLINTEGER cbValue)
{
    CLI_ENTRY(kMod, "SQLSetDescField");
    CLI_TRACE_H(kMod, "hdesc", hdesc);
    auto* desc = static_cast<CLIDescHead*>(hdesc);
    if (desc == nullptr) return SQL_INVALID_HANDLE;
    ConnEntry entry;
    CLIDbc* dbc;
    if (!EnterOwner(desc, &entry, &dbc)) return SQL_INVALID_HANDLE;
    // Null cannot be used to clear a field through this call: it is refused for every fField, and
    // cbValue is not consulted.
    if (pvValue == nullptr) return Fail(desc, ERR_NULL_POINTER);
    return CallDriver(desc, dbc, &CLIFunc::SetDescField, desc, iRecord, fField, pvValue, cbValue);
}

SQLRETURN SQLSetDescRec(SQLHDESC hdesc, SQLSMALLINT iRecord, SQLSMALLINT fType,
                        SQLSMALLINT fSubType, SQLINTEGER cbLength, SQLSMALLINT iPrecision,
                        SQLSMALLINT iScale, SQLPOINTER pData, SQLINTEGER* pcbString,
                        SQLINTEGER* pIndicator)
{
    CLI_ENTRY(kMod, "SQLSetDescRec");
    CLI_TRACE_H(kMod, "hdesc", hdesc);
    auto* desc = static_cast<CLIDescHead*>(hdesc);
    if (desc == nullptr) return SQL_INVALID_HANDLE;
    ConnEntry entry;
    CLIDbc* dbc;
    if (!EnterOwner(desc, &entry, &dbc)) return SQL_INVALID_HANDLE;
    // Of the three pointers only pData is tested; pcbString and pIndicator go to the driver as
    // given, null included.
    if (pData == nullptr) return Fail(desc, ERR_NULL_POINTER);
    return CallDriver(desc, dbc, &CLIFunc::SetDescRec, desc, iRecord, fType, fSubType, cbLength,
                      iPrecision, iScale, pData, pcbString, pIndicator);
}

SQLRETURN SQLCopyDesc(SQLHDESC hdescSource, SQLHDESC hdescTarget)
{
    CLI_ENTRY(kMod, "SQLCopyDesc");
    auto* src = static_cast<CLIDescHead*>(hdescSource);
    auto* dst = static_cast<CLIDescHead*>(hdescTarget);
    if (src == nullptr || dst == nullptr) return SQL_INVALID_HANDLE;
    // The target causes this refusal, but the error is recorded on the source, so that is the
    // handle to ask for the reason.
    if (dst->fKind == CLI_DESC_NO_COPY_TARGET) return Fail(src, ERR_HY016);
    CLIClearError(src);
    return SQL_INVALID_HANDLE;
}

}  // extern "C"
