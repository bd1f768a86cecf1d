// Loads of a client's files in file-access mode through a node's channel,
// as processes (`ctest -R FileAccessModeNode`): the request says client
// level 165, and inside that one request the node's load agent opens and
// reads each file on the client (CLIENT_FILE_OPEN, _READ, _CLOSE frames),
// which the test answers as the client (kvt::load::ClientFiles). The files
// are named relative to the client's own folder, which the node is not
// told of: only the client can give their bytes. The rows are compared
// with the same files loaded from the server's disk.
#include <unistd.h>

#include "ClientLoadNode.h"

namespace {

using clientnode::Answer;
using clientnode::tokensOf;

class FileAccessModeNode : public clientnode::ClientLoadNode {
protected:
    std::string clientFolder() { return scratch_.folder("client"); }
    // The base names of files of the client's folder.
    static std::vector<std::string> names(const std::vector<std::string>& paths) {
        std::vector<std::string> out;
        for (const std::string& p : paths) out.push_back(p.substr(p.rfind('/') + 1));
        return out;
    }
    Answer fileAccess(const std::vector<std::string>& paths, const std::function<bool(int, int)>& hook = {}) {
        return client_.fileAccess("W", 'I', names(paths), clientFolder(), hook);
    }
    std::vector<std::string> sorted(std::vector<std::string> rows) {
        std::sort(rows.begin(), rows.end());
        return rows;
    }
};

// Three kvtgen files and an empty one read by the node through the client:
// the rows of the same files loaded from the server's disk; the empty file
// queues nothing and the load goes on to the next.
TEST_F(FileAccessModeNode, ThreeFilesAndAnEmptyOneLoadTheRowsOfTheSameFilesFromTheServersDisk) {
    (void)clientFolder();
    const std::string empty = scratch_.write("client/e.del", "");
    const std::vector<std::string> files = {generate("a", 3000, 21), empty, generate("b", 1, 22),
                                            generate("c", 2000, 23)};
    start();
    const Answer server = serverLoad("V", 'I', files);
    ASSERT_TRUE(server.answered);
    EXPECT_GE(server.ca.sqlcode, 0) << tokensOf(server.ca);
    const Answer client = fileAccess(files);
    ASSERT_TRUE(client.answered);
    EXPECT_EQ(client.ca.sqlcode, server.ca.sqlcode) << tokensOf(client.ca);
    // Opens, reads and closes of four files: the bytes came from the client.
    EXPECT_GT(client.calls, 12);
    stop();
    const auto expected = sorted(rowsOf("V")), got = sorted(rowsOf("W"));
    EXPECT_GT(expected.size(), 4000u);
    EXPECT_TRUE(got == expected) << got.size() << " rows, the server's file gave " << expected.size();
}

// Files the client does not give: one that is not there, and a link (never
// followed) to a file the client has. Each fails the load (the missing
// medium, -2036, ends it with -1652) and loads nothing.
TEST_F(FileAccessModeNode, AFileTheClientCannotOpenFailsTheLoadAndLoadsNothing) {
    const std::string good = generate("a", 500, 24);
    const std::string link = clientFolder() + "/link.del";
    ASSERT_EQ(::symlink(good.c_str(), link.c_str()), 0);
    start();
    for (const std::string& bad : {clientFolder() + "/gone.del", link}) {
        const Answer failed = fileAccess({good, bad});
        ASSERT_TRUE(failed.answered) << bad;
        EXPECT_EQ(failed.ca.sqlcode, -1652) << bad << ": " << tokensOf(failed.ca);
        terminateTable("W");
    }
    stop();
    const auto rows = rowsOf("W");
    EXPECT_TRUE(rows.empty() || (rows.size() == 1 && rows[0].empty())) << rows.size();
}

// An INTERRUPT while the node reads the client's file ends the load with
// -3005 (the client answers the frame it was asked all the same); a client
// gone in the middle of the reads ends the load too. After TERMINATE the
// same files load whole each time.
TEST_F(FileAccessModeNode, AnInterruptOrAClientGoneMidwayEndsTheLoadAndTheFilesThenLoadWhole) {
    const std::vector<std::string> files = {generate("a", 6000, 25)};
    start();
    const Answer interrupted = fileAccess(files, [](int fd, int frames) {
        if (frames == 4) EXPECT_EQ(kvtChannelSend(fd, KVT_CHANNEL_INTERRUPT, nullptr, 0), 0);
        return true;
    });
    ASSERT_TRUE(interrupted.answered);
    EXPECT_EQ(interrupted.ca.sqlcode, -3005) << tokensOf(interrupted.ca);
    terminateTable("W");
    // The node sees a client killed midway as this one: its socket ends.
    const Answer gone = fileAccess(files, [](int, int frames) { return frames < 4; });
    EXPECT_FALSE(gone.answered);
    terminateTable("W");
    const Answer again = fileAccess(files);
    ASSERT_TRUE(again.answered);
    EXPECT_GE(again.ca.sqlcode, 0) << tokensOf(again.ca);
    stop();
    EXPECT_GT(rowsOf("W").size(), 5900u);
}

}  // namespace
