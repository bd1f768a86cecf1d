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
#include "ClientLoadNode.h"

namespace {

using clientnode::Answer;
using clientnode::tokensOf;

class PushModeNode : public clientnode::ClientLoadNode {};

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
    // The node ends the load with the connection; a TERMINATE settles the table.
    terminateTable("W");
    const Answer again = stream("W", files, 20000);
    ASSERT_TRUE(again.answered);
    EXPECT_GE(again.ca.sqlcode, 0) << tokensOf(again.ca);
    stop();
    EXPECT_GT(rowsOf("W").size(), 2900u);
}

// A client's file that is not there goes as file flags 2: the reader
// reports the missing medium (-2036), the load fails (-1652) and loads
// nothing; TERMINATE settles the table.
TEST_F(PushModeNode, AMissingClientFileFailsTheLoadAndLoadsNothing) {
    const std::vector<std::string> files = {generate("a", 500, 6), scratch_.folder("client") + "/gone.del"};
    start();
    const Answer failed = stream("W", files, 20000);
    ASSERT_TRUE(failed.answered);
    EXPECT_EQ(failed.ca.sqlcode, -1652) << tokensOf(failed.ca);
    const Answer terminate = serverLoad("W", 'T', {});
    ASSERT_TRUE(terminate.answered);
    EXPECT_TRUE(terminate.ca.sqlcode >= 0 || terminate.ca.sqlcode == -27902) << terminate.ca.sqlcode;
    stop();
    const auto rows = rowsOf("W");
    EXPECT_TRUE(rows.empty() || (rows.size() == 1 && rows[0].empty())) << rows.size();
}

// The feeder's stream of a file it cannot open (its path goes through a
// file: file flags 0) and of one that is not there (flags 2): the reader
// takes each as the file's reason (0x860F0005, 0x860F000A), which the
// node's diagnostics name; the failed medium ends the load (-1652), which
// loads nothing.
TEST_F(PushModeNode, TheFeedersFileFlagsForAFileItCannotOpenOrThatIsMissingFailTheLoadWithTheirReason) {
    const std::string good = generate("a", 500, 8);
    struct Case {
        std::string file;
        int32_t reason;
    };
    const Case cases[] = {{good + "/x.del", int32_t(SQLO_REMOTE_FAILED)},
                          {scratch_.folder("client") + "/gone.del", int32_t(SQLO_NOT_FOUND)}};
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const Answer failed = feed("W", {good, c.file}, 20000);
        ASSERT_TRUE(failed.answered);
        EXPECT_EQ(failed.ca.sqlcode, -1652) << tokensOf(failed.ca);
        const std::string log = rig_.diagnostics();
        EXPECT_NE(log.find("client file not given " + std::to_string(c.reason)), std::string::npos) << log;
        terminateTable("W");
    }
    stop();
    const auto rows = rowsOf("W");
    EXPECT_TRUE(rows.empty() || (rows.size() == 1 && rows[0].empty())) << rows.size();
}

// The node killed with SIGKILL while a client streams its file: started
// again, TERMINATE settles the table (no rows of the stream), and the same
// stream then loads the whole file.
TEST_F(PushModeNode, ANodeKilledMidStreamThenTerminateAndTheStreamAgainLoadsTheFile) {
    const std::vector<std::string> files = {generate("a", 3000, 7)};
    start();
    const int pid = nodePid();
    ASSERT_GT(pid, 0);
    const Answer killed = stream("W", files, 20000, {}, [pid](int, int calls) {
        if (calls == 4) ::kill(pid, SIGKILL);
        return true;
    });
    EXPECT_FALSE(killed.answered && killed.ca.sqlcode >= 0 && killed.ca.sqlcode != 3534) << killed.ca.sqlcode;
    stop();
    start();
    const Answer terminate = serverLoad("W", 'T', {});
    ASSERT_TRUE(terminate.answered);
    EXPECT_TRUE(terminate.ca.sqlcode >= 0 || terminate.ca.sqlcode == -27902) << terminate.ca.sqlcode;
    const Answer again = stream("W", files, 20000);
    ASSERT_TRUE(again.answered);
    EXPECT_GE(again.ca.sqlcode, 0) << tokensOf(again.ca);
    stop();
    EXPECT_GT(rowsOf("W").size(), 2900u);
}

}  // namespace
