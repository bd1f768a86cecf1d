// The client's push-mode stream through the remote-load block, with the
// test thread as the load agent and a reader thread over the real queues
// (`ctest -R 'ClientData|PushMode'`): the set-up's first call, small
// chunks collected, segments across chunks and data buffers, the file
// flags, short reads, and the streams that are refused.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "KvtTestInstall.h"
#include "ScratchFolder.h"
#include "clientstream.h"
#include "clientstreampump.h"

namespace {

using remotepump::calls;
using remotepump::run;
using remotepump::Stream;

// The seed alone fixes the content: std::mt19937 yields the same sequence on every platform, so a
// failing run repeats exactly and two files with different seeds are told apart when compared.
// Each byte is the low 8 bits of one draw.
std::vector<uint8_t> bytes(size_t n, uint32_t seed) {
    std::vector<uint8_t> v(n);
    std::mt19937 g(seed);
    for (auto& b : v) b = uint8_t(g());
    return v;
}

class PushMode : public testing::Test {
protected:
    // As a fixture member it is built anew before each test body and destroyed after it, so the
    // stream runs of one test happen within its lifetime.
    zqtest::KvtTestInstall install_{1, {}, {}};
};

TEST_F(PushMode, ThreeFilesCutAtRandomChunkBoundariesArriveWhole) {
    const std::vector<std::vector<uint8_t>> files = {bytes(100000, 1), bytes(1, 2), bytes(70000, 3)};
    for (const bool big : {false, true}) {
        for (uint32_t seed = 1; seed <= 6; ++seed) {
            Stream s;
            // The same value goes to the stream here and to run below; the two sides have to agree
            // on it.
            s.big = big;
            for (const auto& f : files) s.file(f, 32768);
            // Odd seeds take 32768, even ones 60000, so three of the six seeds run with each size.
            const uint32_t transfer = seed % 2 ? 32768 : 60000;
            std::mt19937 g(seed);
            std::vector<uint32_t> cuts;
            for (size_t at = 0; at < s.bytes.size();) {
                // A cut is 1 to transfer bytes long. The last one may reach past the end of the
                // stream, so the cuts add up to at least its size.
                const uint32_t n = 1 + g() % transfer;
                cuts.push_back(n);
                at += n;
            }
            // The read size, 1 to 40000, is the next draw after the cuts. It can fall below or
            // above the 32768 given to file, so reads both split and exceed that length.
            const auto r = run(calls(s, transfer, cuts), 3, 1 + g() % 40000, big);
            ASSERT_EQ(r.initRc, 0);
            EXPECT_EQ(r.agentRc, 0) << seed;
            // Fatal on a wrong count, because the loop below indexes three entries.
            ASSERT_EQ(r.fileRcs.size(), 3u) << seed;
            for (size_t i = 0; i < 3; ++i) {
                EXPECT_EQ(r.fileRcs[i], SQLO_END_OF_FILE) << seed << " file " << i;
                EXPECT_EQ(r.files[i], files[i]) << seed << " file " << i;
            }
            EXPECT_FALSE(r.interrupted);
            // One reply fewer than there are calls: a stream cut into 8 calls must count 7.
            EXPECT_EQ(r.replies, int(calls(s, transfer, cuts).size()) - 1);
        }
    }
}

// One row of the table below; the initialisers are positional, so a new field must be added to
// every row in the same place.
struct ClientDataCase {
    const char* name;
    std::vector<std::vector<uint8_t>> calls;
    int files;
    uint32_t getSize;
    // A bad first call fails the set-up: initRc is -3012 and agentRc stays 0. A bad later chunk
    // gives initRc 0 and agentRc -3012.
    int initRc, agentRc;
    // Empty means not checked, as in the rows whose stream is refused as a whole.
    std::vector<int> fileRcs;
    int collected;
    bool interrupted;
    std::vector<size_t> fileSizes;  // empty: not checked
};

// Joins the parts without padding, so a call in the table reads field by field in stream order.
std::vector<uint8_t> raw(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
// Low byte first: u16(0x0102) gives 02 01.
std::vector<uint8_t> u16(uint16_t v) { return {uint8_t(v), uint8_t(v >> 8)}; }
// Low byte first as well: u32(0x20401) gives 01 04 02 00.
std::vector<uint8_t> u32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }
// A file of one segment without its end flags: the unit a chunk may be.
std::vector<uint8_t> unit(size_t n) { return raw({u16(1), u32(uint32_t(n)), std::vector<uint8_t>(n, 'x')}); }

TEST_F(PushMode, TheCasesOfTheClientsCalls) {
    // The first call is a 4-byte transfer size and 2-byte chunk flags; later calls start with the
    // chunk flags. Units and 2-byte flag words follow. For example {u32(100), u16(3), unit(7),
    // u16(4)} is 4 + 2 + 13 + 2 = 21 bytes.
    const std::vector<ClientDataCase> cases = {
        {"a first call of the transfer size and an empty chunk asks for more",
         {raw({u32(100), u16(1)}), raw({u16(3), unit(5), u16(8)})}, 1, 64, 0, 0, {SQLO_END_OF_FILE}, 0, false, {5}},
        {"a small chunk of one unit is collected and answered at once",
         {raw({u32(100), u16(1)}), raw({u16(1), unit(10)}), raw({u16(3), u16(8)})}, 1, 64, 0, 0,
         {SQLO_END_OF_FILE}, 1, false, {10}},
        {"a last chunk is never collected",
         {raw({u32(100), u16(1)}), raw({u16(3), unit(10)})}, 1, 64, 0, 0, {-3012}, 0, false, {10}},
        {"file flags 0, 2 and 1",
         {raw({u32(100), u16(3), u16(0), u16(2), unit(3), u16(8)})}, 3, 64, 0, 0,
         {SQLO_REMOTE_FAILED, SQLO_NOT_FOUND, SQLO_END_OF_FILE}, 0, false, {0, 0, 3}},
        {"segment flags 4: the client failed on its file",
         {raw({u32(100), u16(3), unit(7), u16(4)})}, 1, 64, 0, 0, {SQLO_REMOTE_FAILED}, 0, false, {7}},
        {"short reads leave the segment's excess for the next",
         {raw({u32(100), u16(3), unit(50), u16(8)})}, 1, 7, 0, 0, {SQLO_END_OF_FILE}, 0, false, {50}},
        {"transfer size 0", {raw({u32(0), u16(3)})}, 1, 64, -3012, 0, {}, 0, true, {}},
        {"a transfer size beyond what is allowed", {raw({u32(0x20401), u16(3)})}, 1, 64, -3012, 0, {}, 0, true, {}},
        {"a chunk without its header flag", {raw({u32(100), u16(2)})}, 1, 64, -3012, 0, {}, 0, true, {}},
        {"undefined chunk flags", {raw({u32(100), u16(5)})}, 1, 64, -3012, 0, {}, 0, true, {}},
        {"a later chunk larger than the transfer size",
         {raw({u32(100), u16(1)}), raw({u16(3), unit(200), u16(8)})}, 1, 64, 0, -3012, {}, 0, true, {}},
        {"a later chunk without its header flag",
         {raw({u32(100), u16(1)}), raw({u16(0), unit(5)})}, 1, 64, 0, -3012, {}, 0, true, {}},
        {"undefined file flags are no data", {raw({u32(100), u16(3), u16(9), u32(4), u32(0)})}, 1, 64, 0, 0,
         {-3012}, 0, false, {}},
        {"undefined segment flags are no data", {raw({u32(100), u16(3), unit(4), u16(0x10)})}, 1, 64, 0, 0,
         {-3012}, 0, false, {}},
        {"a stream that stops short is interrupted", {raw({u32(100), u16(1), unit(4)})}, 1, 64, 0, 0,
         {-3005}, 0, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = run(c.calls, c.files, c.getSize, false);
        EXPECT_EQ(r.initRc, c.initRc);
        EXPECT_EQ(r.agentRc, c.agentRc);
        if (!c.fileRcs.empty()) EXPECT_EQ(r.fileRcs, c.fileRcs);
        EXPECT_EQ(r.collected, c.collected);
        EXPECT_EQ(r.interrupted, c.interrupted);
        // The second bound keeps the index valid when a run gives back fewer files than the row
        // lists.
        for (size_t i = 0; i < c.fileSizes.size() && i < r.files.size(); ++i) EXPECT_EQ(r.files[i].size(), c.fileSizes[i]);
    }
}

TEST_F(PushMode, TheContinuationReplyIs3534WithTheNumberAndTheFileName) {
    // A stream longer than one chunk: each fill of the buffer asks for more.
    Stream s;
    // A chunk may not exceed the transfer size of 1000, so 5000 bytes take at least five calls,
    // which is why more than 3 replies are expected.
    s.file(bytes(5000, 9), 1000);
    const auto r = run(calls(s, 1000, {}), 1, 512, false);
    EXPECT_EQ(r.fileRcs, std::vector<int>{SQLO_END_OF_FILE});
    EXPECT_GT(r.replies, 3);
    EXPECT_EQ(r.sqlcode, SQLU_SQLCODE_CONTINUE);
}

TEST_F(PushMode, SmallChunksAreCollectedOnlyWhileTheyFitTheStagingArea) {
    // Capacity 100 grows to 100 + (100 / 90) x 6 + 6 = 112 bytes: units of
    // 50 + 6 and 50 + 6 fit (112), a third does not.
    std::vector<std::vector<uint8_t>> callList = {raw({u32(90), u16(1)})};
    // Each call is 2 + 56 = 58 bytes, within the transfer size of 90, so only the staging area
    // limits collecting. The third unit would need 168 bytes of 112.
    for (int i = 0; i < 3; ++i) callList.push_back(raw({u16(1), unit(50)}));
    callList.push_back(raw({u16(3), u16(8)}));
    // The -1 stands where the interrupt test passes 2, so nothing interrupts this run; 100 is the
    // starting capacity.
    const auto r = run(callList, 1, 4096, false, -1, 100);
    EXPECT_EQ(r.initRc, 0);
    EXPECT_EQ(r.collected, 2);
}

TEST_F(PushMode, AnInterruptWhileTheReaderWaitsEndsItWithMinus3005) {
    Stream s;
    s.file(bytes(5000, 4), 1000);
    // The interrupt comes early in a stream of at least five calls, so the reader is still short
    // of the file's end and gets -3005 instead of SQLO_END_OF_FILE.
    const auto r = run(calls(s, 1000, {}), 1, 512, false, 2);
    ASSERT_EQ(r.fileRcs.size(), 1u);
    EXPECT_EQ(r.fileRcs[0], -3005);
    EXPECT_TRUE(r.interrupted);
}

// The client's stream as libkvtapp's feeder makes it from the caller's
// files, read back by the node's reader: whole files, an empty one, a
// missing one (file flags 2) and one that opens but cannot be read (a
// folder: segment flags 4).
TEST_F(PushMode, TheFeedersStreamOfItsFilesIsReadWholeByTheReader) {
    zqtest::ScratchFolder scratch{"clientstream"};
    const std::vector<uint8_t> a = bytes(100000, 7), c = bytes(70001, 8);
    const std::string fa = scratch.write("a.bin", std::string(a.begin(), a.end()));
    const std::string fb = scratch.write("b.bin", "");
    const std::string fc = scratch.write("c.bin", std::string(c.begin(), c.end()));
    // The order matters: the expected codes and the indexes 0, 1 and 4 below follow it.
    const std::vector<std::string> files = {fa, fb, scratch.file("gone.bin"), scratch.folder("adir"), fc};
    // At 97 bytes the first file alone spreads over more than 1000 chunks; even 61440 is too small
    // to hold it in one.
    for (const uint32_t transfer : {97u, 4096u, 61440u}) {
        SCOPED_TRACE(transfer);
        // Built anew for each size, since the loop below drains it; first() supplies the opening
        // call before any next().
        kvt::load::ClientStream stream(files, transfer);
        std::vector<std::vector<uint8_t>> callList = {stream.first()};
        while (!stream.done()) callList.push_back(stream.next());
        const auto r = run(callList, 5, 30000, false);
        EXPECT_EQ(r.initRc, 0);
        EXPECT_EQ(r.agentRc, 0);
        ASSERT_EQ(r.fileRcs.size(), 5u);
        // An empty file ends normally, unlike the missing one, and neither failure stops the files
        // after it.
        EXPECT_EQ(r.fileRcs, (std::vector<int>{SQLO_END_OF_FILE, SQLO_END_OF_FILE, SQLO_NOT_FOUND, SQLO_REMOTE_FAILED,
                                               SQLO_END_OF_FILE}));
        EXPECT_EQ(r.files[0], a);
        EXPECT_TRUE(r.files[1].empty());
        // This file follows the two that failed, so its bytes match only if the reader found the
        // next file's start after them.
        EXPECT_EQ(r.files[4], c);
        EXPECT_FALSE(r.interrupted);
    }
}

}  // namespace
