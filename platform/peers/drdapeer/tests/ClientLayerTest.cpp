// The client layer against the DRDA peer over the TCP/IP driver
// (`ctest -R ClientLayer`): a local connection to a store database of a
// test instance (the peer in process, SQLite or PostgreSQL), its query's
// rows as the database holds them, a commit and the reset; a refused
// log-on from the network; and the reply parsers over good, foreign and
// malformed chains.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "targetpaths.h"  // before the fixture: the paths it links
#include "DrdaPeerInstance.h"
#include "dssframe.h"
#include "sqleuc.h"

extern "C" int kvtDrdaPeerServeLocal(int listenSocket, const char* token);

namespace {

namespace drda = kvt::drda;

std::string text(std::string_view value) {
    std::string out;
    drda::putText(out, value);
    return out;
}

// A record and interface block as the natives make them.
struct LayerConnection {
    SQLEUC_CONNECTION record{};
    SQLEUC_IFBLOCK block{};
    SQLEUC_IFBLOCK* field = &block;
    LayerConnection() {
        record.interfaceBlock = &block;
        EXPECT_EQ(sqleUCgetConHandle(&field, &record.ca, SQLEUC_MODE_CONNECT, nullptr), 0);
    }
    ~LayerConnection() {
        (void)sqleUCappConnectReset(&block, &record.ca, 1, nullptr);
        (void)sqleUCfreeConHandle(&block);
    }
    // One request chain and its whole reply.
    std::vector<drda::DdmObject> exchange(const std::vector<drda::DdmObject>& request) {
        const std::string chain = drda::buildChain(drda::kRequest, 2, request);
        uint32_t sent = 0;
        EXPECT_EQ(sqlccsend(record.commHandle, chain.data(), uint32_t(chain.size()), &sent, 121, 0, nullptr), 0);
        EXPECT_EQ(sent, chain.size());
        std::string reply;
        std::vector<drda::DdmObject> objects;
        while (reply.size() < drda::kMaxChain) {
            char* area = nullptr;
            uint32_t received = 0;
            if (sqlccrecv(record.commHandle, &area, 0, &received, 144, 1, 0, 0, nullptr) != 0) break;
            reply.append(area, received);
            if (drda::parseChain(reply, objects, nullptr) == drda::Parse::Ok) return objects;
        }
        ADD_FAILURE() << "no whole reply";
        return objects;
    }
};

// The rows of QRYDTA as "a|b\n" lines (null "-").
std::string rowsOf(const std::vector<drda::DdmObject>& objects) {
    for (const auto& o : objects) {
        if (o.codePoint != drda::kQrydta) continue;
        std::string_view data(o.data);
        int32_t columns = 0, rows = 0;
        EXPECT_TRUE(drda::getI32(data, columns) && drda::getI32(data, rows));
        std::string out;
        for (int32_t r = 0; r < rows; ++r) {
            for (int32_t c = 0; c < columns; ++c) {
                std::string_view peek = data;
                int32_t length = 0;
                drda::getI32(peek, length);
                std::string value = "-";
                if (uint32_t(length) == drda::kNullValue) {
                    data = peek;
                } else {
                    EXPECT_TRUE(drda::getText(data, value));
                }
                out += (c ? "|" : "") + value;
            }
            out += "\n";
        }
        return out;
    }
    return "(no rows)";
}

class ClientLayer : public testing::Test {
protected:
    zqtest::DrdaPeerInstance instance{"JDBCDB",
                                      {"CREATE TABLE t (a INTEGER, b VARCHAR(20))", "INSERT INTO t VALUES (1, 'one')",
                                       "INSERT INTO t VALUES (2, NULL)", "INSERT INTO t VALUES (3, 'three')"}};
};

TEST_F(ClientLayer, ALocalConnectionRunsQueriesOnTheDatabase) {
    ASSERT_TRUE(instance.created()) << instance.createCode();
    LayerConnection c;
    std::strcpy(c.block.attributes->alias, "JDBCDB");
    ASSERT_EQ(sqleUCappConnect(&c.block, &c.record.ca, &c.record, nullptr), 0)
        << c.record.ca.sqlcode << " " << std::string(c.record.ca.sqlerrmc, size_t(c.record.ca.sqlerrml));
    EXPECT_EQ(c.record.ca.sqlcode, 0);
    EXPECT_STREQ(c.block.attributes->serverString0, "SQL08015");
    EXPECT_EQ(c.block.attributes->serverCodePages[0], 1208);
    ASSERT_NE(c.record.commHandle, nullptr);
    EXPECT_EQ(c.record.sendRoom, c.record.bufferSize);

    auto reply = c.exchange({{drda::kOpnqry, text("SELECT a, b FROM t ORDER BY a")}});
    ASSERT_FALSE(reply.empty());
    EXPECT_EQ(reply.front().codePoint, drda::kOpnqryrm);
    EXPECT_EQ(rowsOf(reply), "1|one\n2|-\n3|three\n");

    reply = c.exchange({{drda::kExcsqlstt, text("INSERT INTO t VALUES (4, 'four')")}, {drda::kRdbcmm, ""}});
    ASSERT_GE(reply.size(), 2u);
    EXPECT_EQ(reply[1].codePoint, drda::kEnduowrm);
    reply = c.exchange({{drda::kOpnqry, text("SELECT COUNT(*) FROM t")}});
    EXPECT_EQ(rowsOf(reply), "4\n");

    // A failing statement answers its SQL code, and the session goes on.
    reply = c.exchange({{drda::kOpnqry, text("SELECT * FROM nosuchtable")}});
    ASSERT_EQ(reply.size(), 1u);
    EXPECT_EQ(reply[0].codePoint, drda::kSqlcard);
    reply = c.exchange({{drda::kOpnqry, text("SELECT 5")}});
    EXPECT_EQ(rowsOf(reply), "5\n");
}

TEST_F(ClientLayer, AnUnknownAliasIsRefused) {
    LayerConnection c;
    std::strcpy(c.block.attributes->alias, "NOSUCH");
    EXPECT_EQ(sqleUCappConnect(&c.block, &c.record.ca, &c.record, nullptr), -1);
    EXPECT_EQ(c.record.ca.sqlcode, -1013);
    EXPECT_EQ(c.record.commHandle, nullptr) << "nothing left open";
}

TEST_F(ClientLayer, ARemoteLogOnTheSystemRefusesGivesMinus30082) {
    // A peer of the network's side on a loopback port: it trusts no
    // connection without a user, and checks a user through the log-on.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(fd, 1), 0);
    ASSERT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length), 0);
    std::thread peer([fd] { (void)kvtDrdaPeerServeLocal(fd, ""); });
    {
        LayerConnection c;
        SQLEUC_TARGET target{};
        std::strcpy(target.host, "127.0.0.1");
        std::snprintf(target.service, sizeof target.service, "%u", unsigned(ntohs(address.sin_port)));
        std::strcpy(target.database, "JDBCDB            ");
        c.record.targetRecord = &target;
        std::strcpy(c.block.attributes->user, "nosuchuser-drda");
        std::strcpy(c.block.attributes->password, "not-the-password");
        EXPECT_EQ(sqleUCappConnect(&c.block, &c.record.ca, &c.record, nullptr), -1);
        EXPECT_EQ(c.record.ca.sqlcode, -30082);
        c.record.targetRecord = nullptr;
    }
    peer.join();
}

