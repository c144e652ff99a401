// oralink90_m256: the multi-thread driver, Oracle 9.0 run time, 256 statement slots per connection.
#include "profile.h"

ORA_DEFINE_PROFILE(ORA_MULTI_THREAD("oralink90_m256", 256, 90))
