#include "TestAgent.h"

#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "ZQKernelMessage.h"
#include "agentreply.h"
#include "commandcodes.h"
#include "exitstatus.h"
#include "failure.h"
#include "testagentcodes.h"

namespace {

// How long one wait of the receiving side lasts, so that it sees a stop or
// a gone server in good time.
constexpr unsigned kReceiveSliceMs = 200;
constexpr unsigned kQueueBacklog = 64;

bool isAgentCommand(int code) { return code >= AGENT_NONE && code <= AGENT_IMPORT_CAPTURE_SCHEMAS; }

void pause(unsigned ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Ends the process as a crash does, by a signal, without a core file.
[[noreturn]] void crash() {
    (void)prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    const rlimit noCore{0, 0};
    (void)setrlimit(RLIMIT_CORE, &noCore);
    std::abort();
}

}  // namespace

TestAgent::TestAgent(AgentOptions options, const AgentScript& script, AgentJournal& journal, unsigned watchMs)
    : options_(std::move(options)), script_(script), journal_(journal), watchMs_(watchMs) {}

TestAgent::~TestAgent() { stopWorker(); }

ZQRC TestAgent::run() {
    ZQRC rc = queue_.Create(0, kQueueBacklog);
    if (rc != 0) return rc;
    AgentJournal::Fields start{{"port", ZQSTRING::number(static_cast<long>(queue_.GetPort()))},
                               {"K", ZQSTRING::number(static_cast<long>(options_.kernelPort))},
                               {"H", ZQSTRING(options_.kernelHost)},
                               {"T", ZQSTRING::number(options_.stepType)},
                               {"P", ZQSTRING::number(options_.dataNotPresent)},
                               {"W", ZQSTRING::number(options_.sqlWarning)},
                               {"uid", ZQSTRING::number(static_cast<long>(getuid()))}};
    for (const std::string& other : options_.others) start.emplace_back("option", ZQSTRING(other));
    journal_.write("start", start);
    rc = sendStartNotice();
    if (rc == 0) {
        worker_ = std::thread([this] { work(); });
        rc = serve();
    }
    stopWorker();
    databases_.closeAll();
    (void)queue_.Destroy(1);
    return rc;
}

ZQRC TestAgent::sendStartNotice() {
    const NoticeScript& s = script_.notice();
    if (s.none) return ZQRC();
    if (s.crash) {
        journal_.write("crash", {});
        crash();
    }
    pause(s.delayMs);
    ZQKernelMessage notice;
    ZQRC rc = notice.SetRouting(ZQCharUnicode, 0, queue_.GetPort(), ZQSTRING(options_.kernelHost),
                                options_.kernelPort, 0);
    notice.SetCommand(s.cancel ? CANCEL_BE : STARTUP_AGENT);
    if (s.error != 0) notice.SetRC(makeFailure({.code = s.error, .method = "TestAgent::sendStartNotice"}));
    if (rc == 0) rc = notice.Send();
    journal_.write("notice", {{"command", ZQSTRING::number(notice.GetCommand())},
                              {"result", ZQSTRING::number(notice.GetRC().GetCode())},
                              {"sent", ZQSTRING::number(rc.GetCode())}});
    if (rc != 0) return rc;
    // An agent that gives up, or whose start failed, ends with the notice.
    if (s.cancel) return makeFailure({.code = agentcode::kStartRefused, .method = "TestAgent::sendStartNotice"});
    return s.error != 0 ? notice.GetRC() : ZQRC();
}

ZQRC TestAgent::serve() {
    ZQRC result;
    while (take(result)) {
    }
    return result;
}

bool TestAgent::take(ZQRC& result) {
    auto silentSince = std::chrono::steady_clock::now();
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (gone_ != 0) {
                result = gone_;
                return false;
            }
        }
        EMSGTYPE type = ZQBaseMsg;
        const ZQRC rc = queue_.ReceiveType(type, kReceiveSliceMs);
        if (rc == 0) break;
        if (std::chrono::steady_clock::now() - silentSince < std::chrono::milliseconds(watchMs_)) continue;
        const ZQRC ping = queue_.PingClient(u"SERVER", ZQSTRING(options_.kernelHost), options_.kernelPort);
        if (ping != 0) serverGone(ping);
        silentSince = std::chrono::steady_clock::now();
    }
    ZQAgentMessage request;
    ZQRC rc = queue_.Receive(request, 0);
    if (rc != 0) {
        journal_.write("refused", {{"result", ZQSTRING::number(rc.GetCode())},
                                   {"sender", ZQSTRING(queue_.LastSender())}});
        return true;
    }
    if (request.GetMessageType() != ZQAgentMsg) return true;
    journal_.received("received", request);
    if (request.GetCommand() == SHUTDOWN_AGENT) {
        result = shutdown(request);
        return false;
    }
    dispatch(request);
    return true;
}

void TestAgent::dispatch(ZQAgentMessage& request) {
    switch (request.GetSubCommand()) {
        case AGENT_QUERY_STATUS: answerStatus(request); return;
        case AGENT_CANCEL: cancel(); return;
        default: break;
    }
    auto pending = std::make_unique<Pending>();
    pending->request = request;
    pending->sender = queue_.LastSender();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        pending_.push_back(std::move(pending));
    }
    wake_.notify_all();
}

