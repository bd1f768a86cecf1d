// ZQSocket: construction, the process's port range, the frame reservation,
// failure records and the name services. Receiving and sending are in
// ZQSocketReceive.cpp and ZQSocketSend.cpp.
#include "ZQSocket.h"

#include <arpa/inet.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "FrameReceiver.h"
#include "TimeStamp.h"
#include "failure.h"
#include "failureorigin.h"
#include "logdir.h"
#include "servicesfile.h"
#include "socketerror.h"
#include "socketio.h"
#include "trace.h"
#include "zqcodes.h"

std::atomic<int> ZQSocket::firewallMode{0};
unsigned ZQSocket::firewallMinPort = 0;
unsigned ZQSocket::firewallMaxPort = 0;
int ZQSocket::firewallPortCount = 0;
std::atomic<unsigned> ZQSocket::lastFirewallPort{0};

namespace {

// The address as dotted text; 0, or the Windows Sockets number of the failure.
int dottedAddress(const in_addr& address, ZQSTRING& text) {
    char dotted[INET_ADDRSTRLEN];
    if (!inet_ntop(AF_INET, &address, dotted, sizeof dotted)) return winsockError(errno);
    text = ZQSTRING(dotted);
    return 0;
}

// Guards the deciding and the forgetting of the port range.
std::mutex g_rangeMutex;

// The local host's dotted address and the host name it was found for.
struct LocalAddress {
    std::mutex mutex;
    ZQSTRING host;
    ZQSTRING address;  // empty until found
};

LocalAddress& localAddress() {
    static LocalAddress a;
    return a;
}

long openFileLimit() {
    rlimit limit{};
    return getrlimit(RLIMIT_NOFILE, &limit) == 0 ? static_cast<long>(limit.rlim_cur) : -1;
}

}  // namespace

ZQSocket::ZQSocket() {
    BasertTrace trace("ZQSocket::ZQSocket");
    // Nothing to start here: the socket library of this platform needs no
    // start-up, so construction always succeeds.
    if (getDebugBasert() > 3) {
        basertDetail(3, "\tSocket Startup OK, max Sockets", openFileLimit());
        basertDetail(3, "\tszSystemStatus", "Running");
    }
    decidePortRange(*this);
    if (firewallMode.load(std::memory_order_acquire) == 1) basertDetail(3, "\tFireWall Enable", 0L);
}

ZQSocket::~ZQSocket() {
    delete[] gpMySendByteBuffer;
    if (listenSocket >= 0) close(listenSocket);
}

// Reads "TKL_MIN" and "TKL_MAX" once per process, in the first construction.
// A range whose high end lies below its low end is no range.
void ZQSocket::decidePortRange(ZQSocket& socket) {
    if (firewallMode.load(std::memory_order_acquire) != 0) return;
    std::lock_guard<std::mutex> lock(g_rangeMutex);
    if (firewallMode.load(std::memory_order_relaxed) != 0) return;
    unsigned low = 0;
    unsigned high = 0;
    if (socket.GetPortByName("TKL_MIN", low) != 0 || socket.GetPortByName("TKL_MAX", high) != 0 ||
        high < low) {
        basertDetail(3, "\tNo FireWall ", 0L);
        firewallMode.store(2, std::memory_order_release);
        return;
    }
    firewallMinPort = low;
    firewallMaxPort = high;
    firewallPortCount = static_cast<int>(high - low + 1);
    lastFirewallPort.store(low);
    basertDetail(3, "\tFireWall MinPort = ", static_cast<long>(low));
    basertDetail(3, "\tFireWall MaxPort = ", static_cast<long>(high));
    firewallMode.store(1, std::memory_order_release);
}

void ZQSocket::resetPortRangeForTests() {
    std::lock_guard<std::mutex> lock(g_rangeMutex);
    firewallMode.store(0, std::memory_order_release);
}

unsigned ZQSocket::wrapRangePort(unsigned candidate) {
    return candidate > firewallMaxPort ? firewallMinPort : candidate;
}

ZQRC ZQSocket::InitializeSend(unsigned char** payload, int size) {
    BasertTrace trace("ZQSocket::InitializeSend");
    ZQRC rc;
    if (size < 0 || size > kMaxPayload) {
        FormatZQRC(rc, "ZQSocket::InitializeSend", 0, zqcode::kSocketTooLarge,
                   ZQSTRING::number(kMaxPayload), ZQSTRING::number(size));
        basertDetail(3, "Send Byte count is greater than limit, rc=",
                     long{zqcode::kSocketTooLarge});
        return rc;
    }
    auto* frame = new unsigned char[static_cast<std::size_t>(size) + 4];
    delete[] gpMySendByteBuffer;  // a frame reserved before and never sent
    gpMySendByteBuffer = frame;
    const std::uint32_t length = htonl(static_cast<std::uint32_t>(size));
    std::memcpy(frame, &length, 4);
    *payload = frame + 4;
    sendByteCount = size + 4;
    basertDetail(3, "ZQSocket::InitializeSend: Total buffer size = ", static_cast<long>(sendByteCount));
    return rc;
}

