// The channel of an instance's node: frames both ways, the sqlca's bytes,
// bounds checked before reading, the socket file's mode, a socket left by a
// killed owner, run folders that are refused, and peers of another user.
#include <gtest/gtest.h>

#include <sys/fsuid.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "kvtchannel.h"
#include "kvtnumbers.h"
#include "sqlo.h"
#include "sqloenv.h"
#include "sqloinst.h"
#include "sqlz.h"

namespace {

constexpr const char* kInstance = "chan1";

// Gives each test an instance of its own under a scratch root. Connections opened through connect
// and accept are closed by TearDown; a listener is not, and the test ends it itself. Within the
// class the helpers' names hide the socket calls, so the system's connect has to be written
// ::connect.
class InstdShellChannel : public testing::Test {
protected:
    // The refresh comes after both setenv calls, so that it picks up the new values. Only the
    // instance's folder is made here; its run folder is left to the channel.
    void SetUp() override {
        setenv("KVT_INSTROOT", root_.path().c_str(), 1);
        setenv("KVTINSTANCE", kInstance, 1);
        sqlo_force_refresh_env();
        std::filesystem::create_directories(root_.path() / kInstance);
    }
    void TearDown() override {
        // A test that closes a connection early must take it out of open_, or its number is closed
        // twice, and by then it may belong to another file.
        for (int fd : open_) close(fd);
        unsetenv("KVT_INSTROOT");
        unsetenv("KVTINSTANCE");
        sqlo_force_refresh_env();
    }
    // The helpers return a value, so they cannot use ASSERT. After a failure they hand back what
    // they hold, -1 unless the call changed it, and the test goes on.
    int listen(int node = 0) {
        int listener = -1;
        EXPECT_EQ(kvtChannelListen(kInstance, node, &listener), 0);
        return listener;
    }
    int connect(int node = 0) {
        int connection = -1;
        EXPECT_EQ(kvtChannelConnect(kInstance, node, &connection), 0);
        open_.push_back(connection);
        return connection;
    }
    int accept(int listener) {
        int connection = -1;
        EXPECT_EQ(kvtChannelAccept(listener, 10000, &connection, nullptr), 0);
        open_.push_back(connection);
        return connection;
    }
    // Spells the name out instead of asking kvtChannelPath, so a changed name fails the tests:
    // node 0 gives run/node0000.sock.
    std::filesystem::path socketPath(int node = 0) const {
        char name[32];
        std::snprintf(name, sizeof name, "node%04d.sock", node);
        return root_.path() / kInstance / "run" / name;
    }
    // Sends raw bytes as one packet, past the channel's own checks.
    static void sendRaw(int socket, const std::vector<unsigned char>& bytes) {
        // MSG_NOSIGNAL turns a closed peer into a failed send, where SIGPIPE would end the whole
        // test program. A failed ASSERT leaves this helper, not the test that called it.
        ASSERT_EQ(send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    }

    const zqtest::ScratchFolder root_{"kvtchan"};
    std::vector<int> open_;
};

TEST_F(InstdShellChannel, FramesCrossBothWaysWithTheirKindAndBody) {
    const int listener = listen();
    struct stat st {};
    ASSERT_EQ(lstat(socketPath().c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    // The mode is compared exactly: the owner may read and write, and group and others get
    // nothing.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const int client = connect();
    const int server = accept(listener);

    std::vector<unsigned char> body(KVT_CHANNEL_MAX_BODY, 0x5A);
    std::vector<unsigned char> buffer(KVT_CHANNEL_MAX_BODY);
    // Covers an empty body and the largest one. `got` starts at 99, so a receive that leaves it
    // unset for length 0 is noticed.
    for (uint32_t length : {0u, 1u, 4096u, uint32_t{KVT_CHANNEL_MAX_BODY}}) {
        ASSERT_EQ(kvtChannelSend(client, KVT_CHANNEL_STATE, body.data(), length), 0) << length;
        uint32_t kind = 0, got = 99;
        ASSERT_EQ(kvtChannelReceive(server, &kind, buffer.data(), buffer.size(), &got, 10000), 0) << length;
        EXPECT_EQ(kind, uint32_t{KVT_CHANNEL_STATE});
        EXPECT_EQ(got, length);
    }
    // The body holds exactly the maximum, so the refusal has to come before the extra byte is
    // read.
    EXPECT_EQ(kvtChannelSend(client, 1, body.data(), KVT_CHANNEL_MAX_BODY + 1), SQLO_CALL_FAILED);
    // The answer's way, and the closed peer.
    ASSERT_EQ(kvtChannelSend(server, KVT_CHANNEL_FORCED, "ab", 2), 0);
    uint32_t kind = 0, got = 0;
    ASSERT_EQ(kvtChannelReceive(client, &kind, buffer.data(), buffer.size(), &got, 10000), 0);
    EXPECT_EQ(kind, uint32_t{KVT_CHANNEL_FORCED});
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + got), "ab");
    // A wait of 0 only looks. With the peer still open and nothing queued the answer is a
    // time-out, which must stay distinct from the closed connection tested next.
    EXPECT_EQ(kvtChannelReceive(client, &kind, buffer.data(), buffer.size(), &got, 0), SQLO_TIMED_OUT);
    close(server);
    // The server's end was opened after the client's, so it is the last entry of open_. Removing
    // it keeps TearDown from closing it again.
    open_.pop_back();
    EXPECT_EQ(kvtChannelReceive(client, &kind, buffer.data(), buffer.size(), &got, 10000), SQLO_CONNECTION_CLOSED);
    EXPECT_EQ(kvtChannelUnlisten(kInstance, 0, listener), 0);
    EXPECT_FALSE(std::filesystem::exists(socketPath()));
}

// A peer that sent its last frames and closed with a frame of ours unread
// leaves a reset: the frames it sent are read all the same, then the end.
TEST(InstdShellChannelReset, FramesBeforeAPeersCloseAreReadThoughItLeftOursUnread) {
    // The receive is tried with and without a wait, as both must give the queued frames before
    // they report the end.
    for (const bool waiting : {false, true}) {
        SCOPED_TRACE(waiting ? "a receive that waits" : "a receive that does not wait");
        int pair[2];
        // A plain socket pair will do, since send and receive need no listener. SOCK_SEQPACKET
        // keeps each send a packet of its own.
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair), 0);
        const int ours = pair[0], theirs = pair[1];
        ASSERT_EQ(kvtChannelSend(ours, 3, "unread", 6), 0);
        ASSERT_EQ(kvtChannelSend(theirs, 4, "reply", 5), 0);
        // A null body is fine with length 0. This empty frame of kind 9 must still be delivered,
        // after the reply.
        ASSERT_EQ(kvtChannelSend(theirs, 9, nullptr, 0), 0);
        close(theirs);
        char body[16];
        uint32_t kind = 0, got = 0;
        const int32_t wait = waiting ? 10000 : 0;
        ASSERT_EQ(kvtChannelReceive(ours, &kind, body, sizeof body, &got, wait), 0);
        EXPECT_EQ(kind, 4u);
        EXPECT_EQ(std::string(body, got), "reply");
        ASSERT_EQ(kvtChannelReceive(ours, &kind, body, sizeof body, &got, wait), 0);
        EXPECT_EQ(kind, 9u);
        // The reset shows as an ordinary closed connection, and only once both frames have been
        // read.
        EXPECT_EQ(kvtChannelReceive(ours, &kind, body, sizeof body, &got, wait), SQLO_CONNECTION_CLOSED);
        close(ours);
    }
}

