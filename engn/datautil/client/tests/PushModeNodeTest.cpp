// Loads of a client's files through a node's channel in push mode, as
// processes (`ctest -R PushModeNode`): kvtinstd of a test instance with
// the real libdatautil.so, a page-store database made by kvteng, and the
// test as the client: the load request with the stream's header and the
// transfer size, then one continuation call per chunk while the node
// answers 3534. kvtgen's DEL files lie in a client folder the node is not
// told of; the rows are read back by kvteng from the stopped node's files
// and compared with the same files loaded from the server's disk. An
// INTERRUPT while the load waits for a chunk, and a client that goes away
// in the middle, end the load; TERMINATE then gives the rows from before.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "KvtTestInstall.h"
#include "LoadNodeClient.h"
#include "ScratchFolder.h"
#include "cfgfile.h"
#include "kvtchannel.h"
#include "kvtnumbers.h"
#include "programrun.h"
#include "targetpaths.h"

namespace {

constexpr uint32_t kTriplets = 168, kHeader = 166, kData = 167;
constexpr int32_t kWaitMs = 120000;
constexpr const char* kSchema =
    "CREATE TABLE APP.W (C1 INTEGER NOT NULL, C2 BIGINT, C3 DECIMAL(12,2), C4 VARCHAR(40), C5 CHAR(10), C6 DATE)";

constexpr const char* kGenSchema =
    "CREATE TABLE W (C1 INTEGER NOT NULL, C2 BIGINT, C3 DECIMAL(12,2), C4 VARCHAR(40), C5 CHAR(10), C6 DATE)";

std::vector<uint8_t> word(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }
// The remote-load header: header flags 0, a client level of push mode,
// little-endian.
std::vector<uint8_t> remoteHeader() {
    std::vector<uint8_t> h = word(0), level = word(200), order = word(0);
    h.insert(h.end(), level.begin(), level.end());
    h.insert(h.end(), order.begin(), order.end());
    return h;
}
// The stream of files: per file its flags (1, or 2 for one that is not
// there), segments of at most 32768 bytes with flags 0, the last with 8.
std::vector<uint8_t> streamOf(const std::vector<std::string>& files) {
    std::vector<uint8_t> s;
    auto put16 = [&](uint16_t v) { s.push_back(uint8_t(v)); s.push_back(uint8_t(v >> 8)); };
    for (const std::string& f : files) {
        std::ifstream in(f, std::ios::binary);
        if (!in) {
            put16(2);
            continue;
        }
        const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        put16(1);
        size_t at = 0;
        do {
            const size_t n = std::min<size_t>(32768, data.size() - at);
            const auto l = word(uint32_t(n));
            s.insert(s.end(), l.begin(), l.end());
            s.insert(s.end(), data.begin() + long(at), data.begin() + long(at + n));
            at += n;
            put16(at == data.size() ? 8 : 0);
        } while (at < data.size());
    }
    return s;
}

struct Triplet {
    uint32_t kind = SQLE_KVTRA_INPUT;
    std::vector<uint8_t> bytes;
};

// A load request's frame: the table, the action, the media list ('S' the
// server's files by their paths, 'C' the client's by their names), and for
// a stream its header and this call's data. A continuation call carries
// the header and the data alone.
std::vector<unsigned char> frame(const std::vector<Triplet>& e) {
    std::vector<uint64_t> memory((sizeof(sqle_kvtra) + e.size() * sizeof(sqle_kvtra_triplet) + 7) / 8);
    auto* r = reinterpret_cast<sqle_kvtra*>(memory.data());
    kvtRequestInit(r, SQLE_REQUEST_LOAD, uint16_t(e.size()));
    sqlca ca{};
    r->triplet[0] = {uint32_t(sizeof ca), SQLE_KVTRA_SQLCA, &ca};
    for (size_t k = 1; k < e.size(); ++k)
        r->triplet[k] = {uint32_t(e[k].bytes.size()), e[k].kind,
                         e[k].bytes.empty() ? nullptr : const_cast<uint8_t*>(e[k].bytes.data())};
    std::vector<unsigned char> out(KVT_CHANNEL_MAX_BODY);
    uint32_t length = 0;
    if (kvtRequestToFrame(r, out.data(), uint32_t(out.size()), &length) != 0) return {};
    out.resize(length);
    return out;
}

std::vector<Triplet> loadTriplets(const std::string& table, char action, char media,
                                  const std::vector<std::string>& files) {
    std::vector<Triplet> e(kTriplets);
    auto text = [](const std::string& v) { return std::vector<uint8_t>(v.begin(), v.end()); };
    e[1] = {SQLE_KVTRA_TEXT_IN, text("APP" + std::string(1, '\0'))};
    e[2] = {SQLE_KVTRA_TEXT_IN, text(table + '\0')};
    e[3] = {SQLE_KVTRA_TEXT_IN, {uint8_t(action)}};
    e[4] = {SQLE_KVTRA_U32_IN, word(5)};
    const uint16_t mode = action == 'T' ? 5 : 0;
    e[45 + 1] = {SQLE_KVTRA_U32_IN, {uint8_t(mode), uint8_t(mode >> 8)}};
    e[45 + 48] = {SQLE_KVTRA_TEXT_IN, {uint8_t('1')}};
    if (!files.empty()) {
        std::vector<uint8_t> entries;
        for (const std::string& f : files) {
            std::vector<uint8_t> entry(260, 0);
            std::memcpy(entry.data() + 4, f.data(), std::min<size_t>(f.size(), 255));
            entries.insert(entries.end(), entry.begin(), entry.end());
        }
        e[45 + 4] = {SQLE_KVTRA_TEXT_IN, {uint8_t(media)}};
        e[45 + 5] = {SQLE_KVTRA_U32_IN, word(uint32_t(files.size()))};
        e[45 + 6] = {SQLE_KVTRA_TEXT_IN, entries};
    }
    e[97] = {SQLE_KVTRA_SQLCA, std::vector<uint8_t>(sizeof(sqlca), 0)};
    return e;
}

struct Answer {
    bool answered = false;
    sqlca ca{};
    int calls = 0;
};

std::string tokensOf(const sqlca& ca) { return std::string(ca.sqlerrmc, size_t(std::max<int16_t>(ca.sqlerrml, 0))); }

class PushModeNode : public ::testing::Test {
protected:
    void SetUp() override {
        install_.linkLibrary(DATAUTIL_LIBRARY, "libdatautil.so");
        folder_ = install_.layout().databaseFolder(0, 1);
        ASSERT_EQ(program("kvteng", {"create", folder_}).status, 0);
        ASSERT_EQ(kvt::inst::writeDefaultConfig(install_.layout().dbCfg(0, 1), kvt::inst::ConfigScope::Database), 0);
        ASSERT_EQ(install_.catalogPageStore("SAMPLE", 1), 0);
        const std::string ddl = scratch_.write("ddl.sql", "CREATE TABLESPACE SMS1 MANAGED BY SYSTEM USING ('sms1');\n" +
                                                              std::string(kSchema) + " IN SMS1;\n" +
                                                              "CREATE TABLE APP.V (C1 INTEGER NOT NULL, C2 BIGINT, C3 "
                                                              "DECIMAL(12,2), C4 VARCHAR(40), C5 CHAR(10), C6 DATE) IN SMS1;\n");
        ASSERT_EQ(program("kvteng", {"ddl", folder_, ddl}).status, 0);
    }
    void TearDown() override {
        (void)program("kvtstop", {"NOMSG", "FORCE"});
        // A failed test shows what the node wrote to its diagnostic log.
        if (HasFailure()) {
            std::ifstream in(install_.root() + "/KVTT/log/kvtdiag.log");
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            std::fprintf(stderr, "%s\n", text.substr(text.size() > 20000 ? text.size() - 20000 : 0).c_str());
        }
    }

