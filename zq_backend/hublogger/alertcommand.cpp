#include "alertcommand.h"

#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "childprocess.h"
#include "trace.h"

// Shared by the object and the thread that waits for the running command,
// which may outlive the object.
struct AlertCommand::State {
    std::mutex mutex;
    bool running = false;
    // Alerts that came while the command ran, and the command line to run for them.
    unsigned waiting = 0;
    std::vector<std::string> nextArgs;
};

namespace {

// Reaps the command, then runs it once more for the alerts that came
// meanwhile, until none came.
void watch(std::shared_ptr<AlertCommand::State> state, pid_t pid) {
    for (;;) {
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        std::lock_guard<std::mutex> lock(state->mutex);
        if (state->waiting == 0) {
            state->running = false;
            return;
        }
        traceWrite("----- Log Server: " + std::to_string(state->waiting) +
                   " alert(s) came while the alert command ran; it runs once more for them");
        state->waiting = 0;
        int error = 0;
        if ((pid = win::spawnChild(state->nextArgs, {}, error)) < 0) {
            traceWrite("----- Log Server: the alert command could not be started: " +
                       std::string(std::strerror(error)));
            state->running = false;
            return;
        }
    }
}

}  // namespace

AlertCommand::AlertCommand() : state_(std::make_shared<State>()) {}

AlertCommand::~AlertCommand() = default;

int AlertCommand::alert(const ZQSTRING& commandLine) {
    std::vector<std::string> args = win::splitCommandLine(std::string(commandLine.toAscii()));
    if (args.empty()) return 0;
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (state_->running) {
        ++state_->waiting;
        state_->nextArgs = std::move(args);
        return 0;
    }
    int error = 0;
    const pid_t pid = win::spawnChild(args, {}, error);
    if (pid < 0) return error;
    state_->running = true;
    std::thread(watch, state_, pid).detach();
    return 0;
}
