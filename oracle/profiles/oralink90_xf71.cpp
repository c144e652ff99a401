// oralink90_xf71: the XA driver inside the application server's generation 71, Oracle 9.0 run time.
#include "profile.h"

ORA_DEFINE_PROFILE(ORA_XA_FERRIGAN("oralink90_xf71", 90, 71))
