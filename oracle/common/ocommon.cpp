// Process tables of the Oracle driver: the connection-info table and the pool table.
#include "clilog.h"
#include "oracli.h"
#include "pf.h"

static const char kMod[] = "ocommon";

extern "C" {

listClass* pDbcInfoList = nullptr;
listClass* pPoolList = nullptr;

pf::CriticalSection* ORATablesLock()
{
    // Never destroyed: a detach at exit may still take it.
    static auto* pLock = new pf::CriticalSection;
    return pLock;
}

// Both tables are created on first use.
void ORAInitDbcInfoHandle()
{
    CLI_TRACE(kMod, "----- ORAInitDbcInfoHandle start.");
    pDbcInfoList = nullptr;
    pPoolList = nullptr;
    CLI_TRACE(kMod, "----- ORAInitDbcInfoHandle end.");
}

// Pooled sessions are ended without COMMIT or RELEASE; records of connections still
// open are left to their owners, only the list nodes go.
void ORATermDbcInfoHandle()
{
    CLI_TRACE(kMod, "----- ORATermDbcInfoHandle start.");
    pf::Lock lock(ORATablesLock());
    TermConnectionPooling();
    CLI_ListFree(pPoolList);
    pPoolList = nullptr;
    CLI_ListFree(pDbcInfoList);
    pDbcInfoList = nullptr;
    CLI_TRACE(kMod, "----- ORATermDbcInfoHandle end.");
}

}  // extern "C"
