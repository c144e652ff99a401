// oralink92_s: the single-thread driver, Oracle 9.2 run time.
#include "profile.h"

ORA_DEFINE_PROFILE(ORA_SINGLE_THREAD("oralink92_s", 92))
