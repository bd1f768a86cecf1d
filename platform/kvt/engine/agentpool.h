// The process's pool of agents behind sqleGetAgent (sqleagent.h): agents are
// EDUs started on demand, up to the instance's MAXAGENTS, and reused.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "sqleagent.h"

namespace kvt::engine {

class AgentPool {
public:
    static AgentPool& instance();

    // Gives the request to an idle agent or a new one: 0 or a code of sqleGetAgent.
    int handOff(const sqlcc_init_struct& request);
    // Gives a job to an idle agent or a new one: 0 or a code of sqleGetAgent.
    int runJob(KVT_AGENT_JOB job, void* argument);
    void setCommEntry(KVT_AGENT_COMM_ENTRY entry);
    void failHandOffs(int32_t code, unsigned count);
    int stop();
    int count();
    int idleCount();
    int limit();

private:
    // What an agent is given: a connection, or a job (when `job` is set).
    struct Work {
        sqlcc_init_struct request{};
        KVT_AGENT_JOB job = nullptr;
        void* argument = nullptr;
    };
    struct Agent {
        uint32_t eduId = 0;
        bool hasWork = false;
        Work work;
        std::condition_variable wake;
    };

    AgentPool() = default;
    static void agentBody(void* block, uint32_t size);
    void serve(Agent* agent);
    int give(const Work& work);
    void run(Work& work);
    int startAgent(const Work& work, std::unique_lock<std::mutex>& lock);

    std::mutex mutex_;
    std::condition_variable ended_;               // stop() waits here for the agents to leave
    std::vector<std::unique_ptr<Agent>> agents_;  // every agent of the pool
    std::vector<Agent*> idle_;                    // those waiting for a connection
    int serving_ = 0;                             // agents that have not left serve()
    int limit_ = 0;                               // 0: read at the next start of an agent
    bool stopping_ = false;
    KVT_AGENT_COMM_ENTRY entry_ = nullptr;
    int32_t failCode_ = 0;
    unsigned failCount_ = 0;
};

// The pool's limit: the current instance's MAXAGENTS, else 200.
int maxAgents();

}  // namespace kvt::engine
