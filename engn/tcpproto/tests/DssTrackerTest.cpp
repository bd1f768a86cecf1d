// The DSS chain tracker over bytes cut anywhere: a chain's parts in any
// reads give one answer, the state carries over, and framing faults give 68.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "TcpTestSupport.h"

namespace {

// What the tracker left after the last read. `more` starts at -1, a value that shows it was not
// written.
struct Fed {
    int16_t rc = 0;
    int more = -1;
    uint32_t state = 0;
};

// Feeds `stream` in reads of the given sizes (the last size repeats).
Fed feed(sqlcc_comm_cb& cb, const std::string& stream, std::vector<size_t> sizes) {
    // Stops at the first fault, so `rc` is that of the read which broke the framing.
    Fed fed;
    for (size_t at = 0, turn = 0; at < stream.size() && fed.rc == 0; ++turn) {
        // With sizes {3, 100} the first read has 3 bytes and later ones up to 100; the last read
        // is cut to what remains of the stream.
        const size_t size = std::min(sizes[std::min(turn, sizes.size() - 1)], stream.size() - at);
        fed.rc = sqlcctcpdsstrack(&cb, reinterpret_cast<const uint8_t*>(stream.data() + at),
                                  static_cast<uint32_t>(size), &fed.more);
        at += size;
    }
    sqlcctcpchainstate(&cb, &fed.state);
    return fed;
}

TEST(DssTracker, EveryCutOfAChainGivesTheSameAnswer) {
    const std::string chain =
        tcptest::dss(0x41, 40) + tcptest::dss(0x51, 20, true) + tcptest::segment(30) + tcptest::dss(0x02, 10);
    // Runs from single bytes, which split each length and header, up to the whole chain in one
    // read.
    for (size_t size = 1; size <= chain.size(); ++size) {
        sqlcc_comm_cb cb;
        // The tracker keeps its state in the control block, so each cut needs a zeroed one; a used
        // block would carry the previous run into this one.
        std::memset(&cb, 0, sizeof cb);
        const Fed fed = feed(cb, chain, {size});
        EXPECT_EQ(fed.rc, SQLCC_RC_OK) << size;
        EXPECT_EQ(fed.more, 0) << size;
        EXPECT_EQ(fed.state, static_cast<uint32_t>(SQLCC_CHAIN_COMPLETE)) << size;
    }
}

// In the table, -1 for `more` and 0 for `state` mean that the value is not compared. The rejected
// streams use both, as just their return code matters.
TEST(DssTracker, StateCarriesOverAndFaultsGive68) {
    const struct {
        const char* name;
        std::string stream;
        std::vector<size_t> sizes;
        int16_t rc;
        int more;
        uint32_t state;
    } cases[] = {
        {"one DSS", tcptest::dss(0x01, 6), {100}, 0, 0, SQLCC_CHAIN_COMPLETE},
        {"half a length", std::string(1, '\0'), {1}, 0, 1, SQLCC_CHAIN_COMPLETE},
        {"a chained DSS asks for more", tcptest::dss(0x41, 6), {100}, 0, 1, SQLCC_CHAIN_INCOMPLETE},
        {"a continued DSS asks for more", tcptest::dss(0x01, 12, true), {100}, 0, 1, SQLCC_CHAIN_INCOMPLETE},
        {"trailing bytes", tcptest::dss(0x01, 6) + "xy", {100}, SQLCC_RC_BAD_LENGTH, -1, 0},
        {"a new read starts a new DSS", tcptest::dss(0x01, 6) + tcptest::dss(0x01, 6), {10}, 0, 0,
         SQLCC_CHAIN_COMPLETE},
        {"low bits 5 let data follow", tcptest::dss(0x05, 6) + tcptest::dss(0x01, 6), {100}, 0, 0,
         SQLCC_CHAIN_COMPLETE},
        {"a length below 4", std::string("\x00\x03\xD0\x01", 4), {100}, SQLCC_RC_BAD_LENGTH, -1, 0},
        {"a segment below 2", tcptest::dss(0x01, 4, true) + std::string("\x00\x01", 2), {100}, SQLCC_RC_BAD_LENGTH,
         -1, 0},
        {"magic 0 is data", std::string("\x00\x06\x00\x41zz", 6) + tcptest::dss(0x01, 2), {3, 100}, SQLCC_RC_BAD_LENGTH,
         -1, 0},
    };
    for (const auto& c : cases) {
        sqlcc_comm_cb cb;
        std::memset(&cb, 0, sizeof cb);
        const Fed fed = feed(cb, c.stream, c.sizes);
        EXPECT_EQ(fed.rc, c.rc) << c.name;
        if (c.more >= 0) {
            EXPECT_EQ(fed.more, c.more) << c.name;
        }
        if (c.state) {
            EXPECT_EQ(fed.state, c.state) << c.name;
        }
        // A DSS length has 15 bits beside its continuation bit, so no input, valid or not, may
        // leave more than 0x7FFF bytes outstanding.
        EXPECT_LE(cb.dssBytesLeft, 0x7FFFu) << c.name;
    }
}

}  // namespace
