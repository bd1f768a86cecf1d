#include "ServerSideForTests.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "ZQabsFactory.h"
#include "commandcodes.h"

namespace {

constexpr const char* kHost = "127.0.0.1";

std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The secret's UTF-16 bytes in little-endian order, as a dump would show them.
std::string utf16Bytes(const ZQSTRING& secret) {
    std::string bytes;
    for (char16_t unit : secret) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

}  // namespace

ServerSideForTests::ServerSideForTests() {
    if (queue.Create(0, 64) != 0) ADD_FAILURE() << "the test's queue cannot be created";
    setenv("ZQ_TESTAGENT_JOURNAL", (folder_.path() / "journal").c_str(), 1);
    setenv("ZQ_TESTAGENT_SCRIPT", (folder_.path() / "script").c_str(), 1);
    script("");
}

ServerSideForTests::~ServerSideForTests() {
    unsetenv("ZQ_TESTAGENT_JOURNAL");
    unsetenv("ZQ_TESTAGENT_SCRIPT");
    (void)queue.Destroy(1);
}

void ServerSideForTests::script(const std::string& text) { std::ofstream(folder_.path() / "script") << text; }

std::string ServerSideForTests::startArguments() const {
    return " -K" + std::to_string(queue.GetPort()) + " -H" + kHost + " -T1 -P0 -W2 -D0";
}

std::unique_ptr<ZQabsProcess> ServerSideForTests::start(const std::string& program, const std::string& arguments) {
    const std::filesystem::path path(program);
    std::unique_ptr<ZQabsProcess> process(ZQabsFactory::Instance()->CreateProcessW(
        path.filename().string(), path.parent_path().string(), arguments, 0));
    // The child inherits standard output and error: both go to the output file.
    std::fflush(stdout);
    std::fflush(stderr);
    const int output = open((folder_.path() / "output").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    const int savedOut = dup(1), savedErr = dup(2);
    dup2(output, 1);
    dup2(output, 2);
    const ZQRC rc = process->StartProcess();
    dup2(savedOut, 1);
    dup2(savedErr, 2);
    for (int fd : {output, savedOut, savedErr}) close(fd);
    if (rc != 0) ADD_FAILURE() << program << " cannot be started: " << rc.GetCode();
    return process;
}

bool ServerSideForTests::startAgent(std::unique_ptr<ZQabsProcess>& agent) {
    agent = start(ZQ_TESTAGENT_PROGRAM, startArguments());
    ZQKernelMessage notice;
    if (!awaitNotice(notice)) return false;
    EXPECT_EQ(notice.GetCommand(), STARTUP_AGENT);
    EXPECT_EQ(notice.GetRC().GetCode(), 0);
    agentPort = notice.GetOriginQueuePort();
    return notice.GetCommand() == STARTUP_AGENT && notice.GetRC() == 0;
}

bool ServerSideForTests::awaitNotice(ZQKernelMessage& notice) {
    EMSGTYPE type = ZQBaseMsg;
    const ZQRC rc = queue.ReceiveType(type, kWaitMs);
    if (rc != 0 || type != ZQKernelMsg) {
        ADD_FAILURE() << "no start notice within " << kWaitMs << " ms (" << rc.GetCode() << ", type " << type << ")";
        return false;
    }
    return queue.Receive(notice, 0) == 0;
}

bool ServerSideForTests::awaitAgentMessage(ZQAgentMessage& message, ZQMessageQ& from) {
    EMSGTYPE type = ZQBaseMsg;
    const ZQRC rc = from.ReceiveType(type, kWaitMs);
    if (rc != 0 || type != ZQAgentMsg) {
        ADD_FAILURE() << "no agent message within " << kWaitMs << " ms (" << rc.GetCode() << ", type " << type << ")";
        return false;
    }
    return from.Receive(message, 0) == 0;
}

void ServerSideForTests::send(ZQAgentMessage& request, int replyNeeded, ZQMessageQ* from, unsigned port) {
    ZQMessageQ& origin = from ? *from : queue;
    ASSERT_EQ(request.SetRouting(ZQCharUnicode, 0, origin.GetPort(), kHost, port ? port : agentPort, replyNeeded), 0);
    ASSERT_EQ(request.Send(), 0) << "request " << request.GetSubCommand();
}

ZQAgentMessage ServerSideForTests::exchange(ZQAgentMessage request, ZQMessageQ* from) {
    const int code = request.GetSubCommand();
    send(request, 1, from);
    ZQAgentMessage reply;
    while (awaitAgentMessage(reply, from ? *from : queue))
        if (reply.GetSubCommand() == code && reply.GetIsRequest() == 0) return reply;
    ADD_FAILURE() << "no reply to " << code;
    reply.SetRC(ZQRC(-1));
    return reply;
}

std::vector<std::map<std::string, std::string>> ServerSideForTests::journal(const std::string& event) const {
    std::vector<std::map<std::string, std::string>> lines;
    std::istringstream text(fileText(folder_.path() / "journal"));
    for (std::string line; std::getline(text, line);) {
        std::istringstream fields(line);
        std::string name;
        std::getline(fields, name, '\t');
        if (!event.empty() && name != event) continue;
        std::map<std::string, std::string> entry{{"event", name}};
        for (std::string field; std::getline(fields, field, '\t');) {
            const std::size_t equals = field.find('=');
            entry.emplace(field.substr(0, equals), equals == std::string::npos ? "" : field.substr(equals + 1));
        }
        lines.push_back(entry);
    }
    return lines;
}

bool ServerSideForTests::leaked(const ZQSTRING& secret) const {
    const std::string utf8 = secret.toAscii();
    const std::string utf16 = utf16Bytes(secret);
    for (const char* file : {"journal", "output"}) {
        const std::string text = fileText(folder_.path() / file);
        if (text.find(utf8) != std::string::npos || text.find(utf16) != std::string::npos) return true;
    }
    return false;
}
