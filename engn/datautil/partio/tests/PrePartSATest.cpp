// The pre-partitioning sub-agent on node 0 of the engine harness, its
// blocks read back by a listening data socket of the test (the
// partitioning side) on loopback: files and named pipes, two sub-agents
// over two pipes each reading its own, input that begins with a partition
// file header, the progress and end messages in the ".prep" file (one file
// shared by two sub-agents), references that are not this node's live ones.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "DatautilTestSupport.h"
#include "KvtEngineHarness.h"
#include "KvtTestInstall.h"
#include "ScratchFolder.h"
#include "boundedwait.h"
#include "kvtnumbers.h"
#include "loopbackports.h"
#include "partloadtestsupport.h"
#include "sqlolatch.h"
#include "sqlusBDSChannel.h"
#include "sqlusSARouter.h"
#include "sqlusCoordRefs.h"
#include "sqlusPartInfo.h"
#include "sqlusPrePartSA.h"
#include "sqlusUserExitSA.h"
#include "targetpaths.h"
#include "uxtestsupport.h"

extern "C" int sqlusSubAgentRouter(sqle_agent_privatecb* agent, uint32_t requestCode);

namespace {

using partloadtest::TestPool;

// One message record of a message file: its code and tokens.
struct Message {
    int32_t code;
    std::vector<std::string> tokens;
};

std::vector<Message> messagesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<Message> out;
    sqlca ca{};
    while (in.read(reinterpret_cast<char*>(&ca), sizeof ca)) {
        Message m{ca.sqlcode, {}};
        std::string text(ca.sqlerrmc, size_t(std::max<int16_t>(ca.sqlerrml, 0)));
        for (size_t at = 0;;) {
            const size_t end = text.find('\xFF', at);
            m.tokens.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
            if (end == std::string::npos) break;
            at = end + 1;
        }
        out.push_back(m);
    }
    return out;
}

std::vector<std::vector<std::string>> tokensOf(const std::vector<Message>& messages, int32_t code) {
    std::vector<std::vector<std::string>> out;
    for (const Message& m : messages)
        if (m.code == code) out.push_back(m.tokens);
    return out;
}

// A partition file header as a partition-only load writes it.
std::string headerText() {
    TestPool pool;
    auto info = std::make_unique<sqlusPartInfo>();
    info->pool = pool.pool;
    info->mapBytes = 2 * SQLUS_PINFO_MAP_ENTRIES;
    for (int b = 0; b < SQLUS_PINFO_MAP_ENTRIES; ++b) info->map[b] = int16_t(b % 2);
    info->keyCount = 1;
    info->keys[0] = {497, 4};
    std::strcpy(info->names[0], "ID");
    EXPECT_EQ(info->writeHeaderText(), 0);
    std::string text(info->text, info->used);
    info->freeText();
    return text;
}

std::string rows(const std::string& prefix, int n) {
    std::string out;
    for (int r = 0; r < n; ++r) out += prefix + std::to_string(r) + ",\"value " + std::to_string(r) + "\"\n";
    return out;
}

// The partitioning side: a listening data socket for `peers` senders whose
// blocks are gathered by sender on a thread of its own.
class Receiver {
public:
    explicit Receiver(int32_t peers) : m_peers(peers) {
        const unsigned low = zqtest::freePortRange(8);
        EXPECT_NE(low, 0u) << "no free block of loopback ports";
        EXPECT_EQ(m_in.initListen(peers, int32_t(low), int32_t(low + 7), SQLU_SOCKET_LISTEN, m_pool.pool, &m_stop), 0);
        m_thread = std::make_unique<zqtest::BoundedThread>([this] { gather(); });
    }
    // Every sender's bytes once all ended.
    std::vector<std::string> take() {
        m_thread->join("the partitioning side");
        return m_got;
    }
    // No sender comes: the wait ends at its next look at the flag.
    void stop() { __atomic_store_n(&m_stop, 1, __ATOMIC_RELEASE); }
    int32_t port() const { return m_in.boundPort(); }
    const uint8_t* secret() const { return m_in.secret(); }
    int result() const { return m_rc; }

private:
    void gather() {
        FormattedDataBuffer buffers;
        m_got.assign(size_t(m_peers), "");
        if (buffers.alloc(uint32_t(m_peers), SQLUS_RAW_BUFFER_SIZE, m_pool.pool) != 0) return;
        uint32_t n = 0;
        while ((m_rc = buffers.read(&m_in, &n)) == 0) {
            const int32_t sender = buffers.lastTag()[SQLUS_TAG_SENDER];
            sqlusDataBuffer* b = buffers.slot(uint32_t(sender));
            m_got[size_t(sender)].append(reinterpret_cast<const char*>(b->data()), b->length());
            b->start = b->end;
        }
        (void)buffers.cleanup();
    }
    TestPool m_pool;
    int32_t m_peers;
    volatile int32_t m_stop = 0;
    sqluSocket m_in;
    std::vector<std::string> m_got;
    int m_rc = -1;
    std::unique_ptr<zqtest::BoundedThread> m_thread;
};

