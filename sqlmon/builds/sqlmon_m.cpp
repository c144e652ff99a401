// The build switch of sqlmon_m.
#include "smon.h"

const SmonProfile& SmonGetProfile()
{
    static const SmonProfile kProfile{"sqlmon_m", "dbgate_m", SmonBuild::Multi};
    return kProfile;
}

const SmonBuild g_smonBuild = SmonBuild::Multi;
