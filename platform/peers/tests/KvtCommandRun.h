// Support of the instance command and node tests: an installed test
// instance, programs run to their end with what they wrote, and a channel
// client that speaks the frames of the node's channel.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "KvtTestInstall.h"
#include "LoadNodeClient.h"
#include "PamWrapperFolder.h"
#include "ScratchFolder.h"
#include "boundedwait.h"
#include "childprocess.h"
#include "exitline.h"
#include "kvtchannel.h"
#include "kvtnumbers.h"
#include "sqlo.h"
#include "sqlz.h"
#include "targetpaths.h"

namespace kvtpeerstest {

// What a program run to its end left.
struct ProgramRun {
    int status = -1;   // its exit status; -1 when it did not exit
    int pid = 0;
    int code = 0;      // the code of its exit-code line, 0 when none
    std::string output, errors;
};

inline std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The build's programs and libraries that the test install links.
inline zqtest::KvtTestInstall makeInstall(int nodes) {
    return zqtest::KvtTestInstall(nodes, {KVT_INSTD, KVT_START, KVT_STOP, ZQ_SERVICE_TOOL}, {KVT_SYS_LIBRARY});
}

class InstanceTest : public testing::Test {
protected:
    // Runs the installed program with the arguments.
    ProgramRun run(const std::string& program, const std::vector<std::string>& arguments) {
        std::vector<std::string> args = arguments;
        args.insert(args.begin(), install().program(program));
        return runPath(args);
    }
    ProgramRun runPath(const std::vector<std::string>& args) {
        win::ChildOptions options;
        options.output = win::ChildStream::file(m_scratch.file("out"), O_WRONLY | O_CREAT | O_TRUNC);
        options.error = win::ChildStream::file(m_scratch.file("err"), O_WRONLY | O_CREAT | O_TRUNC);
        ProgramRun r;
        int error = 0;
        r.pid = win::spawnChild(args, options, error);
        int status = 0;
        if (r.pid > 0) {
            // bounded (well above a load's run on a busy machine): a program
            // that does not end fails the test and is killed
            const testing::AssertionResult ended = zqtest::waitUntil(
                [&] { return waitpid(r.pid, &status, WNOHANG) == r.pid; }, args.front() + "'s end",
                std::chrono::minutes(5));
            if (!ended) {
                ADD_FAILURE() << ended.message() << "; it is killed";
                kill(r.pid, SIGKILL);
                waitpid(r.pid, &status, 0);
            } else if (WIFEXITED(status)) {
                r.status = WEXITSTATUS(status);
            }
        }
        r.output = fileText(m_scratch.file("out"));
        r.errors = fileText(m_scratch.file("err"));
        kvt::lastExitCode(r.errors, r.code);
        return r;
    }
    // Runs the service manager's command line.
    ProgramRun service(const std::vector<std::string>& arguments) { return run("zqservice", arguments); }
    // The node's process id from the service manager; 0 when it does not run.
    int nodePid(const std::string& serviceName) {
        const ProgramRun r = service({"query", serviceName});
        std::istringstream words(r.output);
        std::string name;
        int state = 0, pid = 0;
        words >> name >> state >> pid;
        return pid;
    }
    // Kills the node's process with -9 and waits (30 s at most) until the
    // service manager no longer sees it run.
    ::testing::AssertionResult killNode(const std::string& serviceName) {
        const int pid = nodePid(serviceName);
        if (pid <= 0) return ::testing::AssertionFailure() << serviceName << " does not run";
        if (kill(pid, SIGKILL) != 0) return ::testing::AssertionFailure() << "cannot kill " << serviceName;
        return zqtest::waitUntil([&] { return nodePid(serviceName) == 0; }, "the end of " + serviceName,
                                 std::chrono::milliseconds(30000));
    }
    virtual zqtest::KvtTestInstall& install() = 0;

    // Runs `start` (a node's start) under pam_wrapper with a PAM service of
    // the test's own whose one user is `user` with `password`. Only the node
    // needs the wrapper: the variables are taken back after `start`. `others`
    // adds lines "user:password:kvttest" of more accounts. A node that lost
    // pam_wrapper's race for its folder is stopped and started again.
    void underPamWrapper(const std::string& user, const std::string& password, const std::function<void()>& start,
                         const std::string& others = "") {
        const std::string passdb = m_scratch.write("passdb", user + ":" + password + ":kvttest\n" + others);
        m_scratch.folder("pam");
        const std::string module = std::string(PAM_WRAPPER_MODULE_DIR) + "/pam_matrix.so passdb=" + passdb;
        m_scratch.write("pam/kvttest", "auth required " + module + "\naccount required " + module + "\n");
        const std::vector<std::pair<std::string, std::string>> wrapper = {
            {"LD_PRELOAD", PAM_WRAPPER_LIBRARY}, {"PAM_WRAPPER", "1"},
            {"PAM_WRAPPER_SERVICE_DIR", m_scratch.file("pam")}, {"ZQ_PAM_SERVICE", "kvttest"},
            // pam_wrapper reads uid_wrapper's switch for its deep binding, which the
            // sanitizers' interception excludes
            {"UID_WRAPPER_DISABLE_DEEPBIND", "1"}, {"ASAN_OPTIONS", "verify_asan_link_order=0"}};
        std::vector<std::pair<std::string, std::optional<std::string>>> before;
        for (const auto& [name, value] : wrapper) {
            const char* had = std::getenv(name.c_str());
            before.emplace_back(name, had ? std::optional<std::string>(had) : std::nullopt);
            setenv(name.c_str(), value.c_str(), 1);
        }
        const bool held = zqtest::startUntilPamWrapperHeld(install().serviceFolder(), start, [&] {
            EXPECT_EQ(run("kvtstop", {"NOMSG", "FORCE"}).status, 0);
        });
        for (const auto& [name, value] : before) {
            if (value) setenv(name.c_str(), value->c_str(), 1);
            else unsetenv(name.c_str());
        }
        EXPECT_TRUE(held) << "the node lost pam_wrapper's race for its folder five times";
    }

