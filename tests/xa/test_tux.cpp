// The TUXEDO provider on the TUXEDO build's objects, under the transaction manager's
// stand-in: the gtrid as the name, the fallback name outside a transaction (and for
// every result or length that names none) with its trace lines, branches sharing one
// map, the hexadecimal dump, and nothing dumped with the trace off.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "clilog.h"
#include "provider_fixture.h"
#include "tux.h"
#include "xa_util.h"
#include "xatm.h"

namespace {

// Fetches transaction names through TuxGetTransName and compares them with the xid that tx_info
// reports on the same thread, then reads the trace back to see which path was taken. The manager's
// state comes first in each name test: xatm_begin or xatm_join puts the calling thread in a
// transaction, and xatm_tx_switch bends the next answers of tx_info. Get pairs a fetch with its
// free. The branch test works one layer up, where ORASetCurByTrn files statements under the name
// and ORAResetCurByTrn has to give every slot back.
class Tux : public xa::ProviderTest {
protected:
    // One call; the name's bytes (length as answered) and the length.
    static std::string Get(int32_t* pcb)
    {
        char* p = nullptr;
        *pcb = TuxGetTransName(&p);
        EXPECT_NE(p, nullptr);
        // The string is built from the answered length, not from a terminator, so a name with a
        // zero byte would still be compared whole. A negative length gives an empty string instead
        // of turning into a huge size_t.
        std::string name = p != nullptr && *pcb >= 0 ? std::string(p, static_cast<size_t>(*pcb)) : "";
        TuxFreeTransName(p);
        return name;
    }
    static std::string Gtrid()
    {
        // The calling thread must be in a transaction. The data holds the gtrid first and the
        // branch qualifier right after it, so only the first gtrid_length bytes are taken.
        TXINFO info;
        EXPECT_EQ(tx_info(&info), XATM_TX_IN_TRANSACTION);
        return std::string(info.xid.data, static_cast<size_t>(info.xid.gtrid_length));
    }
};

TEST_F(Tux, OutsideATransactionTheFallbackNameAndTheErrorLines)
{
    int32_t cb = 0;
    EXPECT_EQ(Get(&cb), DefaultTransName);
    EXPECT_EQ(cb, 64);
    EXPECT_TRUE(tsup::Holds(tsup::Log::kTrace, "| tux:"));
    EXPECT_TRUE(tsup::Holds(tsup::Log::kTrace, "tx_info error!"));
    EXPECT_TRUE(tsup::Holds(tsup::Log::kTrace, "status=0L"));
    // The byte dump belongs to the successful path; the fallback name is not dumped.
    EXPECT_FALSE(tsup::Holds(tsup::Log::kTrace, "wk_data"));
}

TEST_F(Tux, InATransactionTheGtridAndItsTrace)
{
    ASSERT_GT(xatm_begin(), 0);
    const std::string gtrid = Gtrid();
    int32_t cb = 0;
    EXPECT_EQ(Get(&cb), gtrid);
    EXPECT_EQ(cb, static_cast<int32_t>(gtrid.size()));
    const std::vector<std::string> t = tsup::Lines(tsup::Log::kTrace);
    // Gives the index of the first trace line holding the text, or -1, so that the order of lines
    // can be checked as well as their presence.
    auto at = [&](const std::string& text) {
        for (size_t i = 0; i < t.size(); ++i)
            if (t[i].find(text) != std::string::npos) return static_cast<int>(i);
        return -1;
    };
    const int iLen = at("txinfo.xid.gtrid_length=" + std::to_string(gtrid.size()) + "L");
    // With iLen at least 0, a missing line's -1 can't equal any of the sums below, so the five
    // lines must be present and adjacent.
    ASSERT_GE(iLen, 0);
    EXPECT_EQ(at("txinfo.xid.bqual_length="), iLen + 1);
    EXPECT_EQ(at("| length=" + std::to_string(gtrid.size()) + "L"), iLen + 2);
    EXPECT_EQ(at("wk_data=" + gtrid), iLen + 3);
    EXPECT_EQ(at("hex_data=54 55 58 2D "), iLen + 4) << "\"TUX-\" first";
    EXPECT_FALSE(tsup::Holds(tsup::Log::kTrace, "tx_info error!"));
}

// Results other than 1 and gtrid lengths that name nothing or too much.
TEST_F(Tux, SwitchedResultsAndLengths)
{
    ASSERT_GT(xatm_begin(), 0);
    struct Case {
        int32_t result, length;
        int32_t cbWant;      // -1: the fallback name
        bool fErrorLines;
    } cases[] = {
        {0, XATM_TX_NATURAL, -1, true},
        {-7, XATM_TX_NATURAL, -1, true},
        {XATM_TX_NATURAL, 0, 0, false},
        {XATM_TX_NATURAL, 129, 128, false},
        {XATM_TX_NATURAL, 5000, 128, false},
        {XATM_TX_NATURAL, -1, -1, true},
        {XATM_TX_NATURAL, INT32_MIN + 1, -1, true},
    };
    // A length of 0 is a valid empty name, while a negative one falls back even though tx_info
    // itself succeeded. Lengths above 128 are cut: 129 and 5000 both answer 128.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.result) + " " + std::to_string(c.length));
        tsup::Clear(tsup::Log::kTrace);
        xatm_tx_switch(c.result, c.length);
        int32_t cb = 0;
        const std::string name = Get(&cb);
        if (c.cbWant < 0) {
            EXPECT_EQ(name, DefaultTransName);
            EXPECT_EQ(cb, 64);
        } else {
            EXPECT_EQ(cb, c.cbWant);
            EXPECT_EQ(name.size(), static_cast<size_t>(c.cbWant));
        }
        EXPECT_EQ(tsup::Holds(tsup::Log::kTrace, "tx_info error!"), c.fErrorLines);
        if (c.length > 128) {
            // The trace shows the length as tx_info gave it, before the cut: 5000 is traced
            // although 128 is answered.
            EXPECT_TRUE(tsup::Holds(tsup::Log::kTrace, "txinfo.xid.gtrid_length=" + std::to_string(c.length) + "L"));
        }
        if (c.result != XATM_TX_NATURAL) {
            EXPECT_TRUE(tsup::Holds(tsup::Log::kTrace, "status=" + std::to_string(c.result) + "L"));
        }
    }
}

