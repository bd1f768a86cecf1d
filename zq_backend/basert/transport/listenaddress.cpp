#include "listenaddress.h"

#include <arpa/inet.h>

#include <atomic>

#include "ZQSocket.h"
#include "socketerror.h"
#include "zqcodes.h"

namespace {

// Network byte order; read by every listener and send, set at start.
std::atomic<in_addr_t>& current() {
    static std::atomic<in_addr_t> address{htonl(INADDR_LOOPBACK)};
    return address;
}

std::string dotted(in_addr_t address) {
    in_addr in{};
    in.s_addr = address;
    char text[INET_ADDRSTRLEN] = {};
    return inet_ntop(AF_INET, &in, text, sizeof text) ? text : std::string();
}

}  // namespace

ZQRC setListenAddress(const ZQSTRING& address) {
    const std::string text = address.toAscii();
    in_addr parsed{};
    if (text == "*") {
        parsed.s_addr = htonl(INADDR_ANY);
    } else if (inet_pton(AF_INET, text.c_str(), &parsed) != 1) {
        // inet_pton takes only the four dotted decimals: no names, no short forms.
        ZQRC rc;
        ZQSocket::FormatZQRC(rc, "setListenAddress", wsa::kInvalid, zqcode::kSocketBind, address);
        return rc;
    }
    current().store(parsed.s_addr);
    return ZQRC();
}

in_addr_t listenAddressValue() { return current().load(); }

std::string listenAddressText() { return dotted(listenAddressValue()); }

bool listensEverywhere() { return listenAddressValue() == htonl(INADDR_ANY); }

std::string ownListenerHost() { return listensEverywhere() ? dotted(htonl(INADDR_LOOPBACK)) : listenAddressText(); }

void resetListenAddressForTests() { current().store(htonl(INADDR_LOOPBACK)); }