struct Options {
    std::vector<std::string> media;
    bool pipes = false;
    int32_t index = 0;
    int32_t count = 1;
    uint16_t intervalMB = 100;
    bool ignoreHeader = false;
    int32_t latchRef = 0;
    int32_t counterRef = 0;
    int32_t clientMedia = 0;
    char fileType = '1';
    int32_t recLen = 0;
};

class PrePartSA : public testing::Test {
protected:
    // The request as the coordinator fills it, and the set-up: its code.
    int prepare(sqlusPrePartSA& sa, sqle_agent_privatecb* agent, SQLO_MEM_POOL pool, const Receiver& to,
                const Options& o) {
        sa.agent = agent;
        sa.pool = pool;
        PrePartRequestDesc& r = sa.request;
        EXPECT_EQ(r.init(pool), 0);
        EXPECT_EQ(sa.reply.init(pool), 0);
        EXPECT_NE(sa.reply.tracker, nullptr) << "the performance tracker is made with the reply";
        EXPECT_EQ(r.createFileTMod(), 0);
        EXPECT_EQ(r.createPartNodeList(), 0);
        EXPECT_EQ(r.createDataSource(), 0);
        EXPECT_EQ(r.createPreParser2(), 0);
        EXPECT_EQ(r.createMPPLoadIn(), 0);
        EXPECT_EQ(r.createMPPLoadIn(), 0) << "a second create finds the child";
        r.fileTMod->options.ignoreHeader = o.ignoreHeader ? 1 : 0;
        EXPECT_EQ(r.partNodeList->append(0), 0);
        r.partNodeList->states[0] = 0x3;
        r.partNodeList->ports[0] = to.port();
        EXPECT_EQ(r.dataSource->initList(o.pipes ? 'P' : 'C', int32_t(o.media.size())), 0);
        for (size_t i = 0; i < o.media.size(); ++i)
            std::strncpy(reinterpret_cast<char*>(r.dataSource->entry(int32_t(i)) + SQLU_MEDIA_NAME_OFFSET),
                         o.media[i].c_str(), SQLU_MEDIA_TEXT - 1);
        const uint8_t chars[5] = {'\n', '\r', ' ', ',', '"'};
        r.preParser2->setFromLoad(false, true, false, chars);
        r.mppLoadIn->option71 = o.intervalMB;
        r.index = o.index;
        r.count = o.count;
        r.fileType = o.fileType;
        r.fileTMod->options.recLen = o.recLen;
        std::strncpy(r.tempPath, temp.c_str(), sizeof r.tempPath - 1);
        r.latchRef = o.latchRef;
        r.counterRef = o.counterRef;
        r.clientMedia = o.clientMedia;
        std::memcpy(r.secret, to.secret(), sizeof r.secret);
        return sa.setUp();
    }
    // One sub-agent over `o` into a receiver of its own: the run's code, the
    // bytes the receiver got.
    struct Outcome {
        int setUp = -1;
        int run = -1;
        std::string received;
        std::string prepFile;
        uint64_t trackedBytes = 0;
    };
    Outcome runOne(const Options& o) {
        Outcome out;
        Receiver to(1);
        harness.run(
            [&](sqle_agent_privatecb* agent) {
                TestPool pool;
                sqlusPrePartSA sa;
                out.setUp = prepare(sa, agent, pool.pool, to, o);
                out.prepFile = sa.msgFile.name;
                if (out.setUp == 0) out.run = sa.run();
                if (sa.reply.tracker) out.trackedBytes = sa.reply.tracker->bytesRead;
                EXPECT_EQ(sa.finish(), 0);
            },
            0);
        if (out.setUp != 0) to.stop();
        out.received = to.take()[0];
        return out;
    }
    std::string file(const std::string& name, const std::string& bytes) {
        const std::string path = scratch.file(name);
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    zqtest::KvtTestInstall install{1, {}, {}};
    zqtest::ScratchFolder scratch{"prepart"};
    zqtest::KvtEngineHarness harness{scratch.folder("db"), 1};
    std::string temp = scratch.folder("temp");
};

// Two files read in turn, their records sent whole; the end messages and
// the tracked bytes say what was read.
TEST_F(PrePartSA, FilesAreReadInTurnAndTheirRecordsArriveWhole) {
    const std::string a = rows("a", 4000), b = rows("b", 2500);
    const Outcome o = runOne({.media = {file("one.del", a), file("two.del", b)}});
    ASSERT_EQ(o.setUp, 0);
    EXPECT_EQ(o.run, 0);
    EXPECT_EQ(o.received.size(), a.size() + b.size());
    EXPECT_TRUE(o.received == a + b) << "the records in input order, none cut";
    EXPECT_EQ(o.trackedBytes, a.size() + b.size());
    ASSERT_GE(o.prepFile.size(), 5u);
    EXPECT_EQ(o.prepFile.substr(o.prepFile.size() - 5), ".prep");
    const std::vector<Message> m = messagesOf(o.prepFile);
    ASSERT_EQ(tokensOf(m, 27903).size(), 1u);
    EXPECT_EQ(tokensOf(m, 27903)[0][0], "PRE_PARTITION");
    EXPECT_EQ(tokensOf(m, 27903)[0][1], "0");
    EXPECT_EQ(tokensOf(m, 27950), (std::vector<std::vector<std::string>>{{"1"}}));
    EXPECT_EQ(tokensOf(m, 27935).size(), 1u);
    EXPECT_EQ(tokensOf(m, 27936).size(), 1u);
    EXPECT_TRUE(tokensOf(m, 27907).empty()) << "no RECLEN";
}

// The start messages by file type: 27950's digit, and 27907 with RECLEN + 1
// for fixed-length records of a type other than delimited.
TEST_F(PrePartSA, StartMessagesNameTheFileTypeAndTheRecordLength) {
    const struct {
        char type;
        int32_t recLen;
        const char* digit;
        const char* reclen;  // null: no 27907
    } cases[] = {{'1', 0, "1", nullptr}, {'4', 10, "0", "11"}, {'2', 10, "2", "11"}, {'1', 10, "1", nullptr}};
    for (const auto& c : cases) {
        std::string fixed;
        for (int r = 0; r < 300; ++r) fixed += "rec" + std::string(6 - std::to_string(r).size(), '0') + std::to_string(r) + "\n";
        const Outcome o = runOne({.media = {file("fixed.asc", fixed)}, .fileType = c.type, .recLen = c.recLen});
        ASSERT_EQ(o.run, 0) << c.type;
        EXPECT_TRUE(o.received == fixed) << c.type;
        const std::vector<Message> m = messagesOf(o.prepFile);
        EXPECT_EQ(tokensOf(m, 27950), (std::vector<std::vector<std::string>>{{c.digit}})) << c.type;
        const std::vector<std::vector<std::string>> reclen =
            c.reclen ? std::vector<std::vector<std::string>>{{c.reclen}} : std::vector<std::vector<std::string>>{};
        EXPECT_EQ(tokensOf(m, 27907), reclen) << c.type;
    }
}

// A progress interval of 1 MB over 3.5 MB: 6574 with 1, 2 and 3.
TEST_F(PrePartSA, ProgressIsWrittenEveryWholeIntervalOfMegabytes) {
    std::string big;
    while (big.size() < 3 * 1024 * 1024 + 512 * 1024) big += rows("p", 1000);
    big.resize(3 * 1024 * 1024 + 512 * 1024);
    big.back() = '\n';
    const Outcome o = runOne({.media = {file("big.del", big)}, .intervalMB = 1});
    ASSERT_EQ(o.run, 0);
    EXPECT_EQ(o.received.size(), big.size());
    EXPECT_EQ(tokensOf(messagesOf(o.prepFile), 6574),
              (std::vector<std::vector<std::string>>{{"1"}, {"2"}, {"3"}}));
}

// Input that begins with a partition file header: -27992, with the
// "unexpected header" entry unless IGNOREHEADER; IGNOREHEADER without a
// header writes its entry and the load goes on.
TEST_F(PrePartSA, AnInputThatBeginsWithAPartitionFileHeaderIsRefused) {
    const std::string header = headerText();
    const struct {
        bool header, ignore;
        int rc;
        bool unexpected, misused;
    } cases[] = {
        {true, false, SQLUS_RC_HEADER_FOUND, true, false},
        {true, true, SQLUS_RC_HEADER_FOUND, false, false},
        {false, true, 0, false, true},
        {false, false, 0, false, false},
    };
    for (const auto& c : cases) {
        datautiltest::DiagCapture diag;
        const std::string data = (c.header ? header : std::string()) + rows("h", 10);
        const Outcome o = runOne({.media = {file("h.del", data)}, .ignoreHeader = c.ignore});
        ASSERT_EQ(o.setUp, 0);
        EXPECT_EQ(o.run, c.rc) << c.header << c.ignore;
        const std::string log = diag.all();
        EXPECT_EQ(log.find("Found an unexpected file header") != std::string::npos, c.unexpected) << c.ignore;
        EXPECT_EQ(log.find("IGNOREHEADER modifier was used incorrectly.") != std::string::npos, c.misused);
        if (c.rc == 0) {
            EXPECT_TRUE(o.received == data);
        }
        EXPECT_EQ(tokensOf(messagesOf(o.prepFile), 27935).size(), 1u) << "the end messages follow a failure too";
    }
}

// Two sub-agents of a load over two named pipes with the pipe flag: each
// reads only the pipe of its index; they share one ".prep" file under the
// load's latch, the second appending to the first's. The next load's first
// sub-agent starts the file afresh.
TEST_F(PrePartSA, TwoSubAgentsOverTwoPipesEachReadTheirOwnAndShareTheMessageFile) {
    const std::string run = install.layout().runFolder();
    const std::vector<std::string> names = {run + "/prep0", run + "/prep1"};
    const std::vector<std::string> data = {rows("first", 3000), rows("second", 2000)};
    SQLO_LATCH latch{};
    int32_t opened = 0;
    const int32_t latchRef = sqlusRegisterRef(SQLUS_REF_LATCH, &latch);
    const int32_t counterRef = sqlusRegisterRef(SQLUS_REF_COUNTER, &opened);
    for (int load = 0; load < 2; ++load) {
        opened = 0;
        for (const std::string& n : names) ASSERT_EQ(mkfifo(n.c_str(), 0600), 0) << n;
        std::vector<std::unique_ptr<zqtest::BoundedThread>> writers;
        for (size_t k = 0; k < 2; ++k)
            writers.push_back(std::make_unique<zqtest::BoundedThread>([&, k] {
                const int fd = open(names[k].c_str(), O_WRONLY);  // waits for the reader
                ASSERT_GE(fd, 0);
                for (size_t at = 0; at < data[k].size();) {
                    const ssize_t n = write(fd, data[k].data() + at, data[k].size() - at);
                    ASSERT_GT(n, 0);
                    at += size_t(n);
                }
                close(fd);
            }));
        std::string prep;
        Receiver to(2);
        std::vector<int> runs(2, -1);
        for (int32_t k = 0; k < 2; ++k)
            harness.run(
                [&](sqle_agent_privatecb* agent) {
                    TestPool pool;
                    sqlusPrePartSA sa;
                    const Options o{.media = names, .pipes = true, .index = k, .count = 2, .latchRef = latchRef,
                                    .counterRef = counterRef};
                    ASSERT_EQ(prepare(sa, agent, pool.pool, to, o), 0);
                    prep = sa.msgFile.name;
                    runs[size_t(k)] = sa.run();
                    EXPECT_EQ(sa.finish(), 0);
                },
                0);
        const std::vector<std::string> got = to.take();
        for (auto& w : writers) w->join("a pipe writer");
        EXPECT_EQ(runs, (std::vector<int>{0, 0}));
        EXPECT_TRUE(got[0] == data[0]) << "sub-agent 0 read pipe 0 alone";
        EXPECT_TRUE(got[1] == data[1]) << "sub-agent 1 read pipe 1 alone";
        EXPECT_EQ(opened, 2);
        const std::vector<Message> m = messagesOf(prep);
        EXPECT_EQ(tokensOf(m, 27903).size(), 2u) << "both sub-agents' start messages, none of an earlier load";
        EXPECT_EQ(tokensOf(m, 27936).size(), 2u);
        for (const std::string& n : names) unlink(n.c_str());
    }
    sqlusReleaseRef(latchRef);
    sqlusReleaseRef(counterRef);
}

// A latch, counter or client-reader reference that is not a live one of
// this node is refused with -901 at set-up, before anything is read.
TEST_F(PrePartSA, ReferencesThatAreNotLiveOnesOfThisNodeAreRefused) {
    int32_t word = 0;
    const int32_t counter = sqlusRegisterRef(SQLUS_REF_COUNTER, &word);
    const int32_t stale = sqlusRegisterRef(SQLUS_REF_LATCH, &word);
    sqlusReleaseRef(stale);
    const struct {
        const char* what;
        int32_t latch, counter, client;
    } cases[] = {
        {"a stale latch", stale, counter, 0},
        {"a counter as the latch", counter, counter, 0},
        {"a made-up number", 0x12345, counter, 0},
        {"a client reader that is none", 0, 0, counter},
    };
    const std::string input = file("refs.del", rows("x", 5));
    for (const auto& c : cases) {
        const Outcome o = runOne({.media = {input}, .latchRef = c.latch, .counterRef = c.counter,
                                  .clientMedia = c.client});
        EXPECT_NE(o.setUp, 0) << c.what;
        EXPECT_TRUE(o.received.empty()) << c.what;
    }
    sqlusReleaseRef(counter);
}

// The client media list's slots that need no client: writing is refused
// with its diagnostic and answers 0, the media are not counted (-1), the
// close does nothing, and with no media a switch answers "no more".
TEST(PrePartSARemoteMedia, TheSlotsThatNeedNoClientAnswerAsTheListDoes) {
    datautiltest::DiagCapture diag;
    sqluCRemoteMediaListIO remote;
    uint32_t written = 7;
    EXPECT_EQ(remote.iSendBuffer("x", 1, &written), 0);
    EXPECT_EQ(written, 0u);
    EXPECT_NE(diag.all().find("invalid method called : iSendBuffer"), std::string::npos);
    EXPECT_EQ(remote.iCountMedia(0, 0), -1);
    EXPECT_EQ(remote.iCloseMedia(0), 0);
    EXPECT_EQ(remote.current(), -1);
    EXPECT_EQ(remote.iSwitchMedia(0, -1), SQLU_MEDIA_NO_MORE);
    EXPECT_EQ(remote.iTerm(), 0);
}

// A temporary path so long that the ".prep" name would have to be cut is
// refused at set-up: a cut name would be another file's.
TEST_F(PrePartSA, ATemporaryPathTooLongForItsMessageFileIsRefused) {
    std::string deep = temp;
    while (deep.size() < 235) deep += "/dddddddddd";
    std::filesystem::create_directories(deep);
    temp = deep;
    const Outcome o = runOne({.media = {file("long.del", rows("l", 3))}});
    EXPECT_EQ(o.setUp, SQLUS_RC_TEMP_PATH);
    EXPECT_TRUE(o.received.empty());
}

// Progress by whole megabytes of a 64-bit count: past 4 GiB it goes on
// (a 32-bit count would have wrapped to 1 MB and stayed silent).
TEST(PrePartSAProgress, WholeIntervalsOfMegabytesAlsoPast4GiB) {
    constexpr uint64_t MB = 1024 * 1024;
    const struct {
        uint64_t bytes;
        uint32_t interval, last;
        bool due;
        uint32_t after;
    } cases[] = {
        {MB - 1, 1 << 8, 0, false, 0},         {MB, 1 << 8, 0, true, 1},
        {3 * MB + MB / 2, 1 << 8, 2, true, 3}, {3 * MB, 2 << 8, 2, false, 2},
        {4096 * MB + MB, 1 << 8, 4096, true, 4097}, {4096 * MB + MB / 2, 1 << 8, 4096, false, 4096},
        {100, 0, 0, true, 0},  // an interval of 0: after every fill
    };
    for (const auto& c : cases) {
        uint32_t last = c.last;
        EXPECT_EQ(sqlusProgressDue(c.bytes, c.interval, &last), c.due) << c.bytes;
        EXPECT_EQ(last, c.after) << c.bytes;
    }
}

TEST(PrePartSAElapsed, HoursMinutesAndSecondsAsTwoCharacterTokens) {
    const struct {
        uint32_t elapsed;
        const char* h;
        const char* m;
        const char* s;
    } cases[] = {{3725, " 1", " 2", " 5"}, {0, " 0", " 0", " 0"}, {86399, "23", "59", "59"}, {360000, "100", " 0", " 0"}};
    for (const auto& c : cases) {
        char t[3][SQLUS_MESSAGE_TOKEN];
        sqlusElapsedTokens(c.elapsed, t);
        EXPECT_STREQ(t[0], c.h) << c.elapsed;
        EXPECT_STREQ(t[1], c.m) << c.elapsed;
        EXPECT_STREQ(t[2], c.s) << c.elapsed;
    }
}

// As the coordinator starts it: node 0 sends the request to node 1, whose
// router builds the sub-agent; the records reach the partitioning side and
// the final reply carries the bytes read.
class PrePartSARouter : public testing::Test {
protected:
    void SetUp() override {
        hooks.sqlusSubAgentRouter = reinterpret_cast<void*>(&sqlusSubAgentRouter);
        kvtDatautilRegister(&hooks);
        ASSERT_EQ(harness.servePartitions(), 0);
    }
    zqtest::KvtTestInstall install{3, {}, {}};
    zqtest::ScratchFolder scratch{"prepartrouter"};
    zqtest::KvtEngineHarness harness{scratch.folder("db"), 3};
    KVT_DATAUTIL_HOOKS hooks{};
};

TEST_F(PrePartSARouter, TheCoordinatorsRequestIsReadOnNode1AndRepliedWithItsByteCount) {
    const std::string data = rows("n", 5000);
    const std::string input = scratch.file("in.del");
    std::ofstream(input, std::ios::binary) << data;
    Receiver to(1);
    sqlca final{};
    int rc = -1;
    uint64_t tracked = 0;
    harness.run(
        [&](sqle_agent_privatecb* agent) {
            TestPool pool;
            PrePartRequestDesc r;
            PrePartReplyDesc reply;
            ASSERT_EQ(r.init(pool.pool), 0);
            ASSERT_EQ(reply.init(pool.pool), 0);
            ASSERT_EQ(r.createFileTMod() | r.createPartNodeList() | r.createDataSource() | r.createPreParser2() |
                          r.createMPPLoadIn(),
                      0);
            ASSERT_EQ(r.partNodeList->append(0), 0);
            r.partNodeList->states[0] = 0x3;
            r.partNodeList->ports[0] = to.port();
            ASSERT_EQ(r.dataSource->initList('C', 1), 0);
            std::strncpy(reinterpret_cast<char*>(r.dataSource->entry(0) + SQLU_MEDIA_NAME_OFFSET), input.c_str(),
                         SQLU_MEDIA_TEXT - 1);
            const uint8_t chars[5] = {'\n', '\r', ' ', ',', '"'};
            r.preParser2->setFromLoad(false, true, false, chars);
            r.mppLoadIn->option71 = 100;
            r.count = 1;
            r.fileType = '1';
            std::strncpy(r.tempPath, scratch.folder("temp").c_str(), sizeof r.tempPath - 1);
            std::memcpy(r.secret, to.secret(), sizeof r.secret);
            sqlusBDSChannel channel;
            rc = channel.init(pool.pool, agent, nullptr);
            if (rc == 0) rc = channel.create(SQLUS_REQUEST_SUBAGENT, 3, 1, 1, nullptr, nullptr);
            if (rc == 0) rc = r.transfer(&channel, SQLUS_MODE_SEND_DATA);
            if (rc == 0) rc = channel.sendRequest();
            std::vector<sqluCSection*> slots(SQLUS_MAX_NODES, nullptr);
            slots[0] = &reply;
            std::vector<uint8_t> table(SQLUS_MAX_NODES * SQLUS_STATUS_ENTRY_SIZE, 0);
            if (rc == 0)
                rc = channel.receive(slots.data(), SQLUS_RECEIVE_NO_WORD16, nullptr, &final, table.data(), nullptr);
            if (reply.tracker) tracked = reply.tracker->bytesRead;
            (void)channel.term();
            (void)r.term();
            (void)reply.term();
        },
        0);
    if (rc != 0 || final.sqlcode != 0) to.stop();
    const std::vector<std::string> got = to.take();
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(final.sqlcode, 0);
    EXPECT_TRUE(got[0] == data) << "the records as read, in order";
    EXPECT_EQ(tracked, data.size());
}

// The user's file transfer command as the load's input: the user exit
// sub-agent, started by the coordinator's channel on node 0, runs the
// transfer program copying the file into a pipe, which the pre-partitioning
// sub-agent reads; the partitioning side gets the records it gets from the
// file itself.
class UserExitSAPrePart : public PrePartSA {
protected:
    void SetUp() override {
        hooks.sqlusSubAgentRouter = reinterpret_cast<void*>(&sqlusSubAgentRouter);
        kvtDatautilRegister(&hooks);
        ASSERT_EQ(harness.servePartitions(), 0);
    }
    KVT_DATAUTIL_HOOKS hooks{};
};

TEST_F(UserExitSAPrePart, TheCommandsPipeGivesTheRecordsOfTheFile) {
    const std::string data = rows("u", 6000);
    const std::string input = file("in.del", data);
    const Outcome direct = runOne({.media = {input}});
    ASSERT_EQ(direct.run, 0);
    // Named pipes live in the instance's run folder.
    const std::string pipe = install.layout().runFolder() + "/transfer";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    Receiver to(1);
    int read = -1, sent = -1;
    uxtest::Reply exit;
    harness.run(
        [&](sqle_agent_privatecb* agent) {
            TestPool pool;
            sqlusUserExitReq request;
            sqlusBDSChannel channel;
            sent = uxtest::sendUserExit(channel, request, agent, pool.pool, UX_TRANSFER, "copy " + pipe + " 0 " + input);
            sqlusPrePartSA sa;
            if (prepare(sa, agent, pool.pool, to, {.media = {pipe}, .pipes = true}) == 0) read = sa.run();
            EXPECT_EQ(sa.finish(), 0);
            exit = uxtest::receiveUserExit(channel, request, pool.pool, sent);
        },
        0);
    const std::string got = to.take()[0];
    ASSERT_EQ(sent, 0);
    EXPECT_EQ(exit.rc, 0);
    EXPECT_EQ(read, 0);
    EXPECT_EQ(exit.ca.sqlcode, 0);
    EXPECT_TRUE(got == direct.received) << "the same records as from the file";
    EXPECT_TRUE(got == data);
    unlink(pipe.c_str());
}

}  // namespace
