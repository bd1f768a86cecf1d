#include "wsa.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <utility>
#include <mutex>
#include <new>

#include "servicesfile.h"

namespace wsa {

namespace {

constexpr uint16_t kHighestVersion = 0x0202;

// Fails `times` calls in a row from the Nth call on.
struct CallHook {
    unsigned n = 0;  // 0: not set
    unsigned times = 0;
    int error = 0;
    unsigned seen = 0;
    bool armed() const { return n != 0 && times != 0; }
    bool fires() { return armed() && ++seen >= n && times-- > 0; }
};

struct OptionHook : CallHook {
    int level = 0;
    int name = 0;
};

struct Hooks {
    std::mutex mutex;
    uint16_t grantedVersion = 0;
    int startupFailure = 0;
    Resolver resolver;
    CallHook send;
    unsigned sendsFailed = 0;
    CallHook accept;
    CallHook listen;
    OptionHook option;
    unsigned connectN = 0;
    bool peerSet = false;
    sockaddr_in peer{};
};

std::atomic<int> starts{0};
std::atomic<unsigned> binds{0};
// Set while any send, option or connect hook waits, so that a call without
// hooks costs one atomic load.
std::atomic<bool> callHooksArmed{false};

Hooks& hooks() {
    // Never destroyed (sockets close until the last exit handler), and kept
    // in static storage, not on the heap, so that a library unloaded with a
    // copy of this layer inside leaves nothing behind.
    alignas(Hooks) static unsigned char storage[sizeof(Hooks)];
    static Hooks* h = new (storage) Hooks;
    return *h;
}

void rearm(const Hooks& h) {
    callHooksArmed.store(h.send.armed() || h.accept.armed() || h.listen.armed() || h.option.armed() || h.connectN != 0 || h.peerSet,
                         std::memory_order_release);
}

// Counts one call against a countdown: true on the call it names.
bool countdown(unsigned& n) { return n != 0 && --n == 0; }

struct ErrorPair {
    int system;
    int wsa;
};
constexpr ErrorPair kErrors[] = {
    {ECONNRESET, WSAECONNRESET},       {ENOBUFS, WSAENOBUFS},         {ENOMEM, WSAENOBUFS},
    {EAGAIN, WSAEWOULDBLOCK},          {EADDRINUSE, WSAEADDRINUSE},   {ECONNREFUSED, WSAECONNREFUSED},
    {ETIMEDOUT, WSAETIMEDOUT},         {ENETUNREACH, WSAENETUNREACH}, {EHOSTUNREACH, WSAEHOSTUNREACH},
    {EBADF, WSAEBADF},                 {EACCES, WSAEACCES},           {EFAULT, WSAEFAULT},
    {EINVAL, WSAEINVAL},               {EMFILE, WSAEMFILE},           {EINPROGRESS, WSAEINPROGRESS},
    {EALREADY, WSAEALREADY},           {ENOTSOCK, WSAENOTSOCK},       {EMSGSIZE, WSAEMSGSIZE},
    {ENOPROTOOPT, WSAENOPROTOOPT},     {EPROTONOSUPPORT, WSAEPROTONOSUPPORT},
    {EOPNOTSUPP, WSAEOPNOTSUPP},       {EAFNOSUPPORT, WSAEAFNOSUPPORT}, {EADDRNOTAVAIL, WSAEADDRNOTAVAIL},
    {ENETDOWN, WSAENETDOWN},           {ENETRESET, WSAENETRESET},     {ECONNABORTED, WSAECONNABORTED},
    {EISCONN, WSAEISCONN},             {ENOTCONN, WSAENOTCONN},       {ESHUTDOWN, WSAESHUTDOWN},
};

int resolverError(int eai) {
    switch (eai) {
    case EAI_NONAME: return WSAHOST_NOT_FOUND;
#ifdef EAI_NODATA
    case EAI_NODATA: return WSAHOST_NOT_FOUND;
#endif
    case EAI_AGAIN: return WSATRY_AGAIN;
    default: return WSANO_RECOVERY;
    }
}

int systemResolve(const std::string& name, std::vector<uint32_t>& addresses) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (int rc = getaddrinfo(name.c_str(), nullptr, &hints, &found)) return rc;
    for (addrinfo* a = found; a; a = a->ai_next) {
        const uint32_t address = reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr.s_addr;
        if (std::find(addresses.begin(), addresses.end(), address) == addresses.end()) addresses.push_back(address);
    }
    freeaddrinfo(found);
    return addresses.empty() ? EAI_NONAME : 0;
}

// The entry of the calling thread's last lookup.
struct HostEntry {
    hostent entry{};
    char name[NI_MAXHOST] = {};
    in_addr addresses[kMaxHostAddresses] = {};
    char* list[kMaxHostAddresses + 1] = {};
    char* aliases[1] = {nullptr};
};
thread_local HostEntry t_host;

struct ServiceEntry {
    servent entry{};
    char name[256] = {};
    char protocol[16] = {};
    char* aliases[1] = {nullptr};
};
thread_local ServiceEntry t_service;

thread_local char t_dotted[INET_ADDRSTRLEN];

// Begins a connect that an interrupt hook ends: the connection is asked for
// without waiting and the call reports EINTR, as a signal would leave it.
int interruptedConnect(SOCKET s, const sockaddr* address, int length) {
    const int flags = fcntl(s, F_GETFL);
    if (flags >= 0 && fcntl(s, F_SETFL, flags | O_NONBLOCK) == 0) {
        (void)::connect(s, address, static_cast<socklen_t>(length));
        fcntl(s, F_SETFL, flags);
    }
    errno = EINTR;
    return SOCKET_ERROR;
}

short pollEvents(SOCKET s, const fd_set* readable, const fd_set* writable, const fd_set* failed) {
    short events = 0;
    auto holds = [s](const fd_set* set) {
        return set && std::find(set->fd_array, set->fd_array + std::min(set->fd_count, kFdSetSize), s) !=
                          set->fd_array + std::min(set->fd_count, kFdSetSize);
    };
    if (holds(readable)) events |= POLLIN;
    if (holds(writable)) events |= POLLOUT;
    if (holds(failed)) events |= POLLPRI;
    return events;
}

// Keeps in the set only the sockets whose poll entry shows `ready`.
void keepReady(fd_set* set, const std::vector<pollfd>& polled, short ready) {
    if (!set) return;
    unsigned kept = 0;
    for (unsigned i = 0; i < std::min(set->fd_count, kFdSetSize); ++i) {
        const SOCKET s = set->fd_array[i];
        auto entry = std::find_if(polled.begin(), polled.end(), [s](const pollfd& p) { return p.fd == s; });
        if (entry != polled.end() && (entry->revents & ready)) set->fd_array[kept++] = s;
    }
    set->fd_count = kept;
}

}  // namespace

