// The build switch of sqlmon_a.
#include "smon.h"

const SmonProfile& SmonGetProfile()
{
    static const SmonProfile kProfile{"sqlmon_a", "dbgate_m", SmonBuild::PerRequest};
    return kProfile;
}

const SmonBuild g_smonBuild = SmonBuild::PerRequest;
