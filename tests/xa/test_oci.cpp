// The OCI provider on the Oracle 8.1 XA build's objects, under the transaction
// manager's stand-in: the gtrid of the connection's XID as the name (cut to 64), the
// fallback name with its trace and event lines for each failure, the error handle freed
// once whenever it was allocated, and branches of one transaction sharing a name.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "clilog.h"
#include "orart/orart_test_util.h"
#include "test_util.h"
#include "xa_util.h"
#include "xatm.h"

namespace {

std::mutex g_mxEvents;
std::vector<std::string> g_events;

class Oci : public orart_test::OraTest {
protected:
    void SetUp() override
    {
        OraTest::SetUp();
        xatm_reset();
        ASSERT_EQ(xatm_resource_add("RM1", nullptr, "scott", "tiger"), XATM_OK);
        xa::ClearTrace();
        std::lock_guard<std::mutex> lk(g_mxEvents);
        g_events.clear();
        fTraceOn = true;
        fEventLogOn = true;
    }
    void TearDown() override
    {
        if (xatm_current() != 0) xatm_rollback();
        xatm_resource_remove("RM1");
        xatm_reset();
        OraTest::TearDown();
    }
    // One call for RM1: the name's bytes and the length.
    static std::string Get(int32_t* pcb)
    {
        const char* p = nullptr;
        *pcb = OciGetTransName("RM1", &p);
        EXPECT_NE(p, nullptr);
        return p != nullptr && *pcb >= 0 ? std::string(p, static_cast<size_t>(*pcb)) : "";
    }
    static XatmOciCounters Counters()
    {
        XatmOciCounters c{};
        xatm_oci_counters(&c);
        return c;
    }
    static std::vector<std::string> Events()
    {
        std::lock_guard<std::mutex> lk(g_mxEvents);
        return g_events;
    }
};

TEST_F(Oci, GtridLengthsGiveTheirNameCutToSixtyFour)
{
    ASSERT_GT(xatm_begin(), 0);
    struct Case {
        int32_t gtridLength;
        int32_t cbWant;
    } cases[] = {{XATM_TX_NATURAL, -1}, {10, 10}, {63, 63}, {64, 64}, {100, 64}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gtridLength);
        xatm_oci_gtrid_length(c.gtridLength);
        xa::ClearTrace();
        int32_t cb = 0;
        const std::string name = Get(&cb);
        if (c.cbWant >= 0) EXPECT_EQ(cb, c.cbWant);
        EXPECT_EQ(name.rfind("gtrid-", 0), 0u) << name;
        EXPECT_NE(name, std::string(DefaultTransName));
        EXPECT_TRUE(xa::Traced("| clioxa:"));
        EXPECT_TRUE(xa::Traced("trans_xid_sz=140L"));
        EXPECT_TRUE(xa::Traced("wk_trans_name=" + name));
        EXPECT_TRUE(xa::Traced("hex_trans_name=67 74 72 69 64 2D ")) << "\"gtrid-\" first";
    }
    const XatmOciCounters n = Counters();
    EXPECT_EQ(n.cErrAlloc, 5);
    EXPECT_EQ(n.cErrFree, 5);
    EXPECT_EQ(n.cErrorGet, 0);
    EXPECT_TRUE(Events().empty());
}

