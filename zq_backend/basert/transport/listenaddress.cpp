#include "listenaddress.h"

#include <arpa/inet.h>

#include <atomic>

#include "ZQIniFile.h"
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

ZQRC parseListenAddress(const ZQSTRING& text, in_addr_t& address) {
    const std::string dottedText = text.toAscii();
    in_addr parsed{};
    if (dottedText == "*") {
        parsed.s_addr = htonl(INADDR_ANY);
    } else if (dottedText.find('\0') != std::string::npos || inet_pton(AF_INET, dottedText.c_str(), &parsed) != 1) {
        // inet_pton takes only the four dotted decimals: no names, no short forms.
        ZQRC rc;
        ZQSocket::FormatZQRC(rc, "parseListenAddress", wsa::kInvalid, zqcode::kSocketBind, text);
        return rc;
    }
    address = parsed.s_addr;
    return ZQRC();
}

ZQRC setListenAddress(const ZQSTRING& address) {
    in_addr_t parsed = 0;
    ZQRC rc = parseListenAddress(address, parsed);
    if (rc == 0) current().store(parsed);
    return rc;
}

in_addr_t listenAddressValue() { return current().load(); }

std::string listenAddressText() { return dotted(listenAddressValue()); }

bool listensEverywhere() { return listenAddressValue() == htonl(INADDR_ANY); }

std::string ownListenerHost() { return listensEverywhere() ? dotted(htonl(INADDR_LOOPBACK)) : listenAddressText(); }

ZQRC useListenAddressParameter() {
    ZQIniFile parameters;
    ZQSTRING address;
    // A value that cannot be read is none: the programs listen on loopback.
    if (parameters.ReadRegValue(ZQIniFile::kListenAddress, address) != 0 || address.empty()) return ZQRC();
    return setListenAddress(address);
}

void resetListenAddressForTests() { current().store(htonl(INADDR_LOOPBACK)); }
