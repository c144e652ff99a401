// oralink92_m: the multi-thread driver, Oracle 9.2 run time, 16 statement slots per connection.
#include "profile.h"

ORA_DEFINE_PROFILE(ORA_MULTI_THREAD("oralink92_m", 16, 92))
