// oralink90_s: the single-thread driver, Oracle 9.0 run time.
#include "profile.h"

ORA_DEFINE_PROFILE(ORA_SINGLE_THREAD("oralink90_s", 90))
