// oralink90_xt: the XA driver under TUXEDO, Oracle 9.0 run time.
#include "profile.h"

ORA_DEFINE_PROFILE(ORA_XA_TUXEDO("oralink90_xt", 90))
