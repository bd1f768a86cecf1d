// The mini buffer-manipulator sub-agent over real loopback sockets of a
// test instance: partitioning senders on threads of their own send record
// blocks to its listening sockets, and the partition file it writes is
// read back: the header and every record, a header alone for a node that
// got none, only records with the header omitted, a file that cannot be
// made (-2708), a sync that fails (the run fails, never a success).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "DatautilTestSupport.h"
#include "KvtTestInstall.h"
#include "ScratchFolder.h"
#include "boundedwait.h"
#include "kvtfault.h"
#include "loopbackports.h"
#include "partloadtestsupport.h"
#include "sqluNodeArray.h"
#include "sqluSectionLinks.h"
#include "sqlu_header.h"
#include "sqlusMiniBMSA.h"

namespace {

using partloadtest::TestPool;

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    std::sort(out.begin(), out.end());
    return out;
}

// One partitioning sub-agent's stream to the node: its records one by one,
// then the end mark.
void sendRecords(int32_t port, const std::vector<uint8_t>& secret, int32_t sender, const std::string& records,
                 std::atomic<int>* failures, bool end = true) {
    TestPool own;
    sqluNodeArray nodes;
    bool ok = nodes.init(own.pool) == 0 && nodes.append(0) == 0;
    nodes.states[0] = 0x3;
    nodes.ports[0] = port;
    sqluSocket out;
    FormattedDataBuffer buffers;
    out.setSecret(secret.data());
    ok = ok && out.init(&nodes, SQLU_SOCKET_CONNECT, own.pool, nullptr) == 0 &&
         out.iOpenMedia(SQLU_MEDIA_ALL, SQLU_SOCKET_CONNECT, -1) == 0 && buffers.alloc(1, 4096, own.pool) == 0;
    buffers.setSenderId(sender);
    for (size_t at = 0; ok && at < records.size();) {
        const size_t end = records.find('\n', at) + 1;
        ok = buffers.sendToSlot(0, reinterpret_cast<const uint8_t*>(records.data() + at), uint32_t(end - at),
                                SQLUS_SEND_COMPLETES, &out) == 0;
        at = end;
    }
    // A sender that dies midway leaves without its last block and end mark.
    if (end) ok = ok && buffers.flush(&out, SQLUS_FLUSH_FINAL) == 0;
    (void)buffers.cleanup();
    (void)out.iTerm();
    (void)nodes.term();
    if (!ok) ++*failures;
}

class MiniBMSA : public testing::Test {
protected:
    void TearDown() override { kvtFaultReset(); }

    // The sub-agent's request as the coordinator fills it: `connections`
    // senders, one output name, a map of three nodes over a two-column key.
    void fill(sqlusMiniBMSA& sa, const std::string& name, int32_t connections, bool omitHeader) {
        ASSERT_EQ(sa.request.init(pool.pool), 0);
        ASSERT_EQ(sa.reply.init(pool.pool), 0);
        sa.pool = pool.pool;
        ASSERT_EQ(sqluCreateChild(pool.pool, &sa.request.files), 0);
        ASSERT_EQ(sa.request.files->initList('C', 1), 0);
        std::strncpy(reinterpret_cast<char*>(sa.request.files->entry(0) + SQLU_MEDIA_NAME_OFFSET), name.c_str(),
                     SQLU_MEDIA_TEXT - 1);
        ASSERT_EQ(sqluCreateChild(pool.pool, &sa.request.output), 0);
        const unsigned low = zqtest::freePortRange(8);
        ASSERT_NE(low, 0u) << "no free block of loopback ports";
        sa.request.output->lowPort = uint16_t(low);
        sa.request.output->highPort = uint16_t(low + 7);
        sa.request.output->omitHeader = omitHeader ? 1 : 0;
        sa.request.connections = connections;
        sqlusPartInfo& info = sa.request.partInfo.info;
        info.mapBytes = 2 * SQLUS_PINFO_MAP_ENTRIES;
        for (int b = 0; b < SQLUS_PINFO_MAP_ENTRIES; ++b) info.map[b] = int16_t(b % 3);
        info.keyCount = 2;
        info.keys[0] = {497, 4};
        info.keys[1] = {449, 20};
        std::strcpy(info.names[0], "ID");
        std::strcpy(info.names[1], "NAME");
        info.positions[0][0] = 1;
        info.positions[1][0] = 2;
    }
    // The header the node's file must begin with.
    std::string expectedHeader(const sqlusMiniBMSA& sa) {
        sqlusPartInfo copy;
        std::memcpy(&copy.node, &sa.request.partInfo.info.node, SQLUS_PART_INFO_BYTES);
        copy.pool = pool.pool;
        EXPECT_EQ(copy.writeHeaderText(), 0);
        std::string text(copy.text ? copy.text : "", copy.used);
        copy.freeText();
        return text;
    }
    // Set up, `streams` sent by as many senders, the files written: the
    // result of writeFiles.
    int runWith(sqlusMiniBMSA& sa, const std::vector<std::string>& streams, bool end = true) {
        EXPECT_EQ(sa.setUp(), 0);
        const std::vector<uint8_t> secret(sa.sockets.secret(), sa.sockets.secret() + SQLU_SOCKET_SECRET_SIZE);
        std::atomic<int> failures{0};
        std::vector<std::unique_ptr<zqtest::BoundedThread>> senders;
        for (size_t s = 0; s < streams.size(); ++s)
            senders.push_back(std::make_unique<zqtest::BoundedThread>(
                [&, s] { sendRecords(sa.sockets.boundPort(), secret, int32_t(s), streams[s], &failures, end); }));
        const int rc = sa.writeFiles();
        for (auto& t : senders) t->join("a sender");
        EXPECT_EQ(failures.load(), 0);
        return rc;
    }
    void end(sqlusMiniBMSA& sa) { EXPECT_EQ(sa.finish(), 0); }

