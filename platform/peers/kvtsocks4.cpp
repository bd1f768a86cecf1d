// kvtsocks4: a SOCKS version 4 server for the tests of the TCP/IP protocol
// driver. It listens on a loopback port (0: any; the port is printed as the
// first line on standard output), reads each client's 8-byte request and
// its user id (at most 255 bytes and a zero byte), logs the request as one
// line "user=<id> address=<dotted> port=<n>" to the log file, and answers
// by its mode:
//
//   grant     reply code 90, then the connection to the requested address
//             relayed both ways
//   split     the same, the 8-byte reply written in two parts (3 and 5
//             bytes, a pause between them)
//   code0     reply code 0 (no grant: clients refuse it), then relayed
//   refuse91, refuse92, refuse93   that reply code, then close
//   short     4 bytes of a reply, then close
//   garbage   8 bytes that are no reply (version 0, code 0xFF), then close
//   bytes     the bytes of --reply (hexadecimal) in place of a reply, then
//             the connection relayed as for a grant: a server that answers
//             what it likes (another protocol's text, an unknown code or
//             version) and carries on
//
// It ends when its standard input reaches its end (the test closes it).
//
//   kvtsocks4 --port N --mode MODE --log FILE [--reply HEX]
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

namespace {

constexpr size_t kMaxUserId = 255;

struct Options {
    unsigned port = 0;
    std::string mode = "grant";
    std::string log;
    std::string reply;  // the bytes of mode "bytes"
};

// The bytes of a hexadecimal text; false for an odd length or a non-digit.
bool fromHex(const std::string& hex, std::string& bytes) {
    if (hex.size() % 2 != 0) return false;
    for (size_t i = 0; i < hex.size(); i += 2) {
        char* end = nullptr;
        const std::string pair = hex.substr(i, 2);
        const long value = std::strtol(pair.c_str(), &end, 16);
        if (*end != '\0') return false;
        bytes += static_cast<char>(value);
    }
    return true;
}

std::mutex g_logMutex;

void logRequest(const Options& options, const std::string& line) {
    std::lock_guard lock(g_logMutex);
    const int fd = open(options.log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return;
    const std::string text = line + "\n";
    (void)!write(fd, text.data(), text.size());
    close(fd);
}

bool readExactly(int s, void* into, size_t size) {
    for (size_t got = 0; got < size;) {
        const ssize_t n = recv(s, static_cast<char*>(into) + got, size - got, 0);
        if (n <= 0) return false;
        got += static_cast<size_t>(n);
    }
    return true;
}

bool writeAll(int s, const void* data, size_t size) {
    for (size_t sent = 0; sent < size;) {
        const ssize_t n = send(s, static_cast<const char*>(data) + sent, size - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

// The user id up to its zero byte; false for one longer than 255 bytes.
bool readUserId(int s, std::string& user) {
    for (char c; readExactly(s, &c, 1);) {
        if (c == '\0') return true;
        if (user.size() == kMaxUserId) return false;
        user += c;
    }
    return false;
}

// Copies both ways until either side ends.
void relay(int a, int b) {
    pollfd ends[2] = {{.fd = a, .events = POLLIN, .revents = 0}, {.fd = b, .events = POLLIN, .revents = 0}};
    char buffer[65536];
    for (;;) {
        if (poll(ends, 2, -1) < 0) return;
        for (int i = 0; i < 2; ++i) {
            if (!(ends[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const ssize_t n = recv(ends[i].fd, buffer, sizeof buffer, 0);
            if (n <= 0 || !writeAll(ends[1 - i].fd, buffer, static_cast<size_t>(n))) return;
        }
    }
}

int connectTo(uint32_t address, uint16_t port) {
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_addr.s_addr = address;
    target.sin_port = port;
    if (s >= 0 && connect(s, reinterpret_cast<sockaddr*>(&target), sizeof target) == 0) return s;
    if (s >= 0) close(s);
    return -1;
}

void serve(int client, const Options& options) {
    uint8_t request[8];
    std::string user;
    if (!readExactly(client, request, sizeof request) || !readUserId(client, user)) {
        logRequest(options, "refused: a request that is cut or whose user id is too long");
        close(client);
        return;
    }
    uint16_t port;
    uint32_t address;
    std::memcpy(&port, request + 2, 2);
    std::memcpy(&address, request + 4, 4);
    in_addr dotted{address};
    char text[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &dotted, text, sizeof text);
    logRequest(options, "user=" + user + " address=" + text + " port=" + std::to_string(ntohs(port)) +
                            " version=" + std::to_string(request[0]) + " command=" + std::to_string(request[1]));
    uint8_t reply[8] = {0, 90, 0, 0, 0, 0, 0, 0};
    const std::string& mode = options.mode;
    if (mode == "short") {
        writeAll(client, reply, 4);
    } else if (mode == "garbage") {
        const uint8_t junk[8] = {0, 0xFF, 'j', 'u', 'n', 'k', '!', '!'};
        writeAll(client, junk, sizeof junk);
    } else if (mode == "bytes") {
        writeAll(client, options.reply.data(), options.reply.size());
        if (const int target = connectTo(address, port); target >= 0) {
            relay(client, target);
            close(target);
        }
    } else if (mode.rfind("refuse", 0) == 0) {
        reply[1] = static_cast<uint8_t>(std::atoi(mode.c_str() + 6));
        writeAll(client, reply, sizeof reply);
    } else {
        const int target = connectTo(address, port);
        if (target < 0) {
            reply[1] = 91;
            writeAll(client, reply, sizeof reply);
        } else {
            if (mode == "code0") reply[1] = 0;
            if (mode == "split") {
                writeAll(client, reply, 3);
                usleep(50 * 1000);
                writeAll(client, reply + 3, 5);
            } else {
                writeAll(client, reply, sizeof reply);
            }
            relay(client, target);
            close(target);
        }
    }
    close(client);
}

bool parse(int argc, char** argv, Options& options) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        if (name == "--port") options.port = static_cast<unsigned>(std::atoi(argv[i + 1]));
        else if (name == "--mode") options.mode = argv[i + 1];
        else if (name == "--log") options.log = argv[i + 1];
        else if (name != "--reply" || !fromHex(argv[i + 1], options.reply)) return false;
    }
    return argc % 2 == 1 && !options.log.empty() && options.port <= 65535;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) {
        std::fprintf(stderr, "usage: kvtsocks4 --port N --mode MODE --log FILE [--reply HEX]\n");
        return 1;
    }
    signal(SIGPIPE, SIG_IGN);
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(options.port));
    socklen_t length = sizeof address;
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener, 64) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        std::perror("kvtsocks4");
        return 2;
    }
    std::printf("%u\n", ntohs(address.sin_port));
    std::fflush(stdout);
    pollfd waits[2] = {{.fd = listener, .events = POLLIN, .revents = 0}, {.fd = 0, .events = POLLIN, .revents = 0}};
    for (;;) {
        if (poll(waits, 2, -1) < 0) continue;
        if (waits[1].revents) {
            char c;
            if (read(0, &c, 1) <= 0) break;  // the test closed its end
        }
        if (waits[0].revents & POLLIN) {
            const int client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) std::thread(serve, client, options).detach();
        }
    }
    close(listener);
    return 0;
}
