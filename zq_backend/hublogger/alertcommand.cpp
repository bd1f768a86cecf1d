#include "alertcommand.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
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

// The longest piece of a command's output written as one line: a longer
// line goes to the log in pieces of this size.
constexpr std::size_t kOutputLine = 4096;

// Copies what the command writes, line by line, to the log stream until
// every writer has closed the pipe (the command and whatever it started).
void relayOutput(int fd) {
    std::string pending;
    char block[kOutputLine];
    for (;;) {
        const ssize_t got = read(fd, block, sizeof block);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        pending.append(block, static_cast<std::size_t>(got));
        std::size_t end = 0;
        while ((end = pending.find('\n')) != std::string::npos || pending.size() >= kOutputLine) {
            const std::size_t cut = end == std::string::npos ? kOutputLine : end;
            traceWrite(std::string_view(pending).substr(0, cut));
            pending.erase(0, end == std::string::npos ? cut : cut + 1);
        }
    }
    if (!pending.empty()) traceWrite(pending);
    close(fd);
}

// Starts the command with its standard output and error on a pipe whose
// reading end a thread of its own relays to the log stream.
pid_t startCommand(const std::vector<std::string>& args, int& error) {
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
        error = errno;
        return -1;
    }
    win::ChildOptions options;
    options.output = options.error = win::ChildStream::descriptor(pipeEnds[1]);
    const pid_t pid = win::spawnChild(args, options, error);
    close(pipeEnds[1]);
    if (pid < 0) {
        close(pipeEnds[0]);
        return pid;
    }
    std::thread(relayOutput, pipeEnds[0]).detach();
    return pid;
}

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
        if ((pid = startCommand(state->nextArgs, error)) < 0) {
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
    const pid_t pid = startCommand(args, error);
    if (pid < 0) return error;
    state_->running = true;
    std::thread(watch, state_, pid).detach();
    return 0;
}
