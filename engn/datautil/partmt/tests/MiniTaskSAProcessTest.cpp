// The mini task sub-agent of the real libdatautil.so in a kvtinstd node of
// a test instance started by kvtstart: a peer process killed with -9 in the
// middle of a message header ends the run with -6555 in the final reply,
// and the node's next mini task ends with the coordinator's end message.
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "datautilnodetest.h"
#include "minitasktestsupport.h"
#include "partloadtestsupport.h"

namespace {

using minitasktest::words;

// A peer process: connects to the port, brings the secret, writes `bytes`,
// tells the parent on `ready`, and waits to be killed.
pid_t startPeer(int32_t port, const uint8_t* secret, const std::string& bytes, int ready) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(uint16_t(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (s < 0 || connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) _exit(2);
    if (write(s, secret, SQLU_SOCKET_SECRET_SIZE) != SQLU_SOCKET_SECRET_SIZE) _exit(3);
    if (write(s, bytes.data(), bytes.size()) != ssize_t(bytes.size())) _exit(4);
    (void)!write(ready, "r", 1);
    for (;;) pause();
}

class MiniTaskSAProcess : public partloadtest::DatautilNodeTest {
protected:
    MiniTaskSAProcess() : DatautilNodeTest(DATAUTIL_LIBRARY) {}

    // A mini task on node 0 whose one peer sends `bytes` and is killed
    // (`kill` true) or sends them and closes: the final reply's sqlca.
    sqlca runWithPeer(const std::string& bytes, bool kill) {
        minitasktest::MiniTaskCall call(&m_agent, m_pool.pool);
        sqlca finalCa{};
        EXPECT_EQ(call.start(0), 0);
        EXPECT_EQ(call.startCa.sqlcode, 0);
        if (call.startCa.sqlcode != 0) return call.startCa;
        int ready[2];
        EXPECT_EQ(pipe(ready), 0);
        const pid_t peer = startPeer(call.startReply.port, call.startReply.secret, bytes, ready[1]);
        pollfd p{ready[0], POLLIN, 0};
        EXPECT_EQ(poll(&p, 1, 30000), 1) << "the peer wrote its bytes";
        (void)::kill(peer, kill ? SIGKILL : SIGTERM);
        int status = 0;
        (void)waitpid(peer, &status, 0);
        close(ready[0]);
        close(ready[1]);
        EXPECT_EQ(call.finish(&finalCa), 0);
        return finalCa;
    }
};

TEST_F(MiniTaskSAProcess, APeerKilledMidHeaderFailsTheRunAndTheNodeServesTheNext) {
    EXPECT_EQ(runWithPeer(words({SQLUS_MINITASK_FREE_HANDLES}), true).sqlcode, -6555);
    EXPECT_EQ(runWithPeer(words({SQLUS_MINITASK_END, 0}), false).sqlcode, 0);
}

}  // namespace
