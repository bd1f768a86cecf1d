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
#include "loopbackports.h"
#include "minitasktestsupport.h"
#include "partloadtestsupport.h"
#include "sqluNodeArray.h"
#include "sqlusBDSChannel.h"
#include "sqlusMiniTaskSA.h"
#include "sqlusReplyCallbacks.h"

namespace {

using minitasktest::words;

constexpr uint32_t kStartReceive = SQLUS_RECEIVE_ALL | SQLUS_RECEIVE_NO_WORD16;
constexpr uint32_t kFinalReceive = SQLUS_RECEIVE_NO_WORD16;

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
        sqlusMiniTaskReq request;
        EXPECT_EQ(request.init(m_pool.pool), 0);
        const unsigned low = zqtest::freePortRange(4);
        request.lowPort = uint16_t(low);
        request.highPort = uint16_t(low + 3);
        request.connections = 1;
        sqlusBDSChannel channel;
        int rc = channel.init(m_pool.pool, &m_agent, nullptr);
        if (rc == 0) rc = channel.create(SQLUS_REQUEST_SUBAGENT, SQLUS_SUB_MINI_TASK_KIND, 1, 0, nullptr, nullptr);
        if (rc == 0) rc = request.transfer(&channel, SQLUS_MODE_SEND_DATA);
        if (rc == 0) rc = channel.sendRequest();
        sqluNodeArray list;
        (void)list.init(m_pool.pool);
        (void)list.append(0);
        sqlusMiniTaskStartRep start;
        (void)start.init(m_pool.pool);
        sqluCSection* slots[SQLUS_MAX_NODES] = {&start};
        sqlusPortReplyCallback callback(&list);
        sqlca startCa{}, finalCa{};
        if (rc == 0) rc = channel.receive(slots, kStartReceive, &callback, &startCa, nullptr, nullptr);
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(startCa.sqlcode, 0);
        if (rc == 0 && startCa.sqlcode == 0) {
            int ready[2];
            EXPECT_EQ(pipe(ready), 0);
            const pid_t peer = startPeer(start.port, start.secret, bytes, ready[1]);
            pollfd p{ready[0], POLLIN, 0};
            EXPECT_EQ(poll(&p, 1, 30000), 1) << "the peer wrote its bytes";
            if (kill) (void)::kill(peer, SIGKILL);
            else (void)::kill(peer, SIGTERM);
            int status = 0;
            (void)waitpid(peer, &status, 0);
            close(ready[0]);
            close(ready[1]);
            sqlusMiniTaskRep finalReply;
            (void)finalReply.init(m_pool.pool);
            slots[0] = &finalReply;
            EXPECT_EQ(channel.receive(slots, kFinalReceive, nullptr, &finalCa, nullptr, nullptr), 0);
            (void)finalReply.term();
        }
        (void)start.term();
        (void)list.term();
        (void)channel.term();
        (void)request.term();
        return finalCa;
    }
};

TEST_F(MiniTaskSAProcess, APeerKilledMidHeaderFailsTheRunAndTheNodeServesTheNext) {
    EXPECT_EQ(runWithPeer(words({SQLUS_MINITASK_FREE_HANDLES}), true).sqlcode, -6555);
    EXPECT_EQ(runWithPeer(words({SQLUS_MINITASK_END, 0}), false).sqlcode, 0);
}

}  // namespace
