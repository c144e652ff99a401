// oralink90_m: the multi-thread driver, Oracle 9.0 run time, 16 statement slots per connection.
#include "profile.h"

ORA_DEFINE_PROFILE(ORA_MULTI_THREAD("oralink90_m", 16, 90))
