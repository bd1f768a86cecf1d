/*
 * Plays the SOCKS server over a local socket pair in one thread. The whole answer is queued and
 * the server's sending side shut before SOCKSRequest runs, so the client finds either its reply or
 * the end of the stream. Afterwards both ends are drained to see what the client sent and what it
 * left unread, and its verdict is held against a rule worked out from the input bytes.
 */
#include "socksreplycheck.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "tcpproto.h"

namespace {

// More than a socket pair's buffer takes at once is of no use to the reader.
constexpr std::size_t kMaxAnswer = 4096;
constexpr char kUser[] = "fuzzuser";

struct Pair {
    int client = -1, server = -1;
    Pair() {
        int ends[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) == 0) client = ends[0], server = ends[1];
    }
    ~Pair() {
        if (client >= 0) close(client);
        if (server >= 0) close(server);
    }
};

// What is left to read at `s` without waiting.
std::string drain(int s) {
    // The other end is still open when this runs, so a blocking recv would hang once the queued
    // bytes were gone.
    fcntl(s, F_SETFL, fcntl(s, F_GETFL) | O_NONBLOCK);
    std::string bytes;
    char buffer[1024];
    for (ssize_t n; (n = recv(s, buffer, sizeof buffer, 0)) > 0;) bytes.append(buffer, static_cast<size_t>(n));
    return bytes;
}

std::string expectedRequest(const SOCKSRequestRecord& request) {
    std::string head(8, '\0');
    head[0] = static_cast<char>(request.version);
    head[1] = static_cast<char>(request.command);
    std::memcpy(head.data() + 2, &request.port, 2);
    std::memcpy(head.data() + 4, &request.address, 4);
    // sizeof kUser counts the terminating zero: 9 bytes after the 8 of the head, 17 in all.
    return head + std::string(kUser, sizeof kUser);
}

}  // namespace

SocksReplyCheck checkSocksReplyInput(const std::uint8_t* data, std::size_t size) {
    SocksReplyCheck check;
    size = std::min(size, kMaxAnswer);
    Pair pair;
    if (pair.client < 0) return {false, false, "no socket pair"};
    if (size && send(pair.server, data, size, MSG_NOSIGNAL) != static_cast<ssize_t>(size))
        return {false, false, "the answer did not fit the socket pair"};
    shutdown(pair.server, SHUT_WR);

    sqlcc_socks_block block{};
    std::memcpy(block.userId, kUser, sizeof kUser);
    SOCKSRequestRecord request{};
    request.version = 4;
    request.command = 1;
    request.port = htons(50000);
    request.address = htonl(0x7F000001);
    const int rc = SOCKSRequest(pair.client, &request, &block);

    if (drain(pair.server) != expectedRequest(request)) check.failure = "the request was not the head and the user id";
    const std::string rest = drain(pair.client);
    if (size < 8) {
        if (rc != -1) check.failure = "a reply cut short was not a failed exchange";
        return check;
    }
    check.complete = true;
    if (rc != 0) return {false, true, "a whole reply was a failed exchange"};
    if (std::memcmp(request.reply, data, 8) != 0) return {false, true, "the reply read is not the server's"};
    if (rest.size() != size - 8) return {false, true, "bytes past the reply were read"};
    check.granted = tcpproto::socksVerdict(request.reply) == 0;
    // The reply is known to equal the first 8 input bytes here, so the rule can read `data`: 0 90
    // and 4 90 are grants, 5 90 and 4 91 are not.
    const bool grant = (data[0] == 0 || data[0] == 4) && data[1] == 90;
    if (check.granted != grant) check.failure = grant ? "a grant was refused" : "a reply that is no grant opened";
    return check;
}
