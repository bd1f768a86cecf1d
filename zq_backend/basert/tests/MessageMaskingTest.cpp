// The masked copy of a packed message, and the transport's traces, which show
// only that copy: no password reaches standard output at any trace level.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "ZQAgentMessage.h"
#include "ZQKernelMessage.h"
#include "ZQLogMessage.h"
#include "ZQMessageQ.h"
#include "ZQSocket.h"
#include "commandcodes.h"
#include "masking.h"
#include "messagemasking.h"
#include "messagetesting.h"
#include "trace.h"

namespace {

constexpr unsigned kWait = 30000;

// The secrets of the messages below.
const char* const kSecrets[] = {"s3cret", "Srcpass1", "Tgtpass2", "Agentpass3", "srcpw", "tgtpw", "stmtpw",
                                "Argpass4"};

using zqtest::filledKernelMessage;

// The filled agent command with statements, the second one a connect string.
ZQAgentMessage agentMessage() {
    ZQAgentMessage m = zqtest::filledAgentMessage();
    m.SetSubCommand(15);
    m.SetSQLStmt1("SELECT * FROM ORDERS");
    m.SetSQLStmt2("DSN=stage;UID=loader;PWD=stmtpw;");
    m.UDPArgs = "-u loader Argpass4";  // a password parameter's value, as substituted
    return m;
}

// The same message with every secret as the traces must show it.
ZQKernelMessage maskedKernel(ZQKernelMessage m) {
    m.Password = maskText(m.Password);
    return m;
}
ZQAgentMessage maskedAgent(ZQAgentMessage m) {
    m.SetSQLStmt2(maskConnectString(m.GetSQLStmt2()));
    m.SourceDBConnectString = maskConnectString(m.SourceDBConnectString);
    m.SourceDBPassword = maskText(m.SourceDBPassword);
    m.TargetDBConnectString = maskConnectString(m.TargetDBConnectString);
    m.TargetDBPassword = maskText(m.TargetDBPassword);
    m.SetAgentPassword(maskText(m.GetAgentPassword()));
    m.UDPArgs = maskText(m.UDPArgs);
    return m;
}

Bytes masked(const Bytes& packed) {
    const auto copy = maskedMessage(packed.data(), packed.size());
    EXPECT_TRUE(copy.has_value());
    return copy.value_or(Bytes{});
}

// Bytes in the order they travel: each unit high byte first.
Bytes wireOrder(Bytes bytes) {
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);
    return bytes;
}

bool holds(const Bytes& bytes, const Bytes& needle) {
    return std::search(bytes.begin(), bytes.end(), needle.begin(), needle.end()) != bytes.end();
}

// A text as UTF-16 bytes, low byte first and high byte first.
Bytes utf16le(const char* text) { return bytesOf(ZQSTRING(text)); }
Bytes utf16be(const char* text) { return wireOrder(utf16le(text)); }

TEST(MaskedMessage, MasksEachSecretAtItsLengthAndNothingElse) {
    ZQKernelMessage kernel = filledKernelMessage();
    kernel.Password = u"p\u00e4ss W0rd";  // a unit beyond ASCII and a blank are masked too
    EXPECT_EQ(masked(kernel.Packed()), maskedKernel(kernel).Packed());
    EXPECT_EQ(maskedKernel(kernel).Password, ZQSTRING("x-xx-XNxx"));

    ZQAgentMessage agent = agentMessage();
    const Bytes hidden = masked(agent.Packed());
    EXPECT_EQ(hidden, maskedAgent(agent).Packed());
    for (const char* secret : kSecrets) EXPECT_FALSE(holds(hidden, utf16le(secret))) << secret;
    for (const char* shown : {"DSN=src;UID=u;PWD=xxxxx", "XxxxxxxN", "XxxxxxxxxN", "PWD=xxxxxx;", "SELECT * FROM"})
        EXPECT_TRUE(holds(hidden, utf16le(shown))) << shown;

    ZQLogMessage log;  // no secret: the copy is the message
    log.BuildMessage = "no connect string here";
    EXPECT_EQ(masked(log.Packed()), log.Packed());
}

