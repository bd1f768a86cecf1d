// pam_wrapper (1.1) copies the PAM services of each process it is preloaded
// in to a folder /tmp/pam.<c>: it walks c from '0', removes the folders of
// processes that are gone, and takes the first free one. Two wrapped
// processes that start at once race for that folder, and the loser goes on
// in the winner's folder, whose services vanish when the winner ends: its
// log-ons then fail. It says "pwrap_init: Failed" on its standard error.
// The tests' wrapped starts therefore take turns (a lock on a file of the
// machine's temporary folder), and a start whose processes logged that
// failure is stopped and made again.
#pragma once

#include <fcntl.h>
#include <glob.h>
#include <sys/file.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>

namespace zqtest {

// What a wrapped process that lost the race writes on its standard error.
inline constexpr char kPamWrapperFailure[] = "pwrap_init: Failed";

// Holds the machine-wide turn of the tests' wrapped starts while it lives.
// Without the lock file (another account's, unreadable) the start goes on
// without a turn: the failure check still catches a lost race.
class PamWrapperTurn {
public:
    PamWrapperTurn() {
        m_fd = open("/tmp/zqtest-pam-wrapper.lock", O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
        if (m_fd >= 0) flock(m_fd, LOCK_EX);
    }
    ~PamWrapperTurn() {
        if (m_fd >= 0) close(m_fd);  // the close gives the lock back
    }
    PamWrapperTurn(const PamWrapperTurn&) = delete;
    PamWrapperTurn& operator=(const PamWrapperTurn&) = delete;

private:
    int m_fd = -1;
};

// How many times the logs (*.log) of the folder say a wrapped process lost.
inline int pamWrapperFailures(const std::string& logFolder) {
    glob_t found{};
    int failures = 0;
    if (glob((logFolder + "/*.log").c_str(), 0, nullptr, &found) == 0) {
        for (std::size_t i = 0; i < found.gl_pathc; ++i) {
            std::ifstream in(found.gl_pathv[i], std::ios::binary);
            const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            for (std::size_t at = text.find(kPamWrapperFailure); at != std::string::npos;
                 at = text.find(kPamWrapperFailure, at + 1))
                ++failures;
        }
    }
    globfree(&found);
    return failures;
}

// Runs start in the machine's turn until no process it started logged a
// lost race in logFolder, with stop between rounds; false when five rounds
// did not get there.
inline bool startUntilPamWrapperHeld(const std::string& logFolder, const std::function<void()>& start,
                                     const std::function<void()>& stop) {
    for (int round = 0; round < 5; ++round) {
        if (round > 0) stop();
        const int before = pamWrapperFailures(logFolder);
        {
            const PamWrapperTurn turn;
            start();
        }
        if (pamWrapperFailures(logFolder) == before) return true;
    }
    return false;
}

}  // namespace zqtest
