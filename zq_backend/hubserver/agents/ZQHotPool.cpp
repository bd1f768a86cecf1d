#include "ZQHotPool.h"

#include <algorithm>

#include "AgentSite.h"
#include "ZQKernel.h"
#include "ZQLocalAgent.h"
#include "ZQMessageQ.h"
#include "ZQRemoteAgent.h"
#include "ZQSocket.h"
#include "ZQabsFactory.h"
#include "ZQabsMutexSemaphore.h"
#include "envsetting.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "servercodes.h"

namespace {

constexpr const char16_t* kPollClientName = u"AGENT";
constexpr unsigned kDefaultPollInterval = 60;
constexpr unsigned kMostPollInterval = 86400;

// $ZQ_AGENT_POLL_INTERVAL seconds; a value that is no positive number counts
// as the default.
unsigned pollInterval() {
    return static_cast<unsigned>(positiveSetting("ZQ_AGENT_POLL_INTERVAL", kDefaultPollInterval, kMostPollInterval));
}

bool sameText(const ZQSTRING& a, const ZQSTRING& b, bool ignoreCase) {
    if (!ignoreCase) return a == b;
    const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char16_t x, char16_t y) { return lower(x) == lower(y); });
}

bool sameAgent(const ZQDBAgent& a, const ZQDBAgent& b) {
    const ZQAddress x = a.GetAgentAddress(), y = b.GetAgentAddress();
    return x.getPort() == y.getPort() && sameText(x.getHostName(), y.getHostName(), false);
}

// Whether the site's agent runs on this host: no host, the kernel's host or
// the local host name, in any letter case.
bool isLocalSite(const ZQSTRING& siteHost, const ZQSTRING& kernelHost) {
    ZQSTRING localHost;
    (void)ZQSocket().GetHostName(localHost);  // a name that cannot be read matches nothing
    return siteHost.empty() || sameText(siteHost, kernelHost, true) ||
           (!localHost.empty() && sameText(siteHost, localHost, true));
}

}  // namespace

ZQHotPool::ZQHotPool() : mutex(ZQabsFactory::Instance()->CreateMutexSemaphore(ZQSTRING())) {
    KernelTrace trace("ZQHotPool::Constructor");
}

ZQHotPool::~ZQHotPool() {
    KernelTrace trace("ZQHotPool::Destructor");
    for (ZQDBAgent* agent : agents) delete agent;
    for (ZQDBAgent* agent : retired) delete agent;
}

// The results of taking and giving back the pool's own mutex are not used:
// an unnamed mutex of this process fails only when it was never created.
void ZQHotPool::lock() const { (void)mutex->Acquire(); }
void ZQHotPool::unlock() const { (void)mutex->Release(); }

std::size_t ZQHotPool::AgentCount() const {
    lock();
    const std::size_t count = agents.size();
    unlock();
    return count;
}

ZQRC ZQHotPool::Initialize(ZQMessageQ&) {
    KernelTrace trace("ZQHotPool::Initialize");
    return ZQRC();
}

std::vector<ZQDBAgent*>::iterator ZQHotPool::findListed(const ZQDBAgent& agent) {
    return std::find_if(agents.begin(), agents.end(), [&](const ZQDBAgent* listed) { return sameAgent(*listed, agent); });
}