// The running command stops at its next row; a cancel that comes before
// the command started marks the oldest waiting one.
void TestAgent::cancel() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (running_)
        progress_.cancelled = true;
    else if (!pending_.empty())
        pending_.front()->cancelled = true;
}

void TestAgent::answerStatus(const ZQAgentMessage& request) {
    ZQAgentMessage status(request);
    status.BERowCountSoFar = progress_.rows;
    status.BEByteCountSoFar = progress_.bytes;
    const CodeScript* s = script_.forCode(AGENT_QUERY_STATUS);
    ZQRC rc;
    if (s && s->error) rc = makeFailure({.code = s->error, .method = "TestAgent::answerStatus"});
    if (s && s->never) return;
    reply(status, rc, queue_.LastSender(), s && s->asRequest);
}

ZQRC TestAgent::shutdown(ZQAgentMessage& request) {
    progress_.cancelled = true;
    stopWorker();
    databases_.closeAll();
    if (request.GetReplyNeeded()) {
        // The message class sends no reply that carries command 22: the
        // answer goes as command 0, which the server takes as the answer.
        request.SetCommand(COMMAND_NONE);
        reply(request, ZQRC(), queue_.LastSender(), false);
    }
    return ZQRC();
}

void TestAgent::stopWorker() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        pending_.clear();
    }
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
}

void TestAgent::work() {
    for (;;) {
        std::unique_ptr<Pending> next;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !pending_.empty(); });
            if (stopping_) return;
            next = std::move(pending_.front());
            pending_.pop_front();
            progress_.restart();
            progress_.cancelled = next->cancelled;
            running_ = true;
        }
        runPending(*next);
        std::lock_guard<std::mutex> lock(mutex_);
        running_ = false;
    }
}

void TestAgent::runPending(Pending& pending) {
    const int code = pending.request.GetSubCommand();
    const CodeScript* s = script_.forCode(code);
    if (s && s->exitFirst) {
        journal_.write("exit", {{"code", ZQSTRING::number(code)}});
        std::_Exit(kExitFailure);
    }
    if (s && s->delayMs) pause(s->delayMs);
    ZQAgentMessage answer(pending.request);
    ZQRC rc = result(pending, answer, s);
    // An agent that stops a cancelled command as a normal end: the server
    // then ends the command with its own cancel code.
    if (s && s->cancelOk && rc.GetCode() == agentcode::kCancelled) rc = ZQRC();
    if (s && s->warning) rc.SetWarning(1);
    if (s && s->never) {
        journal_.write("unanswered", {{"code", ZQSTRING::number(code)}});
        return;
    }
    if (s && s->firstOther >= 0) {
        ZQAgentMessage stray(answer);
        stray.SetSubCommand(s->firstOther);
        reply(stray, ZQRC(), pending.sender, false);
    }
    reply(answer, rc, pending.sender, s && s->asRequest);
}

ZQRC TestAgent::result(const Pending& pending, ZQAgentMessage& reply, const CodeScript* s) {
    const int code = pending.request.GetSubCommand();
    const ZQSTRING name(std::string(agentCommandName(code)));
    if (progress_.cancelled)
        return makeFailure({.code = agentcode::kCancelled, .method = "TestAgent::result", .tokens = {name, u"0"}});
    if (s && s->error) {
        FailureTokens tokens;
        for (std::size_t i = 0; i < s->tokens.size() && i < tokens.size(); ++i) tokens[i] = s->tokens[i];
        return makeFailure({.code = s->error, .method = "TestAgent::result", .tokens = tokens});
    }
    if (s && s->canned) {
        progress_.rows = s->rows;
        progress_.bytes = s->bytes;
        reply.StatusMsg = s->status;
        return ZQRC();
    }
    if (AgentDatabases::handles(code)) return databases_.run(pending.request, reply, progress_, s ? s->rowDelayMs : 0);
    if (isAgentCommand(code))
        return makeFailure({.code = agentcode::kNotScripted, .method = "TestAgent::result",
                            .tokens = {ZQSTRING::number(code), name}});
    return makeFailure({.code = agentcode::kUnknownCommand, .method = "TestAgent::result",
                        .tokens = {ZQSTRING::number(code)}});
}

void TestAgent::reply(ZQAgentMessage& m, const ZQRC& result, const std::string& sender, bool asRequest) {
    m.BERowCountSoFar = progress_.rows;
    m.BEByteCountSoFar = progress_.bytes;
    const ZQRC rc = sendAnswer(m, result, sender, asRequest);
    journal_.write("replied", {{"code", ZQSTRING::number(m.GetSubCommand())},
                               {"result", ZQSTRING::number(result.GetCode())},
                               {"rows", ZQSTRING::number(m.BERowCountSoFar)},
                               {"sent", ZQSTRING::number(rc.GetCode())}});
    if (rc != 0) serverGone(rc);
}

void TestAgent::serverGone(const ZQRC& why) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (gone_ == 0) gone_ = why;
    progress_.cancelled = true;
}
