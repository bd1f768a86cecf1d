// The client layer's connection calls: sqleUCgetConHandle, sqleUCappConnect,
// sqleUCappConnectReset and sqleUCfreeConHandle. A connect sends the peer
// one chain (server attributes, security check, access to the database)
// and reads its answer: the server's attributes fill the connection's
// attributes and reply state, the SQLCARDs the caller's sqlca.
#include <arpa/inet.h>
#include <sys/random.h>

#include <cstring>
#include <string>

#include "clientblock.h"
#include "dssframe.h"
#include "kvtexport.h"
#include "kvtnumbers.h"
#include "sqle.h"
#include "sqlo.h"

namespace kvt::client {

namespace {

constexpr int32_t kSqlCommFailed = -30081;
constexpr int32_t kSqlSystemError = -901;

void setCode(sqlca* ca, int32_t sqlcode, const char* state, const std::string& tokens = {}) {
    sqloinca(ca);
    ca->sqlcode = sqlcode;
    std::memcpy(ca->sqlstate, state, 5);
    const std::size_t n = std::min(tokens.size(), sizeof ca->sqlerrmc);
    std::memcpy(ca->sqlerrmc, tokens.data(), n);
    ca->sqlerrml = int16_t(n);
}

std::string trimmed(const char* text, std::size_t size) {
    std::string s(text, strnlen(text, size));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

void copyText(char* field, std::size_t size, const std::string& text) {
    const std::size_t n = std::min(text.size(), size - 1);
    std::memcpy(field, text.data(), n);
    field[n] = 0;
}

// The server's attributes of EXCSATRD into the blocks.
bool takeAttributes(std::string_view data, ClientBlock& b, SQLEUC_IFBLOCK& block) {
    std::string product, strings[4];  // server strings 1, 2, 3 and 4
    if (!drda::getText(data, product, 8)) return false;
    for (std::string& s : strings)
        if (!drda::getText(data, s, 255)) return false;
    uint16_t levels[9] = {};
    for (uint16_t& l : levels)
        if (!drda::getU16(data, l)) return false;
    int32_t flags = 0;
    uint16_t codePages[3] = {};
    if (!drda::getI32(data, flags)) return false;
    for (uint16_t& c : codePages)
        if (!drda::getU16(data, c)) return false;
    if (data.size() < 1) return false;
    b.server.serverFlag = uint8_t(data[0]);
    SQLEUC_REPLY& r = b.reply;
    r.level20 = levels[0], r.level22 = levels[1], r.level24 = levels[2], r.level26 = levels[3], r.level28 = levels[4];
    r.level30 = levels[5], r.level32 = levels[6], r.level34 = levels[7], r.level36 = levels[8];
    r.flags = uint32_t(flags);
    for (int i = 0; i < 3; ++i) b.attributes.serverCodePages[i] = codePages[i];
    copyText(b.attributes.serverString0, sizeof b.attributes.serverString0, product);
    copyText(b.attributes.serverString1, sizeof b.attributes.serverString1, strings[0]);
    std::memset(b.attributes.serverString2, ' ', sizeof b.attributes.serverString2);
    std::memcpy(b.attributes.serverString2, strings[1].data(), std::min<std::size_t>(strings[1].size(), 8));
    copyText(b.attributes.serverString3, sizeof b.attributes.serverString3, strings[2]);
    copyText(block.serverString4, sizeof block.serverString4, strings[3]);
    return true;
}

// The request of a connect: the server attributes (with the local token),
// the security check and the access.
std::string connectRequest(const std::string& token, const SQLEUC_ATTRIBUTES& a, const std::string& database) {
    std::string excsat, secchk, accrdb;
    drda::putText(excsat, "SQL08015");
    drda::putText(excsat, token);
    drda::putText(secchk, std::string_view(a.user, strnlen(a.user, sizeof a.user)));
    drda::putText(secchk, std::string_view(a.password, strnlen(a.password, sizeof a.password)));
    drda::putText(accrdb, database);
    std::string chain = drda::buildChain(drda::kRequest, 1,
                                         {{drda::kExcsat, excsat}, {drda::kSecchk, secchk}, {drda::kAccrdb, accrdb}});
    explicit_bzero(secchk.data(), secchk.size());
    return chain;
}

// The peer's answer into the blocks and ca: 0, or the refusal's SQL code.
int32_t takeReply(const std::string& reply, ClientBlock& b, SQLEUC_IFBLOCK& block, sqlca* ca) {
    std::vector<drda::DdmObject> objects;
    if (drda::parseChain(reply, objects, nullptr) != drda::Parse::Ok) return kSqlCommFailed;
    bool attributes = false, accessed = false;
    for (const drda::DdmObject& o : objects) {
        if (o.codePoint == drda::kExcsatrd) {
            attributes = takeAttributes(o.data, b, block);
        } else if (o.codePoint == drda::kSqlcard) {
            int32_t sqlcode = 0;
            std::string state, tokens;
            if (!drda::readSqlcard(o.data, sqlcode, state, tokens)) return kSqlCommFailed;
            if (sqlcode < 0) {
                setCode(ca, sqlcode, state.c_str(), tokens);
                return sqlcode;
            }
        } else if (o.codePoint == drda::kAccrdbrm) {
            accessed = true;
        }
    }
    return attributes && accessed ? 0 : kSqlCommFailed;
}

}  // namespace

ClientBlock* blockOf(SQLEUC_IFBLOCK* block) { return block ? static_cast<ClientBlock*>(block->layer) : nullptr; }

}  // namespace kvt::client

using namespace kvt::client;

extern "C" KVT_EXPORT int sqleUCgetConHandle(SQLEUC_IFBLOCK** field, sqlca* ca, int32_t mode, void*) {
    if (ca) sqloinca(ca);
    if (!field || !*field || mode != SQLEUC_MODE_CONNECT) {
        // No stored procedure runs in this process to attach to.
        if (ca) setCode(ca, kvt::client::kSqlSystemError, "58004", "sqleUCgetConHandle");
        return -1;
    }
    SQLEUC_IFBLOCK* block = *field;
    auto* b = new ClientBlock();
    b->requestBuffer.assign(kSendBufferSize, 0);
    b->replyBuffer.assign(kReplyBufferSize, 0);
    b->requestDescriptor.start = b->requestBuffer.data();
    b->reply.requestDescriptor = &b->requestDescriptor;
    b->reply.defaultDescriptor = &b->defaultDescriptor;
    b->reply.replyBuffer = b->replyBuffer.data();
    b->reply.replyBufferSize = kReplyBufferSize;
    b->reply.cmnMgrSlot = &b->cmnMgr;
    b->cmnMgr.server = &b->server;
    b->intfc.interfaceBlock = block;
    b->intfc.replyState = &b->reply;
    b->callbacks.cancel = CallbackArray[0][0];
    b->intfc.callbackTable = &b->callbacks;
    b->attributes.appContext = &b->context;
    block->layer = b;
    block->attributes = &b->attributes;
    block->clientInterface = &b->intfc;
    block->optionRecord = &b->options;
    block->staticData = sqleucThreadRecord();
    block->flags |= 1;
    return 0;
}

extern "C" KVT_EXPORT int sqleUCappConnect(SQLEUC_IFBLOCK* block, sqlca* ca, SQLEUC_CONNECTION* record, void*) {
    ClientBlock* b = blockOf(block);
    if (!ca) return -1;
    if (!b || !record) {
        setCode(ca, kvt::client::kSqlSystemError, "58004", "sqleUCappConnect");
        return -1;
    }
    sqloinca(ca);
    std::string host, service, database, token;
    if (record->targetRecord) {
        host = trimmed(record->targetRecord->host, sizeof record->targetRecord->host);
        service = trimmed(record->targetRecord->service, sizeof record->targetRecord->service);
        database = trimmed(record->targetRecord->database, sizeof record->targetRecord->database);
    } else {
        // In process: a peer of this process's own on a loopback port that
        // takes only the connection presenting this one-time token.
        unsigned char bytes[16];
        if (getrandom(bytes, sizeof bytes, 0) != sizeof bytes) {
            setCode(ca, kvt::client::kSqlSystemError, "58004", "getrandom");
            return -1;
        }
        static const char hex[] = "0123456789abcdef";
        for (unsigned char c : bytes) token += {hex[c >> 4], hex[c & 15]};
        int port = 0;
        if (const int32_t rc = startLocalPeer(*b, token, port)) {
            setCode(ca, rc, "08001", "KVT_DRDA_PEER");
            return -1;
        }
        host = "127.0.0.1";
        service = std::to_string(port);
        database = trimmed(b->attributes.alias, sizeof b->attributes.alias);
    }
    std::string reply;
    int16_t rc = openTransport(host, service, b->comm);
    if (rc == 0) {
        std::string request = connectRequest(token, b->attributes, database);
        rc = exchange(*b->comm, request, reply);
        explicit_bzero(request.data(), request.size());
    }
    const int32_t refused = rc ? kvt::client::kSqlCommFailed : takeReply(reply, *b, *block, ca);
    if (refused) {
        if (ca->sqlcode >= 0) setCode(ca, refused, "08001", "TCP/IP\xFF" + host + "\xFF" + std::to_string(rc));
        endLocalPeer(*b);
        b->comm.reset();
        return -1;
    }
    record->commHandle = b->comm.get();
    record->bufferSize = kSendBufferSize;
    record->waitFlag = 1;
    b->sendDescriptor.start = b->comm->sendBuffer.data();
    b->sendDescriptor.waiting = 0;
    record->sendDescriptor = &b->sendDescriptor;
    record->sendPosition = b->sendDescriptor.start;
    record->sendRoom = kSendBufferSize;
    b->intfc.connectionWord = record;
    return 0;
}

extern "C" KVT_EXPORT int sqleUCappConnectReset(SQLEUC_IFBLOCK* block, sqlca* ca, int32_t, void*) {
    if (ca) sqloinca(ca);
    ClientBlock* b = blockOf(block);
    if (!b || !b->comm) return -1;
    (void)b->comm->connection.close();
    endLocalPeer(*b);
    b->comm.reset();
    return 0;
}

extern "C" KVT_EXPORT int sqleUCfreeConHandle(SQLEUC_IFBLOCK* block) {
    ClientBlock* b = blockOf(block);
    if (!b) return 0;
    sqleucForgetBlock(block);
    endLocalPeer(*b);
    b->comm.reset();
    explicit_bzero(b->attributes.password, sizeof b->attributes.password);
    block->layer = nullptr;
    block->attributes = nullptr;
    block->clientInterface = nullptr;
    block->optionRecord = nullptr;
    delete b;
    return 0;
}