int WSAStartup(uint16_t requested, WSADATA* data) {
    if (!data) return WSAEFAULT;
    uint16_t granted;
    {
        Hooks& h = hooks();
        std::lock_guard lock(h.mutex);
        if (int failure = std::exchange(h.startupFailure, 0)) return failure;
        granted = h.grantedVersion;
    }
    if (granted == 0) {
        const unsigned major = requested & 0xFF, minor = requested >> 8;
        granted = major > 2 || (major == 2 && minor > 2) ? kHighestVersion : requested;
    }
    std::memset(data, 0, sizeof *data);
    data->wVersion = granted;
    data->wHighVersion = kHighestVersion;
    std::strcpy(data->szDescription, "Windows Sockets over BSD sockets");
    std::strcpy(data->szSystemStatus, "Running");
    starts.fetch_add(1);
    return 0;
}

int WSACleanup() {
    for (int now = starts.load(); now > 0;)
        if (starts.compare_exchange_weak(now, now - 1)) return 0;
    WSASetLastError(WSANOTINITIALISED);
    return SOCKET_ERROR;
}

int errorOf(int systemError) {
    if (systemError >= 10000) return systemError;
    for (const ErrorPair& pair : kErrors)
        if (pair.system == systemError) return pair.wsa;
    return systemError;  // EINTR (4), EPIPE (32) and the rest keep the system's number
}

int WSAGetLastError() { return errorOf(errno); }

void WSASetLastError(int error) { errno = error; }