    zqtest::KvtTestInstall install{3, {}, {}};
    zqtest::ScratchFolder scratch{"minibm"};
    TestPool pool;
};

std::string rows(const std::string& prefix, int n) {
    std::string out;
    for (int r = 0; r < n; ++r) out += prefix + std::to_string(r) + ",\"name " + std::to_string(r) + "\"\n";
    return out;
}

// Two senders' records in data.del.000 after the header, every record once;
// the bytes received counted; the file is whole on disk (synced, closed).
TEST_F(MiniBMSA, RecordsOfTwoSendersFollowTheHeaderInTheNodesFile) {
    const std::string base = scratch.file("data.del");
    sqlusMiniBMSA sa;
    fill(sa, base, 2, false);
    const std::vector<std::string> streams = {rows("a", 3000), rows("b", 1700)};
    ASSERT_EQ(runWith(sa, streams), 0);
    const std::string header = expectedHeader(sa);
    const std::string file = readFile(base + ".000");
    ASSERT_GE(file.size(), header.size());
    EXPECT_EQ(file.substr(0, header.size()), header);
    EXPECT_EQ(sqlu_header_detect(file.data(), uint32_t(file.size())), SQLU_HEADER_FOUND);
    EXPECT_TRUE(lines(file.substr(header.size())) == lines(streams[0] + streams[1])) << "every record once";
    EXPECT_EQ(sa.reply.stats.word, uint32_t(streams[0].size() + streams[1].size()));
    EXPECT_LE(sa.reply.stats.first, sa.reply.stats.second);
    EXPECT_STREQ(sa.firstName, base.c_str()) << "the name as the user gave it, for error tokens";
    end(sa);
}

// A node that gets no record still gets its file: the header alone, or
// nothing at all with the header omitted; with the header omitted the
// records stand alone.
TEST_F(MiniBMSA, EmptyAndHeaderlessFilesAsTheSwitchSays) {
    const struct {
        const char* name;
        bool omit;
        int rows;
    } cases[] = {{"empty", false, 0}, {"emptybare", true, 0}, {"bare", true, 500}};
    for (const auto& c : cases) {
        const std::string base = scratch.file(c.name);
        sqlusMiniBMSA sa;
        fill(sa, base, 1, c.omit);
        const std::string sent = rows("r", c.rows);
        ASSERT_EQ(runWith(sa, {sent}), 0) << c.name;
        const std::string expected = (c.omit ? std::string() : expectedHeader(sa)) + sent;
        const std::string got = readFile(base + ".000");
        EXPECT_EQ(got.size(), expected.size()) << c.name;
        EXPECT_TRUE(got == expected) << c.name;
        end(sa);
    }
}

// An output file that cannot be made: -2708 with the name as the user gave
// it as the token, before any socket is listened on.
TEST_F(MiniBMSA, AnOutputFileThatCannotBeOpenedIsMinus2708WithTheName) {
    const std::string base = scratch.file("no-such-folder") + "/data.del";
    sqlusMiniBMSA sa;
    fill(sa, base, 1, false);
    datautiltest::DiagCapture diag;
    EXPECT_EQ(sa.setUp(), SQLUS_RC_PART_FILE_OPEN);
    EXPECT_EQ(sa.ca.sqlcode, SQLUS_RC_PART_FILE_OPEN);
    EXPECT_EQ(std::string(sa.ca.sqlerrmc, size_t(sa.ca.sqlerrml)), base);
    EXPECT_NE(diag.all().find("Error opening partitioning output file."), std::string::npos);
    EXPECT_EQ(sa.sockets.boundPort(), 0);
    end(sa);
}

// A sync that fails makes the run fail: the reply never reports a file as
// written that may not be on disk.
TEST_F(MiniBMSA, AFailedSyncOfThePartitionFileFailsTheRun) {
    const std::string base = scratch.file("unsynced");
    sqlusMiniBMSA sa;
    fill(sa, base, 1, false);
    datautiltest::DiagCapture diag;
    kvtFaultFailSync(1);
    EXPECT_NE(runWith(sa, {rows("u", 10)}), 0);
    EXPECT_NE(diag.all().find("Failed to sync partitioning output file."), std::string::npos);
    end(sa);
}

// A sender that goes away without its end mark (its process killed
// midway) fails the run: a partial partition file is never a success.
TEST_F(MiniBMSA, ASenderThatEndsWithoutItsEndMarkFailsTheRun) {
    const std::string base = scratch.file("cut.del");
    sqlusMiniBMSA sa;
    fill(sa, base, 1, false);
    datautiltest::DiagCapture diag;
    EXPECT_NE(runWith(sa, {rows("k", 3000)}, false), 0);
    end(sa);
}

}  // namespace
