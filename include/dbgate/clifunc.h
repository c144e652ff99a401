/* The driver function table as one list: slot name, function id and the slot's
 * parameters, in slot order. The library's table CLIFunc, its id list and every
 * driver's id -> entry map are generated from it, so they cannot drift apart.
 * Included by clirec.h after the records it names. */
#ifndef DBGATE_CLIFUNC_H
#define DBGATE_CLIFUNC_H

/* F(slot, id, (parameters)): a slot whose entry returns SQLRETURN.
 * R(slot, id): a reserved slot the library never calls; it holds a bare pointer. */
#define CLI_FUNC_LIST(F, R)                                                                     \
    F(Connect, 7, (CLIDbc*, CLIPasswdDecode))                                                   \
    F(Disconnect, 9, (CLIDbc*))                                                                 \
    F(AllocStmt, 3, (CLIDbc*, SQLHSTMT*))                                                       \
    F(FreeStmt, 16, (CLIStmt*, SQLSMALLINT))                                                    \
    F(Prepare, 19, (CLIStmt*, SQLCHAR*, SQLINTEGER))                                            \
    F(BindParam, 22, (CLIStmt*, SQLSMALLINT, SQLSMALLINT, SQLSMALLINT, SQLUINTEGER, SQLSMALLINT, \
                      SQLPOINTER, SQLINTEGER*))                                                 \
    F(Execute, 12, (CLIStmt*))                                                                  \
    F(ExecDirect, 11, (CLIStmt*, SQLCHAR*, SQLINTEGER))                                         \
    F(ColAttribute, 6, (CLIStmt*, SQLSMALLINT, SQLSMALLINT, SQLPOINTER, SQLSMALLINT,            \
                        SQLSMALLINT*, SQLINTEGER*))                                             \
    F(DescribeCol, 8, (CLIStmt*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLSMALLINT*, SQLSMALLINT*, \
                       SQLUINTEGER*, SQLSMALLINT*, SQLSMALLINT*))                               \
    F(BindCol, 4, (CLIStmt*, SQLSMALLINT, SQLSMALLINT, SQLPOINTER, SQLINTEGER, SQLINTEGER*))   \
    F(Fetch, 13, (CLIStmt*))                                                                    \
    F(FetchScroll, 1021, (CLIStmt*, SQLSMALLINT, SQLINTEGER))                                   \
    F(GetData, 43, (CLIStmt*, SQLSMALLINT, SQLSMALLINT, SQLPOINTER, SQLINTEGER, SQLINTEGER*))  \
    F(CloseCursor, 1003, (CLIStmt*))                                                            \
    F(NumResultCols, 18, (CLIStmt*, SQLSMALLINT*))                                              \
    F(RowCount, 20, (CLIStmt*, SQLINTEGER*))                                                    \
    F(Transact, 23, (CLIDbc*, SQLSMALLINT))                                                     \
    F(Cancel, 5, (CLIStmt*))                                                                    \
    F(GetCursorName, 17, (CLIStmt*, SQLCHAR*, SQLSMALLINT, SQLSMALLINT*))                       \
    F(SetCursorName, 21, (CLIStmt*, SQLCHAR*, SQLSMALLINT))                                     \
    F(Error, 10, (void*, CLIDbc*, CLIStmt*, SQLCHAR*, SQLINTEGER*, SQLCHAR*, SQLSMALLINT,       \
                  SQLSMALLINT*))                                                                \
    R(GetEnvAttr, 1012)                                                                         \
    R(SetEnvAttr, 1019)                                                                         \
    F(GetConnectAttr, 1007, (CLIDbc*, SQLINTEGER, SQLPOINTER, SQLINTEGER, SQLINTEGER*))         \
    F(GetConnectOption, 42, (CLIDbc*, SQLSMALLINT, SQLPOINTER))                                 \
    F(SetConnectAttr, 1016, (CLIDbc*, SQLINTEGER, SQLPOINTER, SQLINTEGER))                      \
    F(SetConnectOption, 50, (CLIDbc*, SQLSMALLINT, SQLPOINTER))                                 \
    F(GetStmtAttr, 1014, (CLIStmt*, SQLINTEGER, SQLPOINTER, SQLINTEGER, SQLINTEGER*))           \
    F(GetStmtOption, 46, (CLIStmt*, SQLSMALLINT, SQLPOINTER))                                   \
    F(SetStmtAttr, 1020, (CLIStmt*, SQLINTEGER, SQLPOINTER, SQLINTEGER))                        \
    F(SetStmtOption, 51, (CLIStmt*, SQLSMALLINT, SQLPOINTER))                                   \
    F(GetDescField, 1008, (CLIDescHead*, SQLSMALLINT, SQLSMALLINT, SQLPOINTER, SQLINTEGER,      \
                           SQLINTEGER*))                                                        \
    F(GetDescRec, 1009, (CLIDescHead*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLSMALLINT*,        \
                         SQLSMALLINT*, SQLSMALLINT*, SQLINTEGER*, SQLSMALLINT*, SQLSMALLINT*,   \
                         SQLSMALLINT*))                                                         \
    F(SetDescField, 1017, (CLIDescHead*, SQLSMALLINT, SQLSMALLINT, SQLPOINTER, SQLINTEGER))     \
    F(SetDescRec, 1018, (CLIDescHead*, SQLSMALLINT, SQLSMALLINT, SQLSMALLINT, SQLINTEGER,       \
                         SQLSMALLINT, SQLSMALLINT, SQLPOINTER, SQLINTEGER*, SQLINTEGER*))       \
    R(GetDiagField, 1010)                                                                       \
    R(GetDiagRec, 1011)                                                                         \
    R(CopyDesc, 1004)                                                                           \
    R(DataSources, 57)                                                                          \
    R(EndTran, 1005)                                                                            \
    F(GetFunctions, 44, (CLIDbc*, SQLUSMALLINT, SQLUSMALLINT*))                                 \
    F(GetInfo, 45, (CLIDbc*, SQLUSMALLINT, SQLPOINTER, SQLSMALLINT, SQLSMALLINT*))              \
    F(GetTypeInfo, 47, (CLIStmt*, SQLSMALLINT))                                                 \
    F(Languages, 2001, (CLIStmt*))                                                              \
    F(ParamData, 48, (CLIStmt*, SQLPOINTER*))                                                   \
    F(PutData, 49, (CLIStmt*, SQLPOINTER, SQLINTEGER))                                          \
    F(ServerInfo, 2002, (CLIStmt*, SQLCHAR*, SQLSMALLINT))                                      \
    F(SpecialColumns, 52, (CLIStmt*, SQLUSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, \
                           SQLCHAR*, SQLSMALLINT, SQLUSMALLINT, SQLUSMALLINT))                  \
    F(Statistics, 53, (CLIStmt*, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*,        \
                       SQLSMALLINT, SQLUSMALLINT, SQLUSMALLINT))                                \
    F(Columns, 40, (CLIStmt*, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*,           \
                    SQLSMALLINT, SQLCHAR*, SQLSMALLINT))                                        \
    F(Tables, 54, (CLIStmt*, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*,            \
                   SQLSMALLINT, SQLCHAR*, SQLSMALLINT))                                         \
    F(SetConnInfo, 0x10000, (CLIDbc*, CLILDBName*, CLIDBParam*, char*, SQLSMALLINT, char*,      \
                             SQLSMALLINT, int32_t, int32_t))                                    \
    F(ChkConnInfo, 0x20000, (CLIDbc*, char*, char*))

