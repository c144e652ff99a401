// The build switch of sqlmon_s.
#include "smon.h"

const SmonProfile& SmonGetProfile()
{
    static const SmonProfile kProfile{"sqlmon_s", "dbgate_s", SmonBuild::Single};
    return kProfile;
}

const SmonBuild g_smonBuild = SmonBuild::Single;