TEST_F(Tux, TraceOffDumpsNothing)
{
    fTraceOn = false;
    ASSERT_GT(xatm_begin(), 0);
    int32_t cb = 0;
    // Turning the trace off must not change the name, only leave the log empty.
    EXPECT_EQ(Get(&cb), Gtrid());
    EXPECT_TRUE(tsup::Lines(tsup::Log::kTrace).empty());
}

// Branches of one transaction: one name, one map; threads outside any transaction
// share the fallback entry.
TEST_F(Tux, BranchesShareOneMapAndSoDoThreadsOutsideTransactions)
{
    const int64_t id = xatm_begin();
    ASSERT_GT(id, 0);
    xa::Stmt a, b, c, d;
    // The answer is the statement's slot in the map: 0 for the first, so the 1 for b below shows
    // that it joined the map a already uses.
    ASSERT_EQ(ORASetCurByTrn(a.get()), 0);
    TXINFO mine;
    ASSERT_EQ(tx_info(&mine), XATM_TX_IN_TRANSACTION);
    std::thread([&] {
        ASSERT_EQ(xatm_join(id), XATM_OK);
        TXINFO theirs;
        ASSERT_EQ(tx_info(&theirs), XATM_TX_IN_TRANSACTION);
        EXPECT_EQ(std::string(theirs.xid.data, static_cast<size_t>(theirs.xid.gtrid_length)),
                  std::string(mine.xid.data, static_cast<size_t>(mine.xid.gtrid_length)));
        // The qualifier starts where the gtrid ends, hence the offset by gtrid_length.
        EXPECT_NE(std::string(theirs.xid.data + theirs.xid.gtrid_length, static_cast<size_t>(theirs.xid.bqual_length)),
                  std::string(mine.xid.data + mine.xid.gtrid_length, static_cast<size_t>(mine.xid.bqual_length)))
            << "a branch qualifier of its own";
        EXPECT_EQ(ORASetCurByTrn(b.get()), 1);
        xatm_leave();
    }).join();
    EXPECT_EQ(a.ora.iTrnId, b.ora.iTrnId);

    // New threads are needed because this one is still in its transaction. Joining t1 before t2
    // starts fixes the slots at 0 and 1.
    std::thread t1([&] { EXPECT_EQ(ORASetCurByTrn(c.get()), 0); });
    t1.join();
    std::thread t2([&] { EXPECT_EQ(ORASetCurByTrn(d.get()), 1); });
    t2.join();
    EXPECT_EQ(c.ora.iTrnId, d.ora.iTrnId);
    EXPECT_NE(c.ora.iTrnId, a.ora.iTrnId);
    EXPECT_TRUE(tsup::Holds(tsup::Log::kTrace, "| ocommon:"));
    EXPECT_TRUE(tsup::Holds(tsup::Log::kTrace, "TrnsName_sz=64L"));
    // Slots taken on other threads are given back from this one too; a single one left over would
    // keep an entry held.
    for (xa::Stmt* s : {&a, &b, &c, &d}) ORAResetCurByTrn(s->get());
    EXPECT_EQ(xa::HeldEntries(), 0);
}

TEST_F(Tux, HexDump)
{
    const unsigned char bytes[] = {0x00, 0xAB, 0x7F, 0x10, 0xFF};
    struct Case {
        int32_t count, max;
        const char* want;
    } cases[] = {
        {2, 1000, "00 AB "},
        {0, 1000, ""},
        {-3, 1000, ""},
        {5, 3, "00 "},
        {1, 3, "00 "},
        {5, 4, "00 AB "},
        {5, 1000, "00 AB 7F 10 FF "},
    };
    // Each byte takes three characters, and max limits where a byte may start rather than where
    // the text ends. With max 3 the second byte would start at offset 3 and is dropped; with max 4
    // it is written whole, giving six characters.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " " + std::to_string(c.max));
        char out[64];
        // The filler exposes a missing terminator: for counts 0 and -3 the dump must still write
        // an empty string.
        std::memset(out, '#', sizeof out);
        ORAHexDump(bytes, c.count, out, c.max);
        EXPECT_STREQ(out, c.want);
    }
}

}  // namespace