    zqtest::ScratchFolder m_scratch{"kvtrun"};
};

// The name of the process's own user.
inline std::string ownUser() {
    const passwd* me = getpwuid(geteuid());
    return me ? me->pw_name : "";
}

// A client of a node's channel.
class ChannelClient {
public:
    ChannelClient(const std::string& instance, int node) {
        EXPECT_EQ(kvtChannelConnect(instance.c_str(), node, &m_fd), 0);
    }
    ~ChannelClient() {
        if (m_fd >= 0) kvtChannelClose(m_fd);
    }
    ChannelClient(const ChannelClient&) = delete;
    ChannelClient& operator=(const ChannelClient&) = delete;
    int fd() const { return m_fd; }

    // ATTACH with the user and password (both empty: the own account).
    int32_t attach(const std::string& user, const std::string& password) {
        std::vector<unsigned char> body;
        putText(body, user);
        putText(body, password);
        return request(KVT_CHANNEL_ATTACH, body);
    }
    // Sends the frame and answers the SQL code of the sqlca that answers it.
    int32_t request(uint32_t kind, const std::vector<unsigned char>& body) {
        EXPECT_EQ(kvtChannelSend(m_fd, kind, body.data(), static_cast<uint32_t>(body.size())), 0);
        return receiveSqlca(kind);
    }
    // The next frame, which must be an sqlca of the kind; its SQL code.
    int32_t receiveSqlca(uint32_t expectedKind) {
        uint32_t kind = 0, length = 0;
        std::vector<unsigned char> buffer(KVT_CHANNEL_MAX_BODY);
        const int32_t rc = kvtChannelReceive(m_fd, &kind, buffer.data(), buffer.size(), &length, 30000);
        if (rc != 0) return rc;
        EXPECT_EQ(kind, expectedKind);
        EXPECT_EQ(length, uint32_t{KVT_SQLCA_SIZE});
        sqlca ca;
        kvtSqlcaFromBytes(buffer.data(), &ca);
        return ca.sqlcode;
    }
    // CONNECT to the database `alias` as the own account.
    int32_t connect(const std::string& alias) {
        std::vector<unsigned char> body;
        for (const std::string& t : {alias, std::string(), std::string()}) putText(body, t);
        return request(KVT_CHANNEL_CONNECT, body);
    }
    // A statement on the connection: PREPARE, then EXECUTE with automatic
    // commit; the SQL code of the first that fails, else of the execute.
    int32_t sql(const std::string& text) { return zqtest::channelSql(m_fd, text); }
    // STATE: the node's state and open attachments.
    std::pair<uint32_t, uint32_t> state() {
        EXPECT_EQ(kvtChannelSend(m_fd, KVT_CHANNEL_STATE, nullptr, 0), 0);
        uint32_t kind = 0, length = 0;
        unsigned char buffer[KVT_CHANNEL_MAX_BODY];
        EXPECT_EQ(kvtChannelReceive(m_fd, &kind, buffer, sizeof buffer, &length, 30000), 0);
        EXPECT_EQ(length, 8u);
        uint32_t words[2];
        std::memcpy(words, buffer, sizeof words);  // little-endian, as this machine
        return {words[0], words[1]};
    }
    // Whether the node closed the connection (within the wait).
    bool closedByNode() {
        uint32_t kind = 0, length = 0;
        unsigned char buffer[16];
        return kvtChannelReceive(m_fd, &kind, buffer, sizeof buffer, &length, 30000) == SQLO_CONNECTION_CLOSED;
    }

private:
    static void putText(std::vector<unsigned char>& body, const std::string& text) {
        body.push_back(static_cast<unsigned char>(text.size() & 0xFF));
        body.push_back(static_cast<unsigned char>(text.size() >> 8));
        body.insert(body.end(), text.begin(), text.end());
    }

    int m_fd = -1;
};

}  // namespace kvtpeerstest