hostent* gethostbyname(const char* name) {
    if (!name) {
        WSASetLastError(WSAEFAULT);
        return nullptr;
    }
    Resolver resolver;
    {
        Hooks& h = hooks();
        std::lock_guard lock(h.mutex);
        resolver = h.resolver;
    }
    std::vector<uint32_t> addresses;
    const int rc = resolver ? resolver(name, addresses) : systemResolve(name, addresses);
    if (rc != 0 || addresses.empty()) {
        WSASetLastError(rc != 0 ? resolverError(rc) : WSAHOST_NOT_FOUND);
        return nullptr;
    }
    HostEntry& e = t_host;
    std::snprintf(e.name, sizeof e.name, "%s", name);
    const size_t count = std::min<size_t>(addresses.size(), kMaxHostAddresses);
    for (size_t i = 0; i < count; ++i) {
        e.addresses[i].s_addr = addresses[i];
        e.list[i] = reinterpret_cast<char*>(&e.addresses[i]);
    }
    e.list[count] = nullptr;
    e.entry.h_name = e.name;
    e.entry.h_aliases = e.aliases;
    e.entry.h_addrtype = AF_INET;
    e.entry.h_length = sizeof(in_addr);
    e.entry.h_addr_list = e.list;
    return &e.entry;
}

servent* getservbyname(const char* name, const char* protocol) {
    unsigned port = 0;
    if (!name || !win::lookupService(name, port, protocol ? protocol : "")) {
        WSASetLastError(WSANO_DATA);
        return nullptr;
    }
    ServiceEntry& e = t_service;
    std::snprintf(e.name, sizeof e.name, "%s", name);
    std::snprintf(e.protocol, sizeof e.protocol, "%s", protocol ? protocol : "tcp");
    e.entry.s_name = e.name;
    e.entry.s_aliases = e.aliases;
    e.entry.s_port = htons(static_cast<uint16_t>(port));
    e.entry.s_proto = e.protocol;
    return &e.entry;
}

unsigned long inet_addr(const char* text) { return text ? ::inet_addr(text) : INADDR_NONE; }

char* inet_ntoa(in_addr address) {
    ::inet_ntop(AF_INET, &address, t_dotted, sizeof t_dotted);
    return t_dotted;
}

int gethostname(char* name, int length) {
    if (!name || length <= 0) {
        WSASetLastError(WSAEFAULT);
        return SOCKET_ERROR;
    }
    return ::gethostname(name, static_cast<size_t>(length)) == 0 ? 0 : SOCKET_ERROR;
}

SOCKET socket(int family, int type, int protocol) {
    const int s = ::socket(family, type | SOCK_CLOEXEC, protocol);
    return s < 0 ? INVALID_SOCKET : s;
}

int connect(SOCKET s, const sockaddr* address, int length) {
    if (callHooksArmed.load(std::memory_order_acquire)) {
        Hooks& h = hooks();
        std::unique_lock lock(h.mutex);
        if (countdown(h.connectN)) {
            rearm(h);
            lock.unlock();
            return interruptedConnect(s, address, length);
        }
    }
    return ::connect(s, address, static_cast<socklen_t>(length)) == 0 ? 0 : SOCKET_ERROR;
}

int setsockopt(SOCKET s, int level, int name, const void* value, int length) {
    if (callHooksArmed.load(std::memory_order_acquire)) {
        Hooks& h = hooks();
        std::lock_guard lock(h.mutex);
        if (h.option.level == level && h.option.name == name && h.option.fires()) {
            rearm(h);
            errno = h.option.error;
            return SOCKET_ERROR;
        }
    }
    return ::setsockopt(s, level, name, value, static_cast<socklen_t>(length)) == 0 ? 0 : SOCKET_ERROR;
}

int getsockopt(SOCKET s, int level, int name, void* value, int* length) {
    socklen_t size = length ? static_cast<socklen_t>(*length) : 0;
    if (::getsockopt(s, level, name, value, &size) != 0) return SOCKET_ERROR;
    if (length) *length = static_cast<int>(size);
    return 0;
}

int getpeername(SOCKET s, sockaddr* address, int* length) {
    socklen_t size = length ? static_cast<socklen_t>(*length) : 0;
    if (::getpeername(s, address, &size) != 0) return SOCKET_ERROR;
    if (callHooksArmed.load(std::memory_order_acquire)) {
        Hooks& h = hooks();
        std::lock_guard lock(h.mutex);
        if (h.peerSet && size >= sizeof h.peer) std::memcpy(address, &h.peer, sizeof h.peer);
    }
    if (length) *length = static_cast<int>(size);
    return 0;
}

int getsockname(SOCKET s, sockaddr* address, int* length) {
    socklen_t size = length ? static_cast<socklen_t>(*length) : 0;
    if (::getsockname(s, address, &size) != 0) return SOCKET_ERROR;
    if (length) *length = static_cast<int>(size);
    return 0;
}

