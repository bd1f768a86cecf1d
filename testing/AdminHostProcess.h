// A kvtadmhost process of a test's or benchmark's own: it serves an
// instance under the test's instance root (by default a second one,
// "KVTB", made for it, beside the test's "KVTT") on a free loopback port,
// and logs its callers on through a PAM service of its own (PamTestService;
// user: this process's, password kPassword). The including program defines
// KVT_ADMHOST, PAM_WRAPPER_LIBRARY and PAM_WRAPPER_MODULE_DIR.
#pragma once

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>

#include "PamTestService.h"
#include "PamWrapperFolder.h"
#include "ScratchFolder.h"
#include "childprocess.h"
#include "instlayout.h"
#include "targetpaths.h"

namespace zqtest {

inline constexpr char kPassword[] = "host-pw-7";

class AdminHostProcess {
public:
    explicit AdminHostProcess(const std::string& root, const std::string& instance = "KVTB", bool create = true)
        : instance_(instance) {
        served_ = kvt::inst::InstanceLayout::make(root, instance);
        if (!served_ || (create && kvt::inst::createInstance(*served_) != 0))
            throw std::runtime_error("no instance " + instance);
        const passwd* me = getpwuid(geteuid());
        user_ = me ? me->pw_name : "";
        pam_.emplace(std::vector<PamTestAccount>{{.user = user_, .password = kPassword}});
        // A host that lost pam_wrapper's race for its folder is started again.
        const bool settled = startUntilPamWrapperHeld(scratch_.path().string(), [&] { start(); }, [&] {
            stop();
            std::remove(scratch_.file("port").c_str());
        });
        if (!settled) {
            stop();
            throw std::runtime_error("kvtadmhost lost pam_wrapper's race for its folder five times: " + log());
        }
    }
    ~AdminHostProcess() { stop(); }
    AdminHostProcess(const AdminHostProcess&) = delete;
    AdminHostProcess& operator=(const AdminHostProcess&) = delete;

    int port() const { return port_; }
    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
    const std::string& user() const { return user_; }
    const kvt::inst::InstanceLayout& served() const { return *served_; }
    std::string log() const {
        std::ifstream in(scratch_.file("host.log"));
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Whether the process is still there.
    bool running() {
        if (pid_ < 0) return false;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) pid_ = -1;
        return pid_ >= 0;
    }

private:
    void start() {
        win::ChildOptions options;
        options.environment = pam_->environment();
        options.output = win::ChildStream::file(scratch_.file("host.log"), O_WRONLY | O_CREAT | O_APPEND);
        options.error = options.output;
        int error = 0;
        pid_ = win::spawnChild({KVT_ADMHOST, "--instance", instance_, "--port", "0", "--port-file", scratch_.file("port")},
                               options, error);
        if (pid_ < 0) throw std::runtime_error("kvtadmhost did not start: " + std::string(std::strerror(error)));
        const bool listening = within([&] { return std::ifstream(scratch_.file("port")) >> port_ ? true : exited(); });
        if (!listening || port_ == 0) {
            stop();
            throw std::runtime_error("kvtadmhost is not listening: " + log());
        }
    }
    // Polls `done` for at most a minute (the host's start and end).
    template <class Done>
    static bool within(Done done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done()) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    bool exited() { return !running(); }
    void stop() {
        if (pid_ < 0) return;
        kill(pid_, SIGTERM);
        int status = 0;
        if (!within([&] { return waitpid(pid_, &status, WNOHANG) == pid_; })) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
        }
        pid_ = -1;
    }

    std::string instance_;
    zqtest::ScratchFolder scratch_{"admhost"};
    std::optional<kvt::inst::InstanceLayout> served_;
    std::optional<PamTestService> pam_;
    std::string user_;
    pid_t pid_ = -1;
    int port_ = 0;
};

}  // namespace zqtest
