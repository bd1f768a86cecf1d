/*
 * Plays the server towards an agent program: it starts the program, waits for its start notice,
 * exchanges requests with it and reads back what it wrote. The constructor opens the queue and
 * names the journal and script files in the environment, which has to happen before a program
 * starts. startAgent() learns the agent's port from the notice, and send() uses that port by
 * default. Failures of starting, waiting and sending leave their reason in lastError_.
 */
#include "AgentServerSide.h"
#include "targetpaths.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "ZQabsFactory.h"
#include "commandcodes.h"

namespace {

constexpr const char* kHost = "127.0.0.1";

// A journal value as it was before the journal wrote \t, \n and \\.
std::string unescaped(const std::string& value) {
    std::string text;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept.
        if (value[i] != '\\' || i + 1 == value.size()) {
            text += value[i];
            continue;
        }
        const char next = value[++i];
        // Any other character stands for itself, so two backslashes give one, and a "t" after them
        // stays a "t".
        text += next == 't' ? '\t' : next == 'n' ? '\n' : next;
    }
    return text;
}

// Gives an empty text when the file cannot be opened, for instance before a program has written
// it.
std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The secret's UTF-16 bytes in little-endian order, as a dump would show them.
std::string utf16Bytes(const ZQSTRING& secret) {
    std::string bytes;
    // Low byte first: "A" (0x0041) gives the bytes 41 and 00.
    for (char16_t unit : secret) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

}  // namespace

const char* AgentServerSide::agentProgram() { return ZQ_TESTAGENT_PROGRAM; }
const char* AgentServerSide::daemonProgram() { return ZQ_TESTAGENTD_PROGRAM; }

AgentServerSide::AgentServerSide() {
    if (queue.Create(0, 64) != 0) throw std::runtime_error("the server side's queue cannot be created");
    setenv("ZQ_TESTAGENT_JOURNAL", (folder_.path() / "journal").c_str(), 1);
    setenv("ZQ_TESTAGENT_SCRIPT", (folder_.path() / "script").c_str(), 1);
    // Creates the file empty, so that it exists even when a test sets no script.
    script("");
}

AgentServerSide::~AgentServerSide() {
    unsetenv("ZQ_TESTAGENT_JOURNAL");
    unsetenv("ZQ_TESTAGENT_SCRIPT");
    (void)queue.Destroy(1);
}

// Returns false so that a caller can record the reason and fail in one statement.
bool AgentServerSide::failed(const std::string& why) {
    lastError_ = why;
    return false;
}

// Replaces the earlier script. The temporary stream closes at the end of the statement, so the
// file is complete on return.
void AgentServerSide::script(const std::string& text) { std::ofstream(folder_.path() / "script") << text; }

std::string AgentServerSide::startArguments() const {
    return " -K" + std::to_string(queue.GetPort()) + " -H" + kHost + " -T1 -P0 -W2 -D0";
}

