// oralink92_xf70: the XA driver inside the application server's generation 70, Oracle 9.2 run time.
#include "profile.h"

ORA_DEFINE_PROFILE(ORA_XA_FERRIGAN("oralink92_xf70", 92, 70))
