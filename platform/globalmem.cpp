// The platform's global-memory release for applications: the text blocks that the
// database library hands out (getdbinfo, getdefname) are released here, wiped first.
// Every copy of the platform layer lays its blocks out alike over the one process heap,
// so this library releases a block that another library's copy allocated.
#include "dbgate/globalmem.h"

#include "pf.h"

extern "C" {

void* GlobalFree(void* hMem)
{
    pf::GlobalFree(hMem);
    return nullptr;
}

}  // extern "C"