std::unique_ptr<ZQabsProcess> AgentServerSide::start(const std::string& program, const std::string& arguments) {
    const std::filesystem::path path(program);
    std::unique_ptr<ZQabsProcess> process(ZQabsFactory::Instance()->CreateProcessW(
        path.filename().string(), path.parent_path().string(), arguments, 0));
    // The child inherits standard output and error: both go to the output file.
    std::fflush(stdout);
    std::fflush(stderr);
    // Append mode lets both streams, and programs started one after the other, share the file
    // without overwriting each other.
    const int output = open((folder_.path() / "output").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    const int savedOut = dup(1), savedErr = dup(2);
    // The redirection holds for the whole process: whatever another thread prints until it is
    // undone also lands in the file.
    dup2(output, 1);
    dup2(output, 2);
    const ZQRC rc = process->StartProcess();
    // Restored before the result is looked at, so that the test has its own output back after a
    // failed start too.
    dup2(savedOut, 1);
    dup2(savedErr, 2);
    for (int fd : {output, savedOut, savedErr}) close(fd);
    if (rc == 0) return process;
    failed(program + " cannot be started: " + std::to_string(rc.GetCode()));
    return nullptr;
}

// Puts the process in agent even when the notice is missing or reports a failure, so the caller
// still holds it then.
bool AgentServerSide::startAgent(std::unique_ptr<ZQabsProcess>& agent) {
    agent = start(agentProgram(), startArguments());
    ZQKernelMessage notice;
    if (!agent || !awaitNotice(notice)) return false;
    // Taken before the notice is judged, so the port is known even when the agent reports a failed
    // start.
    agentPort = notice.GetOriginQueuePort();
    if (notice.GetCommand() != STARTUP_AGENT || notice.GetRC() != 0)
        return failed("start notice of command " + std::to_string(notice.GetCommand()) + ", result " +
                      std::to_string(notice.GetRC().GetCode()));
    return true;
}

bool AgentServerSide::awaitNotice(ZQKernelMessage& notice) {
    EMSGTYPE type = ZQBaseMsg;
    // Waits for the type of the next message first; the read below needs no wait of its own, as
    // the message is already there.
    const ZQRC rc = queue.ReceiveType(type, kWaitMs);
    if (rc != 0 || type != ZQKernelMsg)
        return failed("no start notice within " + std::to_string(kWaitMs) + " ms (" + std::to_string(rc.GetCode()) +
                      ", type " + std::to_string(type) + ")");
    return queue.Receive(notice, 0) == 0 || failed("the start notice cannot be read");
}

bool AgentServerSide::awaitAgentMessage(ZQAgentMessage& message, ZQMessageQ& from) {
    EMSGTYPE type = ZQBaseMsg;
    const ZQRC rc = from.ReceiveType(type, kWaitMs);
    if (rc != 0 || type != ZQAgentMsg)
        return failed("no agent message within " + std::to_string(kWaitMs) + " ms (" + std::to_string(rc.GetCode()) +
                      ", type " + std::to_string(type) + ")");
    return from.Receive(message, 0) == 0 || failed("an agent message cannot be read");
}

// The origin port is that of the queue in use, so the reply comes back there; port 0 stands for
// the agent's port from the start notice.
ZQRC AgentServerSide::send(ZQAgentMessage& request, int replyNeeded, ZQMessageQ* from, unsigned port) {
    ZQMessageQ& origin = from ? *from : queue;
    ZQRC rc = request.SetRouting(ZQCharUnicode, 0, origin.GetPort(), kHost, port ? port : agentPort, replyNeeded);
    if (rc == 0) rc = request.Send();
    if (rc != 0) failed("request " + std::to_string(request.GetSubCommand()) + " not sent: " + std::to_string(rc.GetCode()));
    return rc;
}

// Takes the request by value, as send() writes routing into it. Messages with another subcommand,
// and requests from the agent, are read and dropped until the reply comes. Each wait starts
// afresh, so the whole exchange can last longer than kWaitMs.
ZQAgentMessage AgentServerSide::exchange(ZQAgentMessage request, ZQMessageQ* from) {
    const int code = request.GetSubCommand();
    ZQAgentMessage reply;
    if (send(request, 1, from) == 0)
        while (awaitAgentMessage(reply, from ? *from : queue))
            if (reply.GetSubCommand() == code && reply.GetIsRequest() == 0) return reply;
    // Marks that no reply came; the reason is in lastError_.
    reply.SetRC(ZQRC(-1));
    return reply;
}

// Splits each line at its tabs into the event name and its fields. Escapes are undone only after
// the split, so a tab inside a value does not break it. An empty event selects all lines.
std::vector<std::map<std::string, std::string>> AgentServerSide::journal(const std::string& event) const {
    std::vector<std::map<std::string, std::string>> lines;
    std::istringstream text(fileText(folder_.path() / "journal"));
    for (std::string line; std::getline(text, line);) {
        std::istringstream fields(line);
        std::string name;
        std::getline(fields, name, '\t');
        if (!event.empty() && name != event) continue;
        std::map<std::string, std::string> entry{{"event", name}};
        for (std::string field; std::getline(fields, field, '\t');) {
            // Only the first "=" separates: "args=a=b" gives the key "args" with the value "a=b".
            // A field without one gets an empty value.
            const std::size_t equals = field.find('=');
            const std::string value = equals == std::string::npos ? "" : unescaped(field.substr(equals + 1));
            // emplace keeps the first value of a repeated key, so a field called "event" does not
            // replace the line's name.
            entry.emplace(field.substr(0, equals), value);
        }
        lines.push_back(entry);
    }
    return lines;
}

// Looks for the secret in both files as toAscii() gives it and as UTF-16, since a program may
// write out its wide strings byte by byte.
bool AgentServerSide::leaked(const ZQSTRING& secret) const {
    const std::string utf8 = secret.toAscii();
    const std::string utf16 = utf16Bytes(secret);
    for (const char* file : {"journal", "output"}) {
        const std::string text = fileText(folder_.path() / file);
        if (text.find(utf8) != std::string::npos || text.find(utf16) != std::string::npos) return true;
    }
    return false;
}