ZQDBAgent* ZQHotPool::StartAgent(ZQMessageQ& jobQueue, const AgentSite& site, int stepType, ZQRC& result,
                                 int dataNotPresent, int sqlWarning, int traceLevel) {
    KernelTrace trace("ZQHotPool::StartAgent");
    const ZQSTRING kernelHost = ZQKernel::Instance()->GetKernelAddress().getHostName();
    const ZQSTRING siteHost = site.getSiteHostName();
    std::unique_ptr<ZQDBAgent> agent;
    if (isLocalSite(siteHost, kernelHost))
        agent = std::make_unique<ZQLocalAgent>(ZQAddress(0, kernelHost, ZQSTRING()), site.getSiteUserId(),
                                               site.getSitePassword());
    else
        agent = std::make_unique<ZQRemoteAgent>(ZQAddress(0, siteHost, ZQSTRING()), site.getSiteUserId(),
                                                site.getSitePassword());
    result = agent->CreateStartArguments(jobQueue, stepType, dataNotPresent, sqlWarning, traceLevel);
    if (result == 0) result = agent->Initialize(jobQueue, site.getModuleName());
    if (result != 0) return nullptr;
    lock();
    agents.push_back(agent.get());
    unlock();
    return agent.release();
}

ZQDBAgent* ZQHotPool::GetAgent(ZQMessageQ& jobQueue, const AgentSite& site, int stepType, ZQRC& result,
                               int dataNotPresent, int sqlWarning, int traceLevel) {
    static constexpr const char* kMethod = "ZQHotPool::GetAgent";
    KernelTrace trace(kMethod);
    ZQDBAgent* agent = StartAgent(jobQueue, site, stepType, result, dataNotPresent, sqlWarning, traceLevel);
    if (!agent) return nullptr;
    const ZQAddress address = agent->GetAgentAddress();
    result = jobQueue.PollClient(kPollClientName, address.getHostName(), static_cast<unsigned>(address.getPort()),
                                 pollInterval());
    if (result == 0) {
        agent->WatchEnd(jobQueue);
        return agent;
    }
    // An agent nobody watches could die unnoticed while its job waits
    // without limit: it is shut down again, and the job gets none.
    logRunTimeError(result, kMethod, srvcode::kAgentPollNotStarted, ZQSTRING(), 0);
    (void)ShutdownAgent(jobQueue, agent);
    return nullptr;
}

ZQRC ZQHotPool::ReleaseAgent(ZQMessageQ& jobQueue, ZQDBAgent* agent) {
    static constexpr const char* kMethod = "ZQHotPool::ReleaseAgent";
    KernelTrace trace(kMethod);
    // The job lets the agent go: its queue hears of the agent no more.
    if (agent) agent->StopWatching();
    ZQRC rc = jobQueue.HaltPollClient(kPollClientName);
    if (rc != 0) {
        logRunTimeError(rc, kMethod, srvcode::kAgentPollNotHalted, ZQSTRING(), 0);
        return rc;
    }
    return ShutdownAgent(jobQueue, agent);
}

ZQRC ZQHotPool::ShutdownAgent(ZQMessageQ& queue, ZQDBAgent* agent) {
    static constexpr const char* kMethod = "ZQHotPool::ShutdownAgent";
    KernelTrace trace(kMethod);
    // The caller's queue hears of the agent no more, also when the server's
    // end took the agent first: the caller's queue may go at once.
    if (agent) agent->StopWatching();
    // Taken off the list before its shutdown: the agent is then this call's
    // alone, and a Terminate meanwhile neither shuts it down nor keeps it.
    lock();
    const auto found = agent ? findListed(*agent) : agents.end();
    const bool listed = found != agents.end();
    if (listed) agents.erase(found);
    unlock();
    if (!listed) {
        ZQRC rc;
        logKernelError(rc, kMethod, srvcode::kAgentNotInPool, ZQSTRING(), 0);
        return rc;
    }
    const ZQRC rc = agent->Shutdown(queue, 0);
    delete agent;
    return rc;
}

ZQRC ZQHotPool::Terminate(ZQMessageQ& kernelQueue) {
    KernelTrace trace("ZQHotPool::Terminate");
    lock();
    std::vector<ZQDBAgent*> ending;
    ending.swap(agents);
    unlock();
    for (ZQDBAgent* agent : ending) (void)agent->Shutdown(kernelQueue, 0);
    lock();
    retired.insert(retired.end(), ending.begin(), ending.end());
    unlock();
    return ZQRC();
}