TEST_F(InstdShellChannel, LengthsAreBoundedBeforeAnythingIsRead) {
    const int listener = listen();
    const int client = connect();
    const int server = accept(listener);
    std::vector<unsigned char> buffer(KVT_CHANNEL_MAX_BODY);
    uint32_t kind = 0, got = 0;
    struct Case {
        const char* what;
        std::vector<unsigned char> packet;
    };
    // A packet begins with eight bytes: the body's length, then the kind, both little-endian. {0,
    // 0, 0x10, 0} announces 0x100000 bytes, which is 1 MiB, and {1, 0, 1, 0} announces 65,537. The
    // kind is 5 wherever the header is whole, so only the length can be the reason for a refusal.
    const Case cases[] = {
        {"1 MiB announced", {0, 0, 0x10, 0, 5, 0, 0, 0}},
        {"one byte above the bound", {1, 0, 1, 0, 5, 0, 0, 0}},
        {"a body shorter than announced", {10, 0, 0, 0, 5, 0, 0, 0, 1, 2}},
        {"a body longer than announced", {1, 0, 0, 0, 5, 0, 0, 0, 1, 2}},
        {"a header cut short", {1, 0, 0}},
    };
    // All packets go over one connection, so a refusal must leave it usable for the next case.
    for (const Case& c : cases) {
        sendRaw(client, c.packet);
        EXPECT_EQ(kvtChannelReceive(server, &kind, buffer.data(), buffer.size(), &got, 10000), SQLO_RECEIVE_FAILED)
            << c.what;
    }
    // A buffer smaller than the frame refuses it as well.
    ASSERT_EQ(kvtChannelSend(client, 5, buffer.data(), 100), 0);
    // The 100-byte frame is within the channel's bound; the caller's room of 99 is what refuses
    // it.
    EXPECT_EQ(kvtChannelReceive(server, &kind, buffer.data(), 99, &got, 10000), SQLO_RECEIVE_FAILED);
    // Each refused packet was consumed: the next frame arrives whole.
    ASSERT_EQ(kvtChannelSend(client, 2, nullptr, 0), 0);
    ASSERT_EQ(kvtChannelReceive(server, &kind, buffer.data(), buffer.size(), &got, 10000), 0);
    EXPECT_EQ(kind, 2u);
    kvtChannelUnlisten(kInstance, 0, listener);
}

