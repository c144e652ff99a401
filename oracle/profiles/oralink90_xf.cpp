// oralink90_xf: the XA driver inside the application server, Oracle 9.0 run time.
#include "profile.h"

ORA_DEFINE_PROFILE(ORA_XA_FERRIGAN("oralink90_xf", 90, 0))
