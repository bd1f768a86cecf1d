#include "agentpool.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "cfgfile.h"
#include "instlayout.h"
#include "kvtnumbers.h"
#include "sqloedu.h"

namespace kvt::engine {

namespace {

constexpr int kDefaultMaxAgents = 200;

SQLO_EDU_SPAWN_ATTRS agentAttributes() {
    SQLO_EDU_SPAWN_ATTRS attributes{};
    std::snprintf(attributes.name, sizeof attributes.name, "%s", "kvtagent");
    return attributes;
}

}  // namespace

int maxAgents() {
    std::optional<inst::InstanceLayout> layout;
    if (inst::InstanceLayout::named("", layout) != 0 || !layout) return kDefaultMaxAgents;
    inst::ConfigBlock block(inst::ConfigScope::DatabaseManager);
    if (inst::readConfig(layout->dbmCfg(), inst::ConfigScope::DatabaseManager, block) != 0) return kDefaultMaxAgents;
    std::string value;
    if (block.get(inst::SQLF_KTN_MAXAGENTS, value) != 0) return kDefaultMaxAgents;
    const long number = std::strtol(value.c_str(), nullptr, 10);
    return number >= 1 ? static_cast<int>(number) : kDefaultMaxAgents;
}

AgentPool& AgentPool::instance() {
    // Never destroyed: agents may still leave it while the process exits.
    static AgentPool* pool = new AgentPool;
    return *pool;
}

int AgentPool::handOff(const sqlcc_init_struct& request) { return give(Work{.request = request}); }

int AgentPool::runJob(KVT_AGENT_JOB job, void* argument) {
    if (!job) return SQLO_CALL_FAILED;
    return give(Work{.job = job, .argument = argument});
}

int AgentPool::give(const Work& work) {
    std::unique_lock lock(mutex_);
    if (failCount_ > 0) {
        --failCount_;
        return failCode_;
    }
    if (stopping_) return SQLO_NO_RESOURCES;
    if (!idle_.empty()) {
        Agent* agent = idle_.back();
        idle_.pop_back();
        agent->work = work;
        agent->hasWork = true;
        agent->wake.notify_one();
        return 0;
    }
    if (limit_ == 0) limit_ = maxAgents();
    if (static_cast<int>(agents_.size()) >= limit_) return SQLE_RC_AGENT_LIMIT;
    return startAgent(work, lock);
}

// A new agent with its first connection. The spawn runs under the pool's
// lock: the agent takes it only after the spawn has returned.
int AgentPool::startAgent(const Work& work, std::unique_lock<std::mutex>&) {
    auto agent = std::make_unique<Agent>();
    agent->work = work;
    agent->hasWork = true;
    Agent* started = agent.get();
    const SQLO_EDU_SPAWN_ATTRS attributes = agentAttributes();
    if (int rc = sqloSpawnEDU(agentBody, &started, sizeof started, &attributes, &started->eduId))
        return rc == SQLO_NO_MEMORY ? SQLO_NO_RESOURCES : rc;
    agents_.push_back(std::move(agent));
    ++serving_;
    return 0;
}

void AgentPool::agentBody(void* block, uint32_t size) {
    if (size != sizeof(Agent*)) return;
    Agent* agent = nullptr;
    std::memcpy(&agent, block, sizeof agent);
    instance().serve(agent);
}

void AgentPool::serve(Agent* agent) {
    std::unique_lock lock(mutex_);
    for (;;) {
        agent->wake.wait(lock, [&] { return agent->hasWork || stopping_; });
        if (!agent->hasWork) break;
        Work work = agent->work;
        agent->hasWork = false;
        lock.unlock();
        run(work);
        lock.lock();
        if (stopping_) break;
        idle_.push_back(agent);
    }
    // The agent is not touched after this: stop() frees it once all have left.
    --serving_;
    ended_.notify_all();
}

void AgentPool::run(Work& work) {
    if (work.job) {
        work.job(work.argument);
        return;
    }
    sqlcc_init_struct& request = work.request;
    KVT_AGENT_COMM_ENTRY entry;
    {
        std::lock_guard lock(mutex_);
        entry = entry_;
    }
    if (entry) {
        entry(&request);
        return;
    }
    // No communication layer to give the connection to.
    sqlccRemEntry(request.socket, SQLCC_ENTRY_SOCKET);
    ::close(request.socket);
}

void AgentPool::setCommEntry(KVT_AGENT_COMM_ENTRY entry) {
    std::lock_guard lock(mutex_);
    entry_ = entry;
}

void AgentPool::failHandOffs(int32_t code, unsigned count) {
    std::lock_guard lock(mutex_);
    failCode_ = code;
    failCount_ = code != 0 ? count : 0;
}

int AgentPool::stop() {
    std::vector<uint32_t> edus;
    {
        std::unique_lock lock(mutex_);
        stopping_ = true;
        for (const auto& agent : agents_) agent->wake.notify_one();
        ended_.wait(lock, [&] { return serving_ == 0; });
        for (const auto& agent : agents_) edus.push_back(agent->eduId);
        agents_.clear();
        idle_.clear();
    }
    for (uint32_t edu : edus) kvtEduJoin(edu);
    std::lock_guard lock(mutex_);
    stopping_ = false;
    limit_ = 0;
    return static_cast<int>(edus.size());
}

int AgentPool::count() {
    std::lock_guard lock(mutex_);
    return static_cast<int>(agents_.size());
}

int AgentPool::limit() {
    std::lock_guard lock(mutex_);
    if (limit_ == 0) limit_ = maxAgents();
    return limit_;
}

int AgentPool::idleCount() {
    std::lock_guard lock(mutex_);
    return static_cast<int>(idle_.size());
}

}  // namespace kvt::engine