    zqtest::ProgramEnd program(const std::string& name, std::vector<std::string> args) {
        args.insert(args.begin(), name == "kvtgen" ? std::string(KVTGEN_PROGRAM) : install_.program(name));
        return zqtest::ProgramRun(scratch_, name + std::to_string(++runs_)).run(args, {});
    }
    void start() {
        const zqtest::ProgramEnd started = program("kvtstart", {"NOMSG"});
        ASSERT_EQ(started.status, 0) << started.err;
    }
    void stop() { (void)program("kvtstop", {"NOMSG", "FORCE"}); }
    // kvtgen's DEL file (about one row in a hundred bad) in the client's folder.
    std::string generate(const std::string& name, int rows, int seed) {
        const std::string schema = scratch_.write("w.sql", kGenSchema);
        const std::string stem = scratch_.folder("client") + "/" + name;
        const zqtest::ProgramEnd gen = program("kvtgen", {"--schema", schema, "--seed", std::to_string(seed), "--rows",
                                                          std::to_string(rows), "--format", "del", "--bad-rate", "0.01",
                                                          "--out", stem});
        EXPECT_EQ(gen.status, 0) << gen.err;
        return stem + ".del";
    }
    std::vector<std::string> rowsOf(const std::string& table) {
        const zqtest::ProgramEnd dump = program("kvteng", {"dump", folder_, "APP." + table, "--canonical-csv"});
        EXPECT_EQ(dump.status, 0) << dump.err;
        std::vector<std::string> out;
        size_t at = 0;
        while (at < dump.out.size()) {
            const size_t end = dump.out.find('\n', at);
            out.push_back(dump.out.substr(at, end == std::string::npos ? std::string::npos : end - at));
            at = end == std::string::npos ? dump.out.size() : end + 1;
        }
        return out;
    }
    Answer exchange(int fd, const std::vector<Triplet>& e) {
        Answer a;
        std::vector<unsigned char> answer;
        a.answered = zqtest::LoadNodeClient::exchange(fd, frame(e), answer, kWaitMs);
        if (a.answered) kvtSqlcaFromBytes(answer.data(), &a.ca);
        return a;
    }
    // The files as a client's stream: the load request with the transfer
    // size and an empty chunk, then the chunks (cut at `cuts`, then at the
    // transfer size); `hook` runs before call n (a call of its own when it
    // answers false).
    Answer stream(const std::string& table, const std::vector<std::string>& files, uint32_t transfer,
                  std::vector<uint32_t> cuts = {}, const std::function<bool(int, int)>& hook = {}) {
        Answer a;
        const int fd = zqtest::LoadNodeClient("KVTT", "sample").open();
        if (fd < 0) return a;
        const std::vector<uint8_t> all = streamOf(files);
        std::vector<Triplet> e = loadTriplets(table, 'I', 'C', files);
        e[kHeader] = {SQLE_KVTRA_INPUT, remoteHeader()};
        std::vector<uint8_t> first = word(transfer);
        first.push_back(1);
        first.push_back(0);
        e[kData] = {SQLE_KVTRA_INPUT, first};
        a = exchange(fd, e);
        int calls = 1;
        size_t at = 0, k = 0;
        while (a.answered && a.ca.sqlcode == 3534) {
            if (hook && !hook(fd, calls)) break;
            const size_t n = std::min<size_t>(k < cuts.size() ? cuts[k] : transfer, all.size() - at);
            ++k;
            std::vector<Triplet> next(kTriplets);
            next[97] = {SQLE_KVTRA_SQLCA, std::vector<uint8_t>(sizeof(sqlca), 0)};
            next[kHeader] = {SQLE_KVTRA_INPUT, remoteHeader()};
            std::vector<uint8_t> chunk = {uint8_t(at + n == all.size() ? 3 : 1), 0};
            chunk.insert(chunk.end(), all.begin() + long(at), all.begin() + long(at + n));
            at += n;
            next[kData] = {SQLE_KVTRA_INPUT, chunk};
            a = exchange(fd, next);
            ++calls;
        }
        a.calls = calls;
        kvtChannelClose(fd);
        return a;
    }
    Answer serverLoad(const std::string& table, char action, const std::vector<std::string>& files) {
        Answer a;
        const int fd = zqtest::LoadNodeClient("KVTT", "sample").open();
        if (fd < 0) return a;
        std::vector<Triplet> e = loadTriplets(table, action, 'S', files);
        e.resize(166);
        a = exchange(fd, e);
        kvtChannelClose(fd);
        return a;
    }

