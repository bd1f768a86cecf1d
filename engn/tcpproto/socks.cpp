// The SOCKS version 4 client: the SOCKS server's address, port and user id
// (SOCKSinit), the connect request through it (Rconnect, SOCKSRequest) and
// the reply's verdict (socksVerdict, SOCKSCheckReply): a grant is reply code
// 90 under version byte 0 or 4, and nothing else.
#include <arpa/inet.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "sqloenv.h"
#include "sqloinst.h"
#include "tcpproto.h"
#include "tcpreport.h"
#include "tcpresolve.h"
#include "wsa.h"

using namespace tcpproto;

namespace {

constexpr uint16_t kDefaultSocksPort = 1080;
constexpr size_t kUserIdMax = SQLCC_SOCKS_USER_SIZE - 1;  // 39 characters
constexpr int kSocksVersion = 4;
constexpr int kSocksConnect = 1;
constexpr uint8_t kSocksGranted = 90;
constexpr int kReplySize = 8;

void storeUserId(sqlcc_socks_block* block, const char* text) {
    // At most 39 characters, the rest of the field zero: a longer id is cut.
    std::memset(block->userId, 0, sizeof block->userId);
    std::memcpy(block->userId, text, strnlen(text, kUserIdMax));
}

// Steps 2 and 3: the SOCKS server's address, by name or dotted; false when
// neither works.
bool resolveSocksServer(sqlcc_socks_block* block) {
    const std::string server = block->server ? block->server : "";
    std::vector<uint32_t> addresses;
    const char* method = "gethostbyname";
    int error = resolveHost(server, addresses);
    if (error == 0) {
        block->address = addresses.front();
    } else if (const unsigned long dotted = wsa::inet_addr(server.c_str()); dotted != INADDR_NONE) {
        block->address = static_cast<uint32_t>(dotted);
        method = "inet_addr";
    } else {
        logMessage(Component::Socks, FN_SOCKS_INIT, 100, 3207, kLevelError, {"gethostbyname", error});
        logText(Component::Socks, FN_SOCKS_INIT, 102, server, kLevelError);
        return false;
    }
    logMessage(Component::Socks, FN_SOCKS_INIT, 103, 3215, kLevelInfo,
               {method, server, static_cast<unsigned>(block->address)});
    return true;
}

// Step 4: the "socks" service's port, else 1080.
void socksPort(sqlcc_socks_block* block) {
    if (servent* entry = wsa::getservbyname("socks", "tcp")) {
        block->port = static_cast<uint16_t>(entry->s_port);
        logMessage(Component::Socks, FN_SOCKS_INIT, 104, 3216, kLevelInfo,
                   {"getservbyname", static_cast<int>(ntohs(block->port)), static_cast<int>(block->port)});
    } else {
        block->port = htons(kDefaultSocksPort);
        logMessage(Component::Socks, FN_SOCKS_INIT, 104, 3216, kLevelInfo,
                   {"htons", static_cast<int>(kDefaultSocksPort), static_cast<int>(block->port)});
    }
}

// Reads exactly `size` bytes, restarting interrupted reads: false when the
// partner closes or a read fails first.
bool receiveExactly(int socket, uint8_t* into, int size) {
    for (int got = 0; got < size;) {
        const int count = wsa::recv(socket, reinterpret_cast<char*>(into) + got, size - got, 0);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) {
            if (count == 0) errno = ECONNRESET;
            return false;
        }
        got += count;
    }
    return true;
}

}  // namespace

extern "C" int SOCKSinit(sqlcc_socks_block* block) {
    Trace trace(Component::Socks, FN_SOCKS_INIT);
    std::memset(&block->serverAddress, 0, sizeof block->serverAddress);
    std::memset(block->userId, 0, sizeof block->userId);
    if (!resolveSocksServer(block)) return trace.result(-1);
    socksPort(block);
    // The user id: the system's, else the SOCKS user variable, else "NTUSER".
    // A fallback is a user id as good as the system's: the lookup succeeded.
    char user[256];
    if (sqloguid(user, sizeof user) == 0) {
        storeUserId(block, user);
        logText(Component::Socks, FN_SOCKS_INIT, 105, std::string("SOCKS source userid = ") + block->userId, kLevelInfo);
    } else {
        const char* variable = nullptr;
        sqloGetEnvInternal(SQLO_ENV_SOCKS_USER, &variable);
        storeUserId(block, variable ? variable : "NTUSER");
        logText(Component::Socks, FN_SOCKS_INIT, 107, std::string("SOCKS source userid = ") + block->userId, kLevelInfo);
    }
    block->serverAddress.family = AF_INET;
    block->serverAddress.port = block->port;
    block->serverAddress.address = block->address;
    return trace.result(0);
}

