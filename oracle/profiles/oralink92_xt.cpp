// oralink92_xt: the XA driver under TUXEDO, Oracle 9.2 run time.
#include "profile.h"

ORA_DEFINE_PROFILE(ORA_XA_TUXEDO("oralink92_xt", 92))