int ioctlsocket(SOCKET s, long command, unsigned long* argument) {
    if (command != FIONBIO_COMMAND || !argument) {
        WSASetLastError(WSAEINVAL);
        return SOCKET_ERROR;
    }
    const int flags = fcntl(s, F_GETFL);
    if (flags < 0) return SOCKET_ERROR;
    const int wanted = *argument ? flags | O_NONBLOCK : flags & ~O_NONBLOCK;
    return wanted == flags || fcntl(s, F_SETFL, wanted) == 0 ? 0 : SOCKET_ERROR;
}

int closesocket(SOCKET s) { return ::close(s) == 0 ? 0 : SOCKET_ERROR; }

int send(SOCKET s, const char* data, int length, int flags) {
    if (length < 0) {
        WSASetLastError(WSAEINVAL);
        return SOCKET_ERROR;
    }
    if (callHooksArmed.load(std::memory_order_acquire)) {
        Hooks& h = hooks();
        std::lock_guard lock(h.mutex);
        if (h.send.fires()) {
            ++h.sendsFailed;
            rearm(h);
            errno = h.send.error;
            return SOCKET_ERROR;
        }
    }
    const ssize_t sent = ::send(s, data, static_cast<size_t>(length), flags | MSG_NOSIGNAL);
    return sent < 0 ? SOCKET_ERROR : static_cast<int>(sent);
}

int recv(SOCKET s, char* data, int length, int flags) {
    if (length < 0) {
        WSASetLastError(WSAEINVAL);
        return SOCKET_ERROR;
    }
    const ssize_t count = ::recv(s, data, static_cast<size_t>(length), flags);
    return count < 0 ? SOCKET_ERROR : static_cast<int>(count);
}

int bind(SOCKET s, const sockaddr* address, int length) {
    binds.fetch_add(1, std::memory_order_relaxed);
    return ::bind(s, address, static_cast<socklen_t>(length)) == 0 ? 0 : SOCKET_ERROR;
}

int listen(SOCKET s, int backlog) {
    if (callHooksArmed.load(std::memory_order_acquire)) {
        Hooks& h = hooks();
        std::lock_guard lock(h.mutex);
        if (h.listen.fires()) {
            rearm(h);
            errno = h.listen.error;
            return SOCKET_ERROR;
        }
    }
    return ::listen(s, backlog) == 0 ? 0 : SOCKET_ERROR;
}

SOCKET accept(SOCKET s, sockaddr* address, int* length) {
    if (callHooksArmed.load(std::memory_order_acquire)) {
        Hooks& h = hooks();
        std::lock_guard lock(h.mutex);
        if (h.accept.fires()) {
            rearm(h);
            errno = h.accept.error;
            return INVALID_SOCKET;
        }
    }
    socklen_t size = length ? static_cast<socklen_t>(*length) : 0;
    const int accepted = ::accept4(s, address, length ? &size : nullptr, SOCK_CLOEXEC);
    if (accepted < 0) return INVALID_SOCKET;
    if (length) *length = static_cast<int>(size);
    return accepted;
}

int recvfrom(SOCKET s, char* data, int length, int flags, sockaddr* from, int* fromLength) {
    if (length < 0) {
        WSASetLastError(WSAEINVAL);
        return SOCKET_ERROR;
    }
    socklen_t size = fromLength ? static_cast<socklen_t>(*fromLength) : 0;
    const ssize_t count = ::recvfrom(s, data, static_cast<size_t>(length), flags, from, fromLength ? &size : nullptr);
    if (count < 0) return SOCKET_ERROR;
    if (fromLength) *fromLength = static_cast<int>(size);
    return static_cast<int>(count);
}

int sendto(SOCKET s, const char* data, int length, int flags, const sockaddr* to, int toLength) {
    if (length < 0) {
        WSASetLastError(WSAEINVAL);
        return SOCKET_ERROR;
    }
    const ssize_t sent =
        ::sendto(s, data, static_cast<size_t>(length), flags | MSG_NOSIGNAL, to, static_cast<socklen_t>(toLength));
    return sent < 0 ? SOCKET_ERROR : static_cast<int>(sent);
}