extern "C" int SOCKSCheckReply(uint8_t code) {
    Trace trace(Component::Socks, FN_SOCKS_CHECK_REPLY);
    // Only 90 grants. 91 to 93 are the refusals a server means; any other
    // code is no answer to a SOCKS request (an HTTP server's "HTTP/1.0 400"
    // reads as code 'T'), and taking it for a grant would hand the rest of
    // that text to the caller as the database's bytes.
    return trace.result(code == kSocksGranted ? 0 : -2);
}

int tcpproto::socksVerdict(const uint8_t (&reply)[8]) {
    // The version byte of a reply is 0, as servers write it, or 4, as some
    // echo the request's; any other is no SOCKS version 4 reply at all.
    const bool versionKnown = reply[0] == 0 || reply[0] == kSocksVersion;
    const int verdict = versionKnown ? SOCKSCheckReply(reply[1]) : -2;
    if (verdict != 0)
        logText(Component::Socks, FN_RCONNECT, 145,
                "SOCKS reply version " + std::to_string(reply[0]) + " code " + std::to_string(reply[1]) +
                    ": not a grant (a grant is version 0 or 4, code 90)",
                kLevelError);
    return verdict;
}

extern "C" int SOCKSRequest(int socket, SOCKSRequestRecord* request, sqlcc_socks_block* block) {
    Trace trace(Component::Socks, FN_SOCKS_REQUEST);
    uint8_t head[8];
    head[0] = request->version;
    head[1] = request->command;
    std::memcpy(head + 2, &request->port, 2);
    std::memcpy(head + 4, &request->address, 4);
    if (!sendAll(socket, reinterpret_cast<const char*>(head), sizeof head)) {
        logMessage(Component::Socks, FN_RCONNECT, 110, 3202, kLevelError, {"send", wsa::WSAGetLastError()});
        return trace.result(-1);
    }
    // The user id with its zero byte.
    const int userLength = static_cast<int>(strnlen(block->userId, kUserIdMax)) + 1;
    if (!sendAll(socket, block->userId, userLength)) {
        logMessage(Component::Socks, FN_RCONNECT, 120, 3202, kLevelError, {"send", wsa::WSAGetLastError()});
        return trace.result(-1);
    }
    // The whole 8-byte reply, however the server splits it: bytes of it left
    // unread would open the stream of the connection it grants.
    if (!receiveExactly(socket, request->reply, kReplySize)) {
        logMessage(Component::Socks, FN_RCONNECT, 130, 3202, kLevelError, {"recv", wsa::WSAGetLastError()});
        return trace.result(-1);
    }
    return trace.result(0);
}

extern "C" int Rconnect(int socket, const sqlcc_inet_address* address, int, sqlcc_socks_block* block) {
    Trace trace(Component::Socks, FN_RCONNECT);
    int rc = SOCKSinit(block);
    bool reached = false;
    if (rc < 0) {
        logMessage(Component::Socks, FN_RCONNECT, 80, 3202, kLevelError, {"SOCKSinit", rc});
    } else if (connectSocket(socket, block->serverAddress) != 0) {
        logMessage(Component::Socks, FN_RCONNECT, 90, 3202, kLevelError, {"connect", wsa::WSAGetLastError()});
        rc = -1;
    } else {
        reached = true;
        SOCKSRequestRecord request{};
        request.version = kSocksVersion;
        request.command = kSocksConnect;
        request.port = address->port;
        request.address = address->address;
        rc = SOCKSRequest(socket, &request, block);
        if (rc == 0) rc = socksVerdict(request.reply);
    }
    if (rc == 0) return trace.result(0);
    if (reached)
        logMessage(Component::Socks, FN_RCONNECT, 150, 3214, kLevelError, {"Rconnect", rc, "KVT Target Server"});
    else
        logMessage(Component::Socks, FN_RCONNECT, 140, 3214, kLevelError, {"Rconnect", rc, "SOCKS Server"});
    return trace.result(static_cast<int16_t>(rc));
}