TEST_F(InstdShellChannel, SocketOfAKilledOwnerIsReplacedOnlyWhenNobodyAnswers) {
    int listener = listen();
    int second = -1;
    // The first listener is still open, so its socket must not be taken over.
    EXPECT_EQ(kvtChannelListen(kInstance, 0, &second), SQLO_ADDRESS_IN_USE);
    // The owner ends without removing its socket, as a killed one does.
    close(listener);
    ASSERT_TRUE(std::filesystem::exists(socketPath()));
    int connection = -1;
    // The socket file is there with nobody listening behind it. The listen that follows succeeds
    // in this same state and replaces the file.
    EXPECT_EQ(kvtChannelConnect(kInstance, 0, &connection), SQLO_CONNECTION_REFUSED);
    listener = listen();
    connect();
    accept(listener);
    kvtChannelUnlisten(kInstance, 0, listener);
    // After the unlisten a connect gets the same answer as with the abandoned socket, so callers
    // need one code for "no owner".
    EXPECT_EQ(kvtChannelConnect(kInstance, 0, &connection), SQLO_CONNECTION_REFUSED);
    // Something that is no socket is never removed.
    { std::ofstream(socketPath(1)) << "data"; }
    // Node 1 has a regular file in its socket's place. The listen is refused, and the file must
    // still be there afterwards.
    EXPECT_EQ(kvtChannelListen(kInstance, 1, &second), SQLO_ACCESS_DENIED);
    EXPECT_TRUE(std::filesystem::exists(socketPath(1)));
}

TEST_F(InstdShellChannel, RunFolderThatIsALinkOrOpenToOthersIsRefused) {
    const std::filesystem::path run = root_.path() / kInstance / "run";
    const std::filesystem::path elsewhere = root_.path() / "elsewhere";
    std::filesystem::create_directories(elsewhere);
    // The target has a mode that a run folder may have, so the link alone explains the refusal.
    chmod(elsewhere.c_str(), 0700);
    std::filesystem::create_directory_symlink(elsewhere, run);
    int listener = -1;
    char path[SQLO_PATH_SIZE];
    EXPECT_EQ(kvtChannelListen(kInstance, 0, &listener), SQLO_ACCESS_DENIED);
    EXPECT_EQ(kvtChannelPath(kInstance, 0, path), SQLO_ACCESS_DENIED);
    // Removes the link and not the folder it leads to, which makes room for a real folder of the
    // same name.
    std::filesystem::remove(run);
    std::filesystem::create_directory(run);
    // Set explicitly, because the mode of a new folder depends on the umask. 0755 lets others in,
    // and that is enough for a refusal.
    chmod(run.c_str(), 0755);
    EXPECT_EQ(kvtChannelListen(kInstance, 0, &listener), SQLO_ACCESS_DENIED);
    EXPECT_EQ(kvtChannelPath("bad/name", 0, path), SQLO_INSTANCE_NOT_VALID);
    EXPECT_EQ(kvtChannelPath(kInstance, 1000, path), SQLO_CALL_FAILED);
}