    zqtest::ScratchFolder scratch_{"pushnode"};
    zqtest::KvtTestInstall install_{1, {KVT_INSTD, KVT_START, KVT_STOP, ZQ_SERVICE_TOOL, KVTENG_PROGRAM},
                                    {KVT_SYS_LIBRARY}};
    std::string folder_;
    int runs_ = 0;
};

// Three kvtgen files as a client's stream, cut at random chunk boundaries
// (seeded; 1 byte to the transfer size): the rows are those of the same
// files loaded from the server's disk.
TEST_F(PushModeNode, AStreamOfThreeFilesLoadsTheRowsOfTheSameFilesFromTheServersDisk) {
    const std::vector<std::string> files = {generate("a", 3000, 1), generate("b", 1, 2), generate("c", 2000, 3)};
    start();
    const Answer server = serverLoad("V", 'I', files);
    ASSERT_TRUE(server.answered);
    EXPECT_GE(server.ca.sqlcode, 0) << tokensOf(server.ca);
    const uint32_t transfer = 40000;
    std::mt19937 g(11);
    std::vector<uint32_t> cuts;
    for (int i = 0; i < 400; ++i) cuts.push_back(1 + g() % transfer);
    const Answer client = stream("W", files, transfer, cuts);
    ASSERT_TRUE(client.answered);
    EXPECT_EQ(client.ca.sqlcode, server.ca.sqlcode) << tokensOf(client.ca);
    EXPECT_GT(client.calls, 3) << tokensOf(client.ca);
    stop();
    // The same rows (the formatters place them in their own order).
    auto expected = rowsOf("V"), got = rowsOf("W");
    EXPECT_GT(expected.size(), 4000u);
    std::sort(expected.begin(), expected.end());
    std::sort(got.begin(), got.end());
    EXPECT_TRUE(got == expected) << got.size() << " rows, the server's file gave " << expected.size();
}

// An INTERRUPT on the channel while the load waits for the client's next
// chunk: the next call ends the load with -3005; TERMINATE then gives the
// table without the rows, and the same stream loads again.
TEST_F(PushModeNode, AnInterruptWhileTheLoadWaitsForAChunkEndsItWithMinus3005) {
    const std::vector<std::string> files = {generate("a", 3000, 4)};
    start();
    const Answer interrupted = stream("W", files, 20000, {}, [](int fd, int calls) {
        if (calls == 3) EXPECT_EQ(kvtChannelSend(fd, KVT_CHANNEL_INTERRUPT, nullptr, 0), 0);
        return true;
    });
    ASSERT_TRUE(interrupted.answered);
    EXPECT_EQ(interrupted.ca.sqlcode, -3005) << tokensOf(interrupted.ca);
    const Answer terminate = serverLoad("W", 'T', {});
    ASSERT_TRUE(terminate.answered);
    EXPECT_TRUE(terminate.ca.sqlcode >= 0 || terminate.ca.sqlcode == -27902) << terminate.ca.sqlcode;
    const Answer again = stream("W", files, 20000);
    ASSERT_TRUE(again.answered);
    EXPECT_GE(again.ca.sqlcode, 0) << tokensOf(again.ca);
    stop();
    EXPECT_GT(rowsOf("W").size(), 2900u);
}

// A client that goes away in the middle of its stream: the node ends the
// load when the connection ends, serves on, and after TERMINATE the same
// stream from a new client loads the whole file.
TEST_F(PushModeNode, AClientGoneInTheMiddleEndsTheLoadAndTheNodeServesOn) {
    const std::vector<std::string> files = {generate("a", 3000, 5)};
    start();
    const Answer gone = stream("W", files, 20000, {}, [](int, int calls) { return calls < 3; });
    EXPECT_EQ(gone.ca.sqlcode, 3534);
    // The node ends the load with the connection; a TERMINATE settles the
    // table once the node took it up (bounded).
    Answer terminate;
    for (int i = 0; i < 100; ++i) {
        terminate = serverLoad("W", 'T', {});
        if (terminate.answered && terminate.ca.sqlcode != -2008 && terminate.ca.sqlcode != -911) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    ASSERT_TRUE(terminate.answered);
    EXPECT_TRUE(terminate.ca.sqlcode >= 0 || terminate.ca.sqlcode == -27902) << terminate.ca.sqlcode;
    const Answer again = stream("W", files, 20000);
    ASSERT_TRUE(again.answered);
    EXPECT_GE(again.ca.sqlcode, 0) << tokensOf(again.ca);
    stop();
    EXPECT_GT(rowsOf("W").size(), 2900u);
}

}  // namespace