/* The slot types: CLIFn<slot>. */
#define CLI_FUNC_TYPEDEF_F_(slot, id, params) typedef SQLRETURN(*CLIFn##slot) params;
#define CLI_FUNC_TYPEDEF_R_(slot, id) typedef void* CLIFn##slot;
CLI_FUNC_LIST(CLI_FUNC_TYPEDEF_F_, CLI_FUNC_TYPEDEF_R_)

/* Driver function table: one entry point per slot, null when the driver does not
 * serve the slot's function id. */
#define CLI_FUNC_MEMBER_F_(slot, id, params) CLIFn##slot slot;
#define CLI_FUNC_MEMBER_R_(slot, id) CLIFn##slot slot;
typedef struct CLIFunc {
    CLI_FUNC_LIST(CLI_FUNC_MEMBER_F_, CLI_FUNC_MEMBER_R_)
} CLIFunc;

/* Function id of each slot: CLI_FID_<slot>. */
#define CLI_FUNC_FID_F_(slot, id, params) CLI_FID_##slot = id,
#define CLI_FUNC_FID_R_(slot, id) CLI_FID_##slot = id,
enum CLIFuncId { CLI_FUNC_LIST(CLI_FUNC_FID_F_, CLI_FUNC_FID_R_) };

/* Position of each slot: CLI_SLOT_<slot>; CLI_FUNC_SLOTS counts them. */
#define CLI_FUNC_SLOT_F_(slot, id, params) CLI_SLOT_##slot,
#define CLI_FUNC_SLOT_R_(slot, id) CLI_SLOT_##slot,
enum CLIFuncSlot { CLI_FUNC_LIST(CLI_FUNC_SLOT_F_, CLI_FUNC_SLOT_R_) CLI_FUNC_SLOTS };

/* Function ids of the slots, in slot order, as an initializer. */
#define CLI_FUNC_ID_F_(slot, id, params) id,
#define CLI_FUNC_ID_R_(slot, id) id,
#define CLI_FUNC_IDS { CLI_FUNC_LIST(CLI_FUNC_ID_F_, CLI_FUNC_ID_R_) }

/* A driver's one looked-up export: the entry point serving a function id, or null. */
typedef void* (*CLISetupDBmsFunction)(int32_t fFuncId);

#ifdef __cplusplus
#include <type_traits>

/* One served function id of a driver and its entry point. */
struct CLIFuncEntry {
    int32_t fFuncId;
    void* pFunc;
};

/* A driver lists what it serves as X(slot, EntryPoint) lines in a macro MAP(X) and
 * writes CLI_DRIVER_FUNC_MAP(kName, MAP): an entry point whose type differs from its
 * slot's does not compile, and kName is the id -> entry table for SetupDBmsFunction. */
#define CLI_DRIVER_SLOT_CHECK_(slot, fn)                                                   \
    static_assert(std::is_same_v<decltype(&fn), CLIFn##slot>, #fn " does not fit slot " #slot);
#define CLI_DRIVER_FUNC_ENTRY_(slot, fn) CLIFuncEntry{CLI_FID_##slot, reinterpret_cast<void*>(&fn)},
#define CLI_DRIVER_FUNC_MAP(name, MAP) \
    MAP(CLI_DRIVER_SLOT_CHECK_)        \
    const CLIFuncEntry name[] = {MAP(CLI_DRIVER_FUNC_ENTRY_)}

/* The entry point of a driver's map serving fFuncId, or null. */
template <size_t N>
inline void* CLIFindFunc(const CLIFuncEntry (&map)[N], int32_t fFuncId)
{
    for (const CLIFuncEntry& e : map)
        if (e.fFuncId == fFuncId) return e.pFunc;
    return nullptr;
}
#endif

#endif