// A child that takes another user id before it connects (its file-system
// id stays root's, so it can reach the run folder) is closed unanswered.
TEST_F(InstdShellChannel, PeerOfAnotherUserIsClosedUnanswered) {
    if (geteuid() != 0) GTEST_SKIP() << "changing to another user id needs root; the tests do not run as root";
    const int listener = listen();
    char path[SQLO_PATH_SIZE];
    // The path is fetched before the fork, while the process still runs wholly as root; the child
    // only copies it.
    ASSERT_EQ(kvtChannelPath(kInstance, 0, path), 0);
    const pid_t child = fork();
    if (child == 0) {
        // Only the effective id changes, and that is the one a peer is known by. The change takes
        // the file-system id along, so setfsuid must come after it to give root's back. The exit
        // codes 10, 11 and 12 tell which step failed.
        if (setresuid(0, 65534, 0) != 0) _exit(10);
        setfsuid(0);
        const int s = socket(AF_UNIX, SOCK_SEQPACKET, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, path);
        if (::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) _exit(11);
        // A well-formed frame of kind 5 with no body, so its content gives no reason for a
        // refusal.
        const unsigned char frame[8] = {0, 0, 0, 0, 5, 0, 0, 0};
        send(s, frame, sizeof frame, MSG_NOSIGNAL);
        unsigned char answer[16];
        // Closed unanswered: the read sees the end (or the reset of the
        // unread frame), never an answer.
        _exit(recv(s, answer, sizeof answer, 0) <= 0 ? 0 : 12);
    }
    int connection = -1;
    // The connection reaches the listener, so it is the accept that turns the peer away. The
    // child's recv returns once its connection is closed, and the waitpid below relies on that.
    EXPECT_EQ(kvtChannelAccept(listener, 10000, &connection, nullptr), SQLO_ACCESS_DENIED);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    kvtChannelUnlisten(kInstance, 0, listener);
}

TEST(InstdShellSqlcaBytes, FieldsAreWrittenLittleEndianAndReadBack) {
    sqlca ca;
    sqloinca(&ca);
    const char* tokens[] = {"node3", "x"};
    // Without lengths the tokens run to their NUL. They are joined by 0xFF, which makes 5 + 1 + 1
    // = 7 bytes of text.
    sqlegsca(-1042, 2, nullptr, tokens, &ca);
    ca.sqlerrd[5] = 0x01020304;
    std::memcpy(ca.sqlstate, "58031", 5);
    unsigned char bytes[KVT_SQLCA_SIZE];
    kvtSqlcaToBytes(&ca, bytes);
    EXPECT_EQ(std::memcmp(bytes, "SQLCA   ", 8), 0);
    EXPECT_EQ(bytes[8], 136);
    const int32_t code = -1042;
    const auto word = static_cast<uint32_t>(code);
    // -1042 is 0xFFFFFBEE, so the bytes from offset 12 are EE FB FF FF. Shifting an unsigned word
    // keeps the check independent of the host's byte order.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(bytes[12 + i], static_cast<unsigned char>(word >> (8 * i)));
    EXPECT_EQ(bytes[16], 7);  // "node3", 0xFF, "x"
    EXPECT_EQ(std::memcmp(bytes + 18, "node3\xFFx", 7), 0);
    // sqlerrd starts at 96 and its sixth number lies 20 bytes on; the low byte of 0x01020304 comes
    // first. The five characters of sqlstate at 131 end the 136 bytes.
    EXPECT_EQ(bytes[96 + 20], 0x04);
    EXPECT_EQ(std::memcmp(bytes + 131, "58031", 5), 0);
    sqlca back;
    kvtSqlcaFromBytes(bytes, &back);
    // `back` was never initialised, so the comparison holds only if kvtSqlcaFromBytes fills the
    // whole structure.
    EXPECT_EQ(std::memcmp(&back, &ca, sizeof ca), 0);
}

}  // namespace