int select(int, fd_set* readable, fd_set* writable, fd_set* failed, const timeval* timeout) {
    std::vector<pollfd> polled;
    for (const fd_set* set : {readable, writable, failed}) {
        if (!set) continue;
        for (unsigned i = 0; i < std::min(set->fd_count, kFdSetSize); ++i) {
            const SOCKET s = set->fd_array[i];
            if (std::none_of(polled.begin(), polled.end(), [s](const pollfd& p) { return p.fd == s; }))
                polled.push_back({.fd = s, .events = pollEvents(s, readable, writable, failed), .revents = 0});
        }
    }
    int waitMs = -1;
    if (timeout) {
        const long long ms = static_cast<long long>(timeout->tv_sec) * 1000 + (timeout->tv_usec + 999) / 1000;
        waitMs = static_cast<int>(std::clamp<long long>(ms, 0, 0x7FFFFFFF));
    }
    const int rc = ::poll(polled.data(), polled.size(), waitMs);
    if (rc < 0) return SOCKET_ERROR;
    for (const pollfd& p : polled)
        if (p.revents & POLLNVAL) {
            errno = ENOTSOCK;
            return SOCKET_ERROR;
        }
    // A closed or failed socket counts as readable: its read tells what happened.
    keepReady(readable, polled, POLLIN | POLLHUP | POLLERR);
    keepReady(writable, polled, POLLOUT | POLLERR | POLLHUP);
    keepReady(failed, polled, POLLPRI);
    return static_cast<int>((readable ? readable->fd_count : 0) + (writable ? writable->fd_count : 0) +
                            (failed ? failed->fd_count : 0));
}

int __WSAFDIsSet(SOCKET s, fd_set* set) { return pollEvents(s, set, nullptr, nullptr) != 0; }

void FD_ZERO_SET(fd_set* set) { set->fd_count = 0; }

void FD_SET_SOCKET(SOCKET s, fd_set* set) {
    if (set->fd_count < kFdSetSize && !__WSAFDIsSet(s, set)) set->fd_array[set->fd_count++] = s;
}

void setGrantedVersion(uint16_t version) {
    Hooks& h = hooks();
    std::lock_guard lock(h.mutex);
    h.grantedVersion = version;
}

void failNextStartup(int code) {
    Hooks& h = hooks();
    std::lock_guard lock(h.mutex);
    h.startupFailure = code;
}

int startCount() { return starts.load(); }

void setResolver(Resolver resolver) {
    Hooks& h = hooks();
    std::lock_guard lock(h.mutex);
    h.resolver = std::move(resolver);
}

void failSend(unsigned n, int error, unsigned times) {
    Hooks& h = hooks();
    std::lock_guard lock(h.mutex);
    h.send = {n, times, error, 0};
    h.sendsFailed = 0;
    rearm(h);
}

unsigned failedSends() {
    Hooks& h = hooks();
    std::lock_guard lock(h.mutex);
    return h.sendsFailed;
}

void failSetsockopt(int level, int name, unsigned n, int error, unsigned times) {
    Hooks& h = hooks();
    std::lock_guard lock(h.mutex);
    h.option.n = n;
    h.option.times = times;
    h.option.error = error;
    h.option.seen = 0;
    h.option.level = level;
    h.option.name = name;
    rearm(h);
}

void failAccept(unsigned n, int error, unsigned times) {
    Hooks& h = hooks();
    std::lock_guard lock(h.mutex);
    h.accept = {n, times, error, 0};
    rearm(h);
}

unsigned bindCount() { return binds.load(std::memory_order_relaxed); }

void failListen(unsigned n, int error) {
    Hooks& h = hooks();
    std::lock_guard lock(h.mutex);
    h.listen = {n, 1, error, 0};
    rearm(h);
}

void interruptConnect(unsigned n) {
    Hooks& h = hooks();
    std::lock_guard lock(h.mutex);
    h.connectN = n;
    rearm(h);
}

void setPeerName(const sockaddr_in* address) {
    Hooks& h = hooks();
    std::lock_guard lock(h.mutex);
    h.peerSet = address != nullptr;
    if (address) h.peer = *address;
    rearm(h);
}

void resetHooks() {
    Hooks& h = hooks();
    std::lock_guard lock(h.mutex);
    h.grantedVersion = 0;
    h.startupFailure = 0;
    h.resolver = nullptr;
    h.send = {};
    h.accept = {};
    h.listen = {};
    binds.store(0, std::memory_order_relaxed);
    h.option = {};
    h.connectN = 0;
    h.peerSet = false;
    rearm(h);
}

}  // namespace wsa
