// oralink92_xf: the XA driver inside the application server, Oracle 9.2 run time.
#include "profile.h"

ORA_DEFINE_PROFILE(ORA_XA_FERRIGAN("oralink92_xf", 92, 0))
