// What every profile file includes: the tables a profile names. A profile file writes
// its build's OraProfile field by field (oraprofile.h says what each field does) and
// answers it from ORAGetProfile.
#pragma once

#include "incl_frm.h"
#include "oraentry.h"
#include "orasqlda.h"

// Registry keys of the driver families, a DBMS kind appended.
inline constexpr char kRegKeyQuillam[] = "Software\\Korvane\\TAMBER/QUILLAM\\6.00\\";
inline constexpr char kRegKeyQuillas[] = "Software\\Korvane\\TAMBER/QUILLAS\\6.00\\";
