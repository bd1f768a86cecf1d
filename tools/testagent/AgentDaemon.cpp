#include "AgentDaemon.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "ZQSocket.h"
#include "ZQabsFactory.h"
#include "agentreply.h"
#include "commandcodes.h"
#include "failure.h"
#include "testagentcodes.h"

namespace {

constexpr unsigned kQueueBacklog = 64;
constexpr unsigned kWaitForever = 0xFFFFFFFFu;
constexpr const char* kSpawn = "AgentDaemon::spawn";
// How long a released agent may take to end after its own shutdown.
constexpr unsigned kReleaseGraceMs = 5000;

bool plainName(const ZQSTRING& name) {
    return !name.empty() && name.find(u'/') == ZQSTRING::npos && name != ZQSTRING(u".") &&
           name != ZQSTRING(u"..");
}

bool sameFolder(const std::string& a, const std::string& b) {
    std::error_code error;
    return std::filesystem::equivalent(a, b, error) && !error;
}

bool executableFile(const std::string& path) {
    struct stat s {};
    return stat(path.c_str(), &s) == 0 && S_ISREG(s.st_mode) && access(path.c_str(), X_OK) == 0;
}

}  // namespace

AgentDaemon::AgentDaemon(Settings settings, AgentJournal& journal)
    : settings_(std::move(settings)), journal_(journal) {}

AgentDaemon::~AgentDaemon() { (void)queue_.Destroy(1); }

ZQRC AgentDaemon::run() {
    unsigned port = 0;
    ZQRC rc = ZQSocket().GetPortByName(settings_.serviceName, port);
    if (rc == 0) rc = queue_.Create(port, kQueueBacklog);
    if (rc != 0) return rc;
    journal_.write("daemon", {{"port", ZQSTRING::number(static_cast<long>(port))},
                              {"folder", ZQSTRING(settings_.moduleFolder)}});
    for (;;) {
        ZQAgentMessage request;
        if (queue_.Receive(request, kWaitForever) != 0 || request.GetMessageType() != ZQAgentMsg) continue;
        journal_.received("received", request);
        if (!serveOne(request)) return ZQRC();
    }
}

bool AgentDaemon::serveOne(ZQAgentMessage& request) {
    forgetEnded();
    switch (request.GetSubCommand()) {
        case AGENT_DAEMON_SPAWN: {
            const SpawnScript s = spawnScript();
            int processId = 0;
            const ZQRC rc = s.error ? makeFailure({.code = s.error, .method = kSpawn}) : spawn(request, processId);
            if (s.never) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(s.delayMs));
            request.ProcessId = processId;
            answer(request, rc, s.asRequest);
            return true;
        }
        case AGENT_DAEMON_TERMINATE: terminate(request); return true;
        case AGENT_DAEMON_SHUTDOWN:
            if (request.ProcessId != 0) {
                release(request);
                return true;
            }
            // The message class sends no reply that carries sub command 29:
            // the answer goes as sub command 0, which the server takes as it.
            request.SetSubCommand(AGENT_NONE);
            if (request.GetReplyNeeded()) answer(request, ZQRC(), false);
            return false;
        default:
            if (request.GetReplyNeeded())
                answer(request, makeFailure({.code = agentcode::kUnknownCommand, .method = "AgentDaemon::serveOne",
                                             .tokens = {ZQSTRING::number(request.GetSubCommand())}}),
                       false);
            return true;
    }
}

SpawnScript AgentDaemon::spawnScript() {
    AgentScript script;
    std::string error;
    if (!settings_.scriptPath.empty() && !script.load(settings_.scriptPath, error))
        journal_.write("script", {{"error", ZQSTRING(error)}});
    return script.spawn();
}

ZQRC AgentDaemon::allowedModule(const ZQAgentMessage& request) const {
    const ZQSTRING module = request.GetAgentModuleName();
    const ZQSTRING path = request.GetAgentPath();
    const std::string file = settings_.moduleFolder + "/" + module.toAscii();
    const bool allowed = plainName(module) && (path.empty() || sameFolder(path.toAscii(), settings_.moduleFolder)) &&
                         executableFile(file);
    if (allowed) return ZQRC();
    return makeFailure({.code = agentcode::kModuleRefused, .method = kSpawn, .tokens = {module}});
}

ZQRC AgentDaemon::spawn(const ZQAgentMessage& request, int& processId) {
    ZQRC rc = allowedModule(request);
    if (rc != 0) return rc;
    if (children_.size() >= settings_.maxAgents)
        return makeFailure({.code = agentcode::kTooManyAgents, .method = kSpawn,
                            .tokens = {ZQSTRING::number(static_cast<long>(children_.size()))}});
    std::unique_ptr<ZQabsProcess> child(ZQabsFactory::Instance()->CreateProcessW(
        request.GetAgentModuleName(), ZQSTRING(settings_.moduleFolder), request.GetAgentArguments(), 0));
    rc = child->StartProcess();
    if (rc != 0)
        return makeFailure({.code = agentcode::kSpawnFailed, .secondary = rc.GetCode(), .method = kSpawn,
                            .tokens = {request.GetAgentModuleName()}});
    processId = child->GetProcessId();
    children_[processId] = std::move(child);
    journal_.write("spawned", {{"pid", ZQSTRING::number(processId)}});
    return ZQRC();
}

void AgentDaemon::terminate(const ZQAgentMessage& request) {
    const auto found = children_.find(request.ProcessId);
    if (found == children_.end()) {
        journal_.write("refused", {{"pid", ZQSTRING::number(request.ProcessId)},
                                   {"result", ZQSTRING::number(agentcode::kNotOwnAgent)}});
        return;
    }
    const ZQRC rc = found->second->TerminateProcess();
    journal_.write("terminated", {{"pid", ZQSTRING::number(request.ProcessId)},
                                  {"result", ZQSTRING::number(rc.GetCode())}});
    children_.erase(found);
}

void AgentDaemon::release(ZQAgentMessage& request) {
    ZQRC result;
    const auto found = children_.find(request.ProcessId);
    if (found == children_.end()) {
        result = makeFailure({.code = agentcode::kNotOwnAgent, .method = "AgentDaemon::release",
                              .tokens = {ZQSTRING::number(request.ProcessId)}});
    } else {
        const bool ended = found->second->WaitForEnd(kReleaseGraceMs);
        if (!ended) (void)found->second->TerminateProcess();
        children_.erase(found);
    }
    journal_.write("released", {{"pid", ZQSTRING::number(request.ProcessId)},
                                {"result", ZQSTRING::number(result.GetCode())}});
    // As for the daemon's own shutdown, the answer goes as sub command 0.
    request.SetSubCommand(AGENT_NONE);
    if (request.GetReplyNeeded()) answer(request, result, false);
}

void AgentDaemon::forgetEnded() {
    std::erase_if(children_, [](const auto& child) { return child.second->WaitForEnd(0); });
}

void AgentDaemon::answer(ZQAgentMessage& reply, const ZQRC& result, bool asRequest) {
    const ZQRC rc = sendAnswer(reply, result, queue_.LastSender(), asRequest);
    journal_.write("replied", {{"code", ZQSTRING::number(reply.GetSubCommand())},
                               {"result", ZQSTRING::number(result.GetCode())},
                               {"pid", ZQSTRING::number(reply.ProcessId)},
                               {"sent", ZQSTRING::number(rc.GetCode())}});
}