// Each failure: the fallback name, its lines, and the error handle freed once when it
// was allocated; no diagnostic read without a handle or for a status other than -1.
TEST_F(Oci, FailuresGiveTheFallbackName)
{
    struct Case {
        const char* what;
        int call;          // switched call, or -1
        int32_t status;
        int32_t gtridLength;
        bool fInTxn;
        const char* vcLine;   // trace line
        const char* vcEvent;  // event line, "" none
        bool fDiag;           // errcode and errbuf traced
        int64_t cAlloc;
    } cases[] = {
        {"attribute TRANS -1", XATM_OCI_ATTR_TRANS, OCI_ERROR, XATM_TX_NATURAL, true,
         "OCIAttrGet( OCI_ATTR_TRANS ) error.", "OCIAttrGet( OCI_ATTR_TRANS ) error. (-1)", true, 1},
        {"attribute TRANS 1 (with information)", XATM_OCI_ATTR_TRANS, OCI_SUCCESS_WITH_INFO, XATM_TX_NATURAL, true,
         "OCIAttrGet( OCI_ATTR_TRANS ) error.", "OCIAttrGet( OCI_ATTR_TRANS ) error. (1)", false, 1},
        {"attribute XID -1", XATM_OCI_ATTR_XID, OCI_ERROR, XATM_TX_NATURAL, true,
         "OCIAttrGet( OCI_ATTR_TRANS_NAME ) error.", "OCIAttrGet( OCI_ATTR_TRANS_NAME ) error. (-1)", true, 1},
        {"attribute XID -2", XATM_OCI_ATTR_XID, OCI_INVALID_HANDLE, XATM_TX_NATURAL, true,
         "OCIAttrGet( OCI_ATTR_TRANS_NAME ) error.", "OCIAttrGet( OCI_ATTR_TRANS_NAME ) error. (-2)", false, 1},
        {"negative gtrid length", -1, 0, -5, true, "OCIAttrGet( OCI_ATTR_TRANS_NAME ) error.",
         "OCIAttrGet( OCI_ATTR_TRANS_NAME ) error. (0)", false, 1},
        {"no error handle, then a failed read", XATM_OCI_HANDLE_ALLOC, OCI_ERROR, -5, true, "OCIHandleAlloc error.",
         "OCIHandleAlloc error. (-1)", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        xatm_reset();
        if (c.fInTxn) ASSERT_GT(xatm_begin(), 0);
        if (c.call >= 0) xatm_oci_status(c.call, c.status);
        xatm_oci_gtrid_length(c.gtridLength);
        xa::ClearTrace();
        {
            std::lock_guard<std::mutex> lk(g_mxEvents);
            g_events.clear();
        }
        int32_t cb = 0;
        EXPECT_EQ(Get(&cb), DefaultTransName);
        EXPECT_EQ(cb, 64);
        EXPECT_TRUE(xa::Traced(c.vcLine));
        EXPECT_TRUE(xa::Traced("status="));
        EXPECT_EQ(xa::Traced("errcode="), c.fDiag);
        EXPECT_EQ(xa::Traced("errbuf=XATM-"), c.fDiag);
        EXPECT_TRUE(xa::Traced("(long)trans_name_sz=64L"));
        const std::vector<std::string> ev = Events();
        EXPECT_NE(std::find(ev.begin(), ev.end(), std::string(c.vcEvent)), ev.end()) << c.vcEvent;
        const XatmOciCounters n = Counters();
        EXPECT_EQ(n.cErrAlloc, c.cAlloc);
        EXPECT_EQ(n.cErrFree, c.cAlloc);
        EXPECT_EQ(n.cErrorGet, c.fDiag ? 1 : 0);
        if (xatm_current() != 0) xatm_rollback();
    }
}

// No environment or service context: the fallback name and nothing of OCI.
TEST_F(Oci, NoEnvironmentOrServiceContextMakesNoOciCall)
{
    struct Case {
        int32_t cEnvNull, cSvcNull;
        bool fInTxn;
        const char* vcLine;
    } cases[] = {{1, 0, true, "xaoEnv error."}, {0, 1, true, "xaoSvcCtx error."}, {0, 0, false, "xaoEnv error."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vcLine);
        xatm_reset();
        if (c.fInTxn) ASSERT_GT(xatm_begin(), 0);
        xatm_xao_null(c.cEnvNull, c.cSvcNull);
        xa::ClearTrace();
        int32_t cb = 0;
        EXPECT_EQ(Get(&cb), DefaultTransName);
        EXPECT_EQ(cb, 64);
        EXPECT_TRUE(xa::Traced(c.vcLine));
        EXPECT_FALSE(xa::Traced("wk_trans_name")) << "no closing lines";
        EXPECT_EQ(Counters().cCalls, 0);
        if (xatm_current() != 0) xatm_rollback();
    }
}

// Two branches of one transaction on two threads: one name; the trace off writes nothing.
TEST_F(Oci, BranchesShareTheNameAndTheTraceOffWritesNothing)
{
    const int64_t id = xatm_begin();
    ASSERT_GT(id, 0);
    int32_t cb = 0;
    const std::string mine = Get(&cb);
    std::string theirs;
    std::thread t([&] {
        ASSERT_EQ(xatm_join(id), XATM_OK);
        fTraceOn = false;  // the test's only other thread waits
        int32_t cbOther = 0;
        theirs = Get(&cbOther);
        xatm_leave();
    });
    t.join();
    EXPECT_EQ(theirs, mine);
    xa::ClearTrace();
    int32_t cbOff = 0;
    EXPECT_EQ(Get(&cbOff), mine);
    EXPECT_TRUE(xa::Trace().empty());
}

// The 8.1 XA entry knows neither "pooling" nor "DBCSProtect": row 25 with the line,
// nothing set; "connection extend" still makes an XA connection.
TEST(Oci81Entry, PoolingAndDbcsProtectAreUnknown)
{
    struct Case {
        const char* name;
        const char* value;
        const char* vcMessage;  // "" none
        uint32_t fOpt;
    } cases[] = {
        {"pooling", "5", "7:The content of the entry is invalid.", 0},
        {"DBCSProtect", "ON", "7:The content of the entry is invalid.", 0},
        {"dbcsprotect", "on", "7:The content of the entry is invalid.", 0},
        {"connection", "extend", "", ORA_OPT_XA},
    };
    ScopedEnv lang("LC_ALL", "C");  // English messages
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string name = c.name, value = c.value;
        CLIDBParam line{name.data(), value.data(), 7, nullptr};
        CLIDbc dbc{};
        DbcInfo rec{};
        EXPECT_EQ(ORASetDefConnInfo(&dbc, &rec, &line), 0);
        EXPECT_EQ(std::string(dbc.sqlca.sqlerrm), c.vcMessage);
        EXPECT_EQ(rec.fOpt, c.fOpt);
        EXPECT_EQ(rec.poolingMax, 0);
        CLIFreeMemory(rec.vcServer);
    }
}

}  // namespace

extern "C" void __wrap_CLIReportEvent(const char* text)
{
    std::lock_guard<std::mutex> lk(g_mxEvents);
    g_events.emplace_back(text != nullptr ? text : "");
}
