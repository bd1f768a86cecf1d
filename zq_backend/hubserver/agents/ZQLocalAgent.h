// ZQLocalAgent: an agent that runs as a process of the server's own host.
// The program is the agent site's module, else the configuration row
// AGENTMODULE (component RTK); it is started from an argument vector (the
// program and the start arguments), never through a shell: under the agent
// site's account when the site has both a user id and a password (the
// password goes to the log-on only), else under the server's own.
//
// Its shutdown waits, at most the start/stop time-out, for the process to
// end after the shutdown request, and terminates it when it has not: no
// agent outlives its release. Every child is reaped.
#pragma once

#include <memory>
#include <mutex>

#include "ZQDBAgent.h"

class ZQabsProcess;

class ZQLocalAgent : public ZQDBAgent {
public:
    ZQLocalAgent(const ZQAddress& address, const ZQSTRING& siteUserId, const ZQSTRING& sitePassword);
    ~ZQLocalAgent() override;

    // Starts the program and waits for its start notice: 7101 (no module),
    // 7220 (not started; 7229 before it when the memory probe failed), a
    // failure of the wait (the process is then terminated), 7221 (the
    // notice carries a failure; the process is left to end by itself). A
    // process that ends without its notice fails the wait (7180) soon after
    // its end, not at the time-out.
    ZQRC Initialize(ZQMessageQ& queue, const ZQSTRING& moduleName) override;
    // The base shutdown, then the wait for the process to end.
    ZQRC Shutdown(ZQMessageQ& queue, int waitForReply) override;
    // Ends the process (7226 when it cannot be ended) and forgets it. A
    // process that has ended already, or none, counts as ended.
    ZQRC Terminate(ZQMessageQ& queue) override;
    // The process's end, told by the thread that reaps it: at once, not at
    // the next poll. StopWatching may come from any thread, also while the
    // server's end shuts the agent down: it touches the watch's own slot only.
    void WatchEnd(ZQMessageQ& queue) override;
    void StopWatching() override;

    // The process id of the agent; 0 when it has none (not started, or
    // terminated).
    int GetProcessId() const;

protected:
    // The process has ended (crashed, or exited before its notice).
    bool agentEnded() override;

private:
    ZQRC startProcess(const ZQSTRING& program);

    // The queue that hears of the process's end; shared with the reaper's
    // handler, which may outlive the process object.
    struct EndWatch {
        std::mutex mutex;
        ZQMessageQ* queue = nullptr;  // guarded by mutex; none: nobody listens
    };

    std::unique_ptr<ZQabsProcess> process;
    const std::shared_ptr<EndWatch> endWatch = std::make_shared<EndWatch>();
};
