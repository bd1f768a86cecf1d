// TestAgent: the agent of the tests, a program of ours that speaks the
// agent protocol. It opens a queue of its own, sends the server its start
// notice, then serves: one worker runs the requests in order of arrival
// while the receiving side answers queryStatus at once and takes cancels.
// Every request is answered by a copy of it (passwords cleared) with
// IsRequest 0, the result and the code's reply fields, sent to the port the
// request names on the host it came from. A shutdown request ends it; so
// does a server that is gone (a reply that cannot be delivered, or the
// server's port refusing while nothing arrives), after a rollback, so that
// nothing stays open.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "ZQAgentMessage.h"
#include "ZQMessageQ.h"
#include "ZQRC.h"
#include "agentdatabases.h"
#include "agentjournal.h"
#include "agentoptions.h"
#include "agentprogress.h"
#include "agentscript.h"

class TestAgent {
public:
    // watchMs: how long the queue may stay silent before the agent checks
    // that the server's port still takes connections.
    TestAgent(AgentOptions options, const AgentScript& script, AgentJournal& journal, unsigned watchMs);
    ~TestAgent();
    TestAgent(const TestAgent&) = delete;
    TestAgent& operator=(const TestAgent&) = delete;

    // Serves until a shutdown (success) or until the server is gone or the
    // start failed (that failure).
    ZQRC run();

private:
    struct Pending {
        ZQAgentMessage request;
        std::string sender;
        bool cancelled = false;
    };

    ZQRC sendStartNotice();
    ZQRC serve();
    // One message off the queue; false when the agent is to stop.
    bool take(ZQRC& result);
    void dispatch(ZQAgentMessage& request);
    void cancel();
    void answerStatus(const ZQAgentMessage& request);
    ZQRC shutdown(ZQAgentMessage& request);
    void stopWorker();

    void work();
    void runPending(Pending& pending);
    ZQRC result(const Pending& pending, ZQAgentMessage& reply, const CodeScript* script);
    // Sends reply with the result to the request's sender; a failed send
    // means the server is gone.
    void reply(ZQAgentMessage& reply, const ZQRC& result, const std::string& sender, bool asRequest);
    void serverGone(const ZQRC& why);

    AgentOptions options_;
    const AgentScript& script_;
    AgentJournal& journal_;
    unsigned watchMs_;
    ZQMessageQ queue_;
    AgentDatabases databases_;
    AgentProgress progress_;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::unique_ptr<Pending>> pending_;
    bool running_ = false;  // the worker runs a request
    bool stopping_ = false;
    ZQRC gone_;             // why the server counts as gone; success while it is there
    std::thread worker_;
};