TEST_F(ClientLayer, TheParsersFindTheirReplyOrSayItIsMissing) {
    SQLEUC_REPLY reply{};
    SQLEUC_SECTION_DESC descriptor{};
    std::vector<char> buffer(1 << 16);
    reply.replyBuffer = buffer.data();
    reply.replyBufferSize = uint32_t(buffer.size());
    reply.defaultDescriptor = &descriptor;
    SQLEUC_UCINTFC intfc{};
    intfc.replyState = &reply;
    auto put = [&](const std::string& chain) {
        std::memcpy(buffer.data(), chain.data(), chain.size());
        reply.replyLength = uint32_t(chain.size());
    };
    std::string rows;
    drda::putI32(rows, 1);
    drda::putI32(rows, 2);
    drda::putText(rows, "x");
    drda::putText(rows, "y");
    put(drda::buildChain(drda::kReply, 1, {{drda::kOpnqryrm, ""}, {drda::kQrydta, rows}}));
    EXPECT_EQ(sqljrParseOpenQueryReply(&intfc), 1);
    EXPECT_EQ(descriptor.codePoint, drda::kOpnqryrm);
    EXPECT_EQ(descriptor.rows, 2u);
    EXPECT_EQ(sqljrParseExecuteReply(&intfc), SQLEUC_RC_NO_REPLY) << "no 0x2219 in it";
    put(drda::buildChain(drda::kReply, 1, {{drda::kRslsetrm, ""}}));
    EXPECT_EQ(sqljrParseExecuteReply(&intfc), 1);
    put(drda::buildChain(drda::kReply, 1, {{drda::kAccrdbrm, ""}}));
    EXPECT_EQ(sqljrParseOpenQueryReply(&intfc), SQLEUC_RC_NO_REPLY);
    // A chain shorter than its lengths is an error, not a reply.
    const std::string whole = drda::buildChain(drda::kReply, 1, {{drda::kOpnqryrm, std::string(100, 'q')}});
    put(whole.substr(0, whole.size() - 10));
    EXPECT_EQ(sqljrParseOpenQueryReply(&intfc), -1);
    reply.replyLength = reply.replyBufferSize + 1;
    EXPECT_EQ(sqljrParseOpenQueryReply(&intfc), -1) << "a length past the buffer";
}

}  // namespace