// A connect string may be quoted in any text of a message (a return code's
// comment or tokens, a statement, a log entry's command): the traced copy
// shows its password masked in each, and every field keeps its length.
TEST(SecretsAtRest, TracedMessageMasksTheConnectStringInEveryText) {
    const ZQSTRING quoted("DSN=db;PWD=secret1;"), hidden("DSN=db;PWD=xxxxxxN;");
    ZQLogMessage log = zqtest::filledLogMessage(14);
    ZQRC rc = log.GetRC();
    rc.SetMethodName(quoted);
    rc.SetExecutableName(quoted);
    rc.SetSystemMessage(quoted);
    rc.SetHostname(quoted);
    rc.SetComment(quoted);
    rc.SetZQMessage(quoted, "t2", "t3", "t4", "t5", "t6", "t7", "t8", "t9", quoted);
    log.SetRC(rc);
    log.SetSQLStmt1("CONNECT " + quoted);
    log.SetSQLStmt2(quoted);
    log.CLCommand = "run " + quoted;
    log.BuildMessage = quoted;

    const Bytes copy = masked(log.Packed());
    EXPECT_FALSE(holds(copy, utf16le("secret1")));
    ZQLogMessage shown;
    ASSERT_EQ(unpackFrom(shown, copy), 0);
    const ZQRC& r = shown.GetRC();
    for (const ZQSTRING& text : {r.GetMethodName(), r.GetExecutableName(), r.GetSystemMessage(), r.GetHostname(),
                                 r.GetComment(), r.token(0), r.token(9), shown.GetSQLStmt2(),
                                 shown.BuildMessage})
        EXPECT_EQ(text, hidden);
    EXPECT_EQ(r.token(1), ZQSTRING("t2"));
    EXPECT_EQ(shown.GetSQLStmt1(), "CONNECT " + hidden);
    EXPECT_EQ(shown.CLCommand, "run " + hidden);
}