void ZQSocket::FormatZQRC(ZQRC& rc, const ZQSTRING& method, int secondaryCode, unsigned int code,
                          const ZQSTRING& token1, const ZQSTRING& token2, const ZQSTRING& token3,
                          const ZQSTRING& token4) {
    fillFailure(rc, {.code = static_cast<int>(code),
                     .secondary = secondaryCode,
                     .domain = secondaryCode == 0      ? ZQRC::WhsSrv
                               : secondaryCode < 10000 ? ZQRC::Windows
                                                       : ZQRC::Sockets,
                     .method = method,
                     .origin = kProcessAndHostOrigin,
                     .tokens = {token1, token2, token3, token4}});
}

ZQRC ZQSocket::GetReceivePort(unsigned int& port) {
    ZQRC rc;
    if (receivePort == -1) {
        FormatZQRC(rc, "ZQSocket::GetReceivePort", 0, zqcode::kSocketNotListening);
        return rc;
    }
    port = static_cast<unsigned>(receivePort);
    return rc;
}

ZQRC ZQSocket::GetHostName(ZQSTRING& name) {
    ZQRC rc;
    if (const int err = readLocalHostName(name); err != 0)
        FormatZQRC(rc, "ZQSocket::GetHostName", winsockError(err), zqcode::kLocalHostName);
    return rc;
}

ZQRC ZQSocket::GetInetAddr(ZQSTRING& address) {
    ZQSTRING host;
    ZQRC rc = GetHostName(host);
    if (rc != 0) return rc;
    // Every request that is sent asks for the address; it is looked up once
    // per host name, as the name is read once (resetLocalHostNameForTests
    // makes a new name, and with it a new look-up, possible).
    LocalAddress& local = localAddress();
    std::lock_guard<std::mutex> lock(local.mutex);
    if (!local.address.empty() && local.host == host) {
        address = local.address;
        return rc;
    }
    in_addr found{};
    if (const int err = resolveHost(host.toAscii(), found); err != 0) {
        FormatZQRC(rc, "ZQSocket::GetInetAddr", err, zqcode::kHostNotResolved, host);
        return rc;
    }
    if (const int err = dottedAddress(found, address); err != 0) {
        FormatZQRC(rc, "ZQSocket::GetInetAddr", err, zqcode::kAddressText, host);
        return rc;
    }
    local.host = host;
    local.address = address;
    return rc;
}

ZQRC ZQSocket::GetHostByName(const ZQSTRING& host, ZQSTRING& canonical, ZQSTRING& address) {
    ZQRC rc;
    std::string name;
    in_addr found{};
    if (const int err = resolveCanonical(host.toAscii(), name, found); err != 0) {
        FormatZQRC(rc, "ZQSocket::GetHostByName", err, zqcode::kHostNotResolved, host);
        return rc;
    }
    ZQSTRING text;
    if (const int err = dottedAddress(found, text); err != 0) {
        FormatZQRC(rc, "ZQSocket::GetHostByName", err, zqcode::kAddressText, host);
        return rc;
    }
    canonical = ZQSTRING(name);
    address = text;
    return rc;
}

ZQRC ZQSocket::GetPortByName(const ZQSTRING& service, unsigned int& port) {
    ZQRC rc;
    if (!win::lookupService(service.toAscii(), port))
        FormatZQRC(rc, "ZQSocket::GetPortByName", wsa::kNoData, zqcode::kServiceNotFound, service);
    return rc;
}

void ZQSocket::LogOutOfSocket() {
    const RWCString path = (setupLogDir() + "HUBLOGGERC.LOG").toAscii();
    std::FILE* log = openLogStreamForAppend(path);
    if (!log) return;
    std::fprintf(log, "Time=%s\n", TimeStamp().toString().toAscii().c_str());
    std::fprintf(log, ">>>> ksbase:: FireWall enable\n");
    std::fprintf(log, ">>>> ksbase:: TKL_MIN=%u\n", firewallMinPort);
    std::fprintf(log, ">>>> ksbase:: TKL_MAX=%u\n", firewallMaxPort);
    std::fprintf(log, ">>>> ksbase:: Out Of Socket\n");
    std::fclose(log);
}
