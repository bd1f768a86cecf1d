// What the user exit tests share: the request sent to the coordinator's
// node and its reply taken, FIFOs in a scratch folder read to their end, a
// generated delimited file, and the processes the tests start and look at
// themselves.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "sqlusBDSChannel.h"
#include "sqlusUserExitSA.h"
#include "programrun.h"
#include "targetpaths.h"

extern char** environ;

namespace uxtest {

// A request for the transfer command with `text` (and the status block
// `statusRef`) made in `pool` and sent through `channel` to node 0, the
// coordinator's own: 0 or the first code.
inline int sendUserExit(sqlusBDSChannel& channel, sqlusUserExitReq& request, sqle_agent_privatecb* agent,
                        SQLO_MEM_POOL pool, const std::string& command, const std::string& text,
                        int32_t statusRef = 0) {
    int rc = request.init(pool);
    if (rc == 0) rc = request.setCommand(command.c_str());
    if (rc == 0) rc = request.setText(text.c_str());
    request.statusRef = statusRef;
    if (rc == 0) rc = channel.init(pool, agent, nullptr);
    if (rc == 0) rc = channel.create(SQLUS_REQUEST_SUBAGENT, 11, 1, 0, nullptr, nullptr);
    if (rc == 0) rc = request.transfer(&channel, SQLUS_MODE_SEND_DATA);
    if (rc == 0) rc = channel.sendRequest();
    return rc;
}

// The final reply: the receive's code, the reply's sqlca and word; the
// channel and the request ended.
struct Reply {
    int rc = -1;
    sqlca ca{};
    int32_t word = -1;
};
inline Reply receiveUserExit(sqlusBDSChannel& channel, sqlusUserExitReq& request, SQLO_MEM_POOL pool, int sent) {
    Reply r;
    sqlusWordSection reply;
    (void)reply.init(pool);
    sqluCSection* replies[SQLUS_MAX_NODES] = {&reply};
    r.rc = sent != 0 ? sent : channel.receive(replies, SQLUS_RECEIVE_ALL, nullptr, &r.ca, nullptr, nullptr);
    r.word = reply.word;
    (void)reply.term();
    (void)channel.term();
    (void)request.term();
    return r;
}

inline std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::string makeFifo(const zqtest::ScratchFolder& scratch, const std::string& name) {
    const std::string path = scratch.file(name + ".fifo");
    EXPECT_EQ(mkfifo(path.c_str(), 0600), 0) << path;
    return path;
}

// Everything written into the FIFO until its last writer closed it.
inline std::string readPipe(const std::string& path) {
    std::string out;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return out;
    char buffer[65536];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) out.append(buffer, size_t(n));
    close(fd);
    return out;
}

// The test's read end of a FIFO that the sub-agent's child writes, opened
// before the request goes out. The sub-agent holds a read end only while
// its child runs, and a pipe's bytes go once its last reader closes: a
// reading thread that opened only after a quick child had ended would find
// nothing and wait for a writer that never comes again.
class PipeReader {
public:
    explicit PipeReader(const std::string& path) : m_fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {
        EXPECT_GE(m_fd, 0) << path;
    }
    ~PipeReader() {
        if (m_fd >= 0) close(m_fd);
    }
    PipeReader(const PipeReader&) = delete;
    PipeReader& operator=(const PipeReader&) = delete;

    // Everything written until a writer that wrote closed the pipe, or
    // until `answered` holds (the request's child has ended) and the pipe
    // is empty.
    std::string readAll(const std::atomic<bool>& answered) {
        std::string out;
        char buffer[65536];
        for (bool wrote = false; m_fd >= 0;) {
            const bool ended = answered.load();
            const ssize_t n = read(m_fd, buffer, sizeof buffer);
            if (n > 0) {
                out.append(buffer, size_t(n));
                wrote = true;
                continue;
            }
            if (n < 0 && errno != EAGAIN && errno != EINTR) break;
            if (n == 0 && (wrote || ended)) break;  // no writer left
            pollfd p{m_fd, POLLIN, 0};
            // With no writer at all the pipe polls as ended at once.
            if (poll(&p, 1, 10) > 0 && !(p.revents & POLLIN)) usleep(1000);
        }
        return out;
    }

private:
    int m_fd;
};

// A kvtgen DEL file of `rows` rows of a two-column table.
inline std::string generatedDelFile(const zqtest::ScratchFolder& scratch, int rows) {
    const std::string schema =
        scratch.write("t.sql", "CREATE TABLE T (ID INTEGER NOT NULL, NAME VARCHAR(40), AMOUNT DECIMAL(9,2))");
    const std::string stem = scratch.file("t");
    const zqtest::ProgramEnd gen = zqtest::ProgramRun(scratch, "kvtgen").run(
        {KVTGEN_PROGRAM, "--schema", schema, "--seed", "25", "--rows", std::to_string(rows), "--format", "del",
         "--out", stem},
        {});
    EXPECT_EQ(gen.status, 0) << gen.err;
    return stem + ".del";
}

inline pid_t spawn(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    return posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) == 0 ? pid : -1;
}

// The process id a transfer command in hold mode wrote, or 0.
inline pid_t pidIn(const std::string& path) {
    std::ifstream in(path);
    long pid = 0;
    return in >> pid ? pid_t(pid) : 0;
}

// Whether the process exists and has not ended (an unreaped end counts as ended).
inline bool stillRunning(pid_t pid) {
    if (pid <= 0 || kill(pid, 0) != 0) return false;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z' && line[close + 2] != 'X';
}

// Collects a child of the test, waiting at most 30 s.
inline bool reap(pid_t pid) {
    for (int i = 0; i < 3000; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return true;
        usleep(10000);
    }
    return false;
}

}  // namespace uxtest