// The printed dump (the fallback file HUBLOGGERC.LOG, the debug dumps) shows
// no password of any text either.
TEST(SecretsAtRest, PrintedMessageMasksTheConnectStringInEveryText) {
    WorkFolder folder;
    const ZQSTRING quoted("DSN=db;PWD=secret1;");
    ZQLogMessage log = zqtest::filledLogMessage(14);
    ZQRC rc = log.GetRC();
    rc.SetSystemMessage(quoted);
    rc.SetComment(quoted);
    rc.SetZQMessage(quoted);
    log.SetRC(rc);
    log.SetSQLStmt1(quoted);
    log.CLCommand = quoted;
    log.BuildMessage = quoted;
    log.Print(folder.path("dump.txt").c_str());
    const std::string text = folder.read("dump.txt");
    EXPECT_EQ(text.find("secret1"), std::string::npos) << text;
    for (const char* line : {"   ZQRC System Message : DSN=db;PWD=xxxxxxN;\n", "             SQLStmt1 : DSN=db;PWD=xxxxxxN;\n",
                             "            CL Command : DSN=db;PWD=xxxxxxN;\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
}

TEST(MaskedMessage, BytesBehindTheLastFieldAreMasked) {
    ZQKernelMessage kernel = filledKernelMessage();
    Bytes trailing = kernel.Packed();
    const Bytes extra = utf16le("Tailpass9");
    trailing.insert(trailing.end(), extra.begin(), extra.end());
    trailing.push_back('k');  // an odd byte
    const Bytes hidden = masked(trailing);
    ASSERT_EQ(hidden.size(), trailing.size());
    EXPECT_TRUE(holds(hidden, utf16le("XxxxxxxxN")));
    EXPECT_EQ(hidden.back(), '-');
    EXPECT_FALSE(holds(hidden, utf16le("Tailpass9")));

    // A type this system does not know: nothing behind the base part is read,
    // so all of it is masked.
    ZQBaseMessage base;
    Bytes foreign = base.Packed();
    const Bytes typeField = utf16le("000011");  // the type, behind the id and the release
    const auto at = std::search(foreign.begin() + 42, foreign.end(), typeField.begin(), typeField.end());
    ASSERT_NE(at, foreign.end());
    at[10] = '7';
    foreign.insert(foreign.end(), extra.begin(), extra.end());
    const Bytes hiddenForeign = masked(foreign);
    EXPECT_TRUE(holds(hiddenForeign, utf16le("XxxxxxxxN")));
}

TEST(MaskedMessage, WhatCannotBeReadIsNotShown) {
    ZQAgentMessage agent = agentMessage();
    const Bytes packed = agent.Packed();
    const Bytes text = utf16le("STOP RECEIVING PWD=secret");
    for (const Bytes& bytes : {Bytes(packed.begin(), packed.end() - 2), text, Bytes{}}) {
        EXPECT_FALSE(maskedMessage(bytes.data(), bytes.size()).has_value()) << bytes.size();
    }
}

// The apply program's password file in SQLStmt2 of the run-subscription
// command, and a program's argument string, are masked whole: their
// passwords have no key that would mark them.
TEST(MaskedMessage, TheArgumentStringAndTheApplyPasswordFileAreMaskedWhole) {
    const ZQSTRING file("AQ1.PWD;SERVER=SRC USER=u PWD=Filepass6;"), command("jvbapply AQ1 CTL copyonce");
    for (const int code : {AGENT_RUN_JR_SUBSCRIPTION, AGENT_ACTIVATE_JR_SUBSCRIPTION}) {
        ZQAgentMessage agent = agentMessage();
        agent.SetSubCommand(code);
        agent.SetSQLStmt1(command);
        agent.SetSQLStmt2(file);
        ZQAgentMessage expected = maskedAgent(agent);
        expected.SetSQLStmt2(code == AGENT_RUN_JR_SUBSCRIPTION ? maskText(file) : maskConnectString(file));
        const Bytes hidden = masked(agent.Packed());
        EXPECT_EQ(hidden, expected.Packed()) << code;
        EXPECT_FALSE(holds(hidden, utf16le("Argpass4"))) << code;
        EXPECT_EQ(holds(hidden, utf16le("SERVER=SRC")), code != AGENT_RUN_JR_SUBSCRIPTION) << code;
        EXPECT_TRUE(holds(hidden, utf16le("jvbapply AQ1"))) << code;

        const std::string printed = [&] {
            testing::internal::CaptureStdout();
            agent.Print("");
            return testing::internal::GetCapturedStdout();
        }();
        EXPECT_EQ(printed.find("Argpass4"), std::string::npos) << code;
        EXPECT_EQ(printed.find("Filepass6"), std::string::npos) << code;
        EXPECT_EQ(printed.find("SERVER=SRC") == std::string::npos, code == AGENT_RUN_JR_SUBSCRIPTION) << code;
    }
}

// One hexTrace dump read back from captured output: its title and bytes.
struct HexDump {
    std::string title;
    Bytes bytes;
};

// Rows are "<offset> <word> <word> <word> <word>  - <chars>" with each word
// of four bytes low byte first, then the last 1 to 16 bytes one by one.
// Lines of other threads between the rows are passed over.
std::vector<HexDump> hexDumps(const std::string& out) {
    std::vector<HexDump> dumps;
    std::istringstream in(out);
    const auto isRow = [](const std::string& line) {
        return line.size() > 9 && line[8] == ' ' &&
               line.find_first_not_of("0123456789ABCDEF") == 8;
    };
    for (std::string line; std::getline(in, line);) {
        const auto head = line.find("vmglobal::hexTrace():");
        if (head == std::string::npos) continue;
        HexDump dump{line.substr(head + 21), {}};
        std::size_t length = 0;
        while (std::getline(in, line) && std::sscanf(line.c_str(), "Buffer length = %zu", &length) != 1) {}
        while (dump.bytes.size() < length && std::getline(in, line)) {
            if (!isRow(line)) continue;
            if (length - dump.bytes.size() > 16) {
                unsigned offset = 0, w[4];
                if (std::sscanf(line.c_str(), "%X %X %X %X %X", &offset, &w[0], &w[1], &w[2], &w[3]) != 5) break;
                for (unsigned word : w)
                    for (int b = 0; b < 4; ++b) dump.bytes.push_back(static_cast<unsigned char>(word >> (8 * b)));
            } else {
                for (std::size_t i = 9; dump.bytes.size() < length && i + 1 < line.size(); ++i) {
                    if (line[i] == ' ') continue;
                    dump.bytes.push_back(static_cast<unsigned char>(std::stoi(line.substr(i, 2), nullptr, 16)));
                    ++i;
                }
            }
        }
        dumps.push_back(dump);
    }
    return dumps;
}

// The transport's traces at level 4 while a message goes from a sending
// socket to a queue of this test.
class TransportTraceMasking : public QueueFixture {
protected:
    void TearDown() override {
        setDebugBasert(0);
        QueueFixture::TearDown();
    }

    // Sends the message, receives it into got, and returns what was traced.
    std::string sendTraced(ZQBaseMessage& message, ZQBaseMessage& got) {
        addressToQueue(message);
        setDebugBasert(4);
        testing::internal::CaptureStdout();
        const ZQRC sent = message.Send();
        const ZQRC received = sent == 0 ? queue_.Receive(got, kWait) : sent;
        setDebugBasert(0);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(sent, 0);
        EXPECT_EQ(received, 0);
        return out;
    }

    // No secret in the 8-bit text, nor in either byte order in any dump; the
    // sent dump and the last received one are the masked wire form.
    static void expectMaskedTraces(const std::string& out, const Bytes& maskedWire) {
        for (const char* secret : kSecrets) EXPECT_EQ(out.find(secret), std::string::npos) << secret;
        const std::vector<HexDump> dumps = hexDumps(out);
        for (const HexDump& dump : dumps)
            for (const char* secret : kSecrets) {
                EXPECT_FALSE(holds(dump.bytes, utf16be(secret))) << dump.title << ": " << secret;
                EXPECT_FALSE(holds(dump.bytes, utf16le(secret))) << dump.title << ": " << secret;
            }
        const HexDump* sentDump = nullptr;
        const HexDump* receivedDump = nullptr;
        for (const HexDump& dump : dumps) {
            if (dump.title == " Sending message in unicode") sentDump = &dump;
            if (dump.title.find("Receiving unicode message in chunks") != std::string::npos) receivedDump = &dump;
        }
        ASSERT_NE(sentDump, nullptr);
        ASSERT_NE(receivedDump, nullptr);
        EXPECT_EQ(sentDump->bytes, maskedWire);
        EXPECT_EQ(receivedDump->bytes, maskedWire);
        EXPECT_NE(out.find("ZQSocket::Send (200) Message: ZQ"), std::string::npos);
        EXPECT_NE(out.find("ZQSocket::Receive (200) Message: ZQ"), std::string::npos);
    }
};

TEST_F(TransportTraceMasking, KernelAndAgentMessagesShowNoPassword) {
    ZQKernelMessage kernel = filledKernelMessage(), gotKernel;
    std::string out = sendTraced(kernel, gotKernel);
    EXPECT_EQ(gotKernel.Password, ZQSTRING("s3cret")) << "the message itself travels unmasked";
    Bytes maskedWire = wireOrder(maskedKernel(kernel).Packed());
    expectMaskedTraces(out, maskedWire);
    EXPECT_TRUE(holds(maskedWire, utf16be("xNxxxx")));

    ZQAgentMessage agent = agentMessage(), gotAgent;
    out = sendTraced(agent, gotAgent);
    EXPECT_EQ(gotAgent.Packed(), agent.Packed());
    maskedWire = wireOrder(maskedAgent(agent).Packed());
    expectMaskedTraces(out, maskedWire);
    for (const char* shown : {"PWD=xxxxx", "PWD=xxxxxx;", "XxxxxxxN", "XxxxxxxxxN"})
        EXPECT_TRUE(holds(maskedWire, utf16be(shown))) << shown;
}

TEST_F(TransportTraceMasking, BlocksAreDumpedMaskedAsTheyArrived) {
    ZQAgentMessage agent = agentMessage();
    const Bytes packed = agent.Packed();
    const Bytes frame = wireFrame(unitsOf(packed));
    setDebugBasert(4);
    testing::internal::CaptureStdout();
    {
        RawSender sender(queue_.GetPort());
        sender.write(frame, 256, std::chrono::milliseconds(5));
    }
    ZQAgentMessage got;
    const ZQRC received = queue_.Receive(got, kWait);
    setDebugBasert(0);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(received, 0);
    EXPECT_EQ(got.Packed(), packed);

    const Bytes maskedWire = wireOrder(masked(packed));
    Bytes blocks;
    for (const HexDump& dump : hexDumps(out)) {
        for (const char* secret : kSecrets) EXPECT_FALSE(holds(dump.bytes, utf16be(secret))) << secret;
        if (dump.title == "Block of unicode data received from socket:")
            blocks.insert(blocks.end(), dump.bytes.begin(), dump.bytes.end());
    }
    EXPECT_EQ(blocks, maskedWire) << "the blocks in order make up the masked message";
    for (const char* secret : kSecrets) EXPECT_EQ(out.find(secret), std::string::npos) << secret;
}

TEST_F(TransportTraceMasking, APayloadThatIsNoMessageIsNotShown) {
    const std::u16string text = ZQSTRING(std::string(120, '.') + "PWD=Rawpass7;" + std::string(120, '.'));
    ZQSocket socket;
    unsigned char* payload = nullptr;
    ASSERT_EQ(socket.InitializeSend(&payload, static_cast<int>(text.size() * 2)), 0);
    std::memcpy(payload, text.data(), text.size() * 2);
    setDebugBasert(4);
    testing::internal::CaptureStdout();
    const ZQRC sent = socket.Send("127.0.0.1", queue_.GetPort());
    ZQBaseMessage none;
    EXPECT_NE(queue_.Receive(none, kWait), 0);  // taken in and traced; it does not unpack
    setDebugBasert(0);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(sent, 0);
    EXPECT_EQ(out.find("Rawpass7"), std::string::npos);
    EXPECT_EQ(out.find("vmglobal::hexTrace()"), std::string::npos) << "nothing of it is dumped";
    EXPECT_NE(out.find("ZQSocket::Send message not shown: the 506 bytes cannot be read as a message"),
              std::string::npos);
    EXPECT_NE(out.find(" Sending message in unicode not shown"), std::string::npos);
    EXPECT_NE(out.find("Received blocks not shown"), std::string::npos);
}

}  // namespace
