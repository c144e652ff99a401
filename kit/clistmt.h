// The drivers' statement record, its descriptor sets and the statement-table
// allocation. Shared by the Oracle drivers and the ODBC driver; each hangs its own
// part off the record.
#pragma once

#include <cstdint>

#include "dbgate/clirec.h"

extern "C" {

// One parameter or column of a descriptor set. Which fields a set uses:
//   appParam/appRow: fType (buffer type), cbOctedLen (appRow: room for the value),
//                    cbColName (appRow: 1 while an unbound column may still be read),
//                    rgbValue, pcbValue, pIndicator and both widths, fNullAble (the
//                    16-bit indicator handed to Oracle: appParam for the bind,
//                    appRow for the row being delivered);
//   impParam:        fType (SQL type, 9 date/time), cbOctedLen and cbPrec (length as
//                    bound), cbScale, fDateType, pIndicator (the 16-bit indicator
//                    array of an array bind, freed with the statement);
//   impRow:          fType, cbLen (column size), cbOctedLen, cbPrec, cbScale,
//                    fDateType, fNullAble, cbColName (room of vcColName), vcColName.
typedef struct CLIDescItem {
    int16_t fType;
    int32_t cbLen;
    int32_t cbOctedLen;
    int16_t cbPrec;
    int16_t cbScale;
    int16_t fDateType;     // 91, 92 or 93 when fType is 9
    int16_t fNullAble;     // impRow: 0 no, 1 yes; app sets: the indicator Oracle reads
    int16_t cbColName;
    char* vcColName;       // owned by the statement
    void* rgbValue;        // the application's value buffer
    void* pcbValue;        // length word of cbLenWidth bytes
    void* pIndicator;      // indicator word of cbIndWidth bytes (same as pcbValue here)
    uint8_t cbIndWidth;    // 2 or 4
    uint8_t cbLenWidth;    // 2 or 4
} CLIDescItem;

// A descriptor set of a statement. Its diagnostic area is never filled by the drivers.
typedef struct CLIDesc {
    CLISqlCa sqlca;
    int16_t cDescMax;          // elements allocated
    int16_t cDesc;             // elements in use
    CLIDescItem* pDescItem;    // cDescMax elements, owned by the statement
} CLIDesc;

// What a driver's own part of a statement derives from: the record holds it without
// knowing which driver's it is; each driver reads it through its own typed accessor
// (ORAStmtOf, ODBCStmtOf).
struct CLIDrvStmt {};

// The statement record that a driver allocates: the head the database library reads
// (CLIStmt) followed by the driver's own part. A statement handle is its address, so
// the library's CLIStmt* and this record's address are the same.
struct CLIStmtRec : CLIStmt {
    int16_t iStmt;        // index in the parent's statement table
    uint16_t cbSqlStmt;   // capacity of vcSqlStmt in bytes
    char* vcSqlStmt;      // the SQL text as prepared, owned by the record
    CLIDrvStmt* pDrvStmt; // the driver's part, owned by the record
    CLIDesc appParam;     // application parameter descriptors
    CLIDesc appRow;       // application row descriptors (bound result columns)
    CLIDesc impParam;     // implementation parameter descriptors
    CLIDesc impRow;       // implementation row descriptors (described result columns)
};

// The library hands the head; every driver statement is a CLIStmtRec.
inline CLIStmtRec* StmtRec(CLIStmt* p) { return static_cast<CLIStmtRec*>(p); }

// Allocates a zeroed statement record (state 1, kind 1, curstate 2), enters it at a
// free index of the connection's statement table and stores it in *phstmt. 0, or -1
// with row 69 (HY001) on the connection.
int CLINewStmt(CLIDbc* pDbc, SQLHSTMT* phstmt);
// First free index of the connection's statement table, growing the table by 8 (at
// most to 32767 entries) when every entry is in use; -1 when none can be made.
int16_t CLIGetStmtIndex(CLIDbc* pDbc);

}  // extern "C"
