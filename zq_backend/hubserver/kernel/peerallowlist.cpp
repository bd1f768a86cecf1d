/*
 * Decides whether a request may reach the kernel, from its command and the address of its sender.
 * AcceptPeer lets commands that change nothing pass at once; for the others peerAllowed tries the
 * server's own host, then the configured row or, when that cannot be read, the agent sites. Host
 * names are resolved during the check and compared as dotted IPv4 text, and a look-up that fails
 * matches nobody.
 */
#include "peerallowlist.h"

#include <netdb.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <sys/socket.h>

#include <string>
#include <vector>

#include "AgentSite.h"
#include "ControlWork.h"
#include "ZQConfiguration.h"
#include "ZQKernel.h"
#include "commandcodes.h"
#include "kernelreport.h"
#include "servercodes.h"

namespace {

constexpr const char* kAllowListRow = "PEERALLOWLIST";

// The dotted IPv4 addresses of a host name or address text.
std::vector<std::string> addressesOf(const std::string& host) {
    std::vector<std::string> found;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // With one socket type named, the resolver does not repeat an address for each type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (host.empty() || getaddrinfo(host.c_str(), nullptr, &hints, &list) != 0) return found;
    for (const addrinfo* a = list; a; a = a->ai_next) {
        char text[INET_ADDRSTRLEN] = {};
        const auto* in = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
        if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) found.emplace_back(text);
    }
    freeaddrinfo(list);
    return found;
}

bool hostIs(const std::string& host, const std::string& sender) {
    // Equal text needs no resolver call, so an entry written as the sender's dotted address
    // matches without name service.
    if (host == sender) return true;
    for (const std::string& address : addressesOf(host))
        if (address == sender) return true;
    return false;
}

std::vector<std::string> entriesOf(const std::string& text) {
    std::vector<std::string> entries;
    std::string current;
    // The added blank closes the last entry: "a, b" gives "a" and "b", and a run of separators
    // adds no empty entry.
    for (const char c : text + ' ') {
        if (c == ' ' || c == ',' || c == '\t') {
            if (!current.empty()) entries.push_back(std::move(current));
            current.clear();
        } else {
            current += c;
        }
    }
    return entries;
}

// The host names of the agent sites; none when they cannot be read.
std::vector<std::string> agentSiteHosts() {
    std::vector<std::string> hosts;
    ControlWork work(ControlWork::LockOnly);  // the shared connection
    // An empty list refuses, so without the control database only the server's own host passes.
    if (work.start() != 0) return hosts;
    AgentSite site;
    for (ZQRC rc = site.listFirst(); rc == 0; rc = site.listNext())
        if (!site.getSiteHostName().empty()) hosts.push_back(site.getSiteHostName().toAscii());
    return hosts;
}

// The server's own host: its scheduler, its jobs and the service stop send
// their requests to the kernel from there.
bool isOwnHost(const std::string& sender, const ZQAddress& kernel) {
    if (sender.rfind("127.", 0) == 0) return true;  // the loopback network
    return sender == kernel.getInetAddress().toAscii() || hostIs(kernel.getHostName().toAscii(), sender);
}

bool isAgentSiteHost(const std::string& sender) {
    for (const std::string& host : agentSiteHosts())
        if (hostIs(host, sender)) return true;
    return false;
}

}  // namespace

bool changesServerState(int command) {
    switch (command) {
    case CANCEL_BE:
    case SHUTDOWN_KERNEL:
    case TOGGLE_SCHEDULE_MODE:
    case UPDATE_CONFIG:
        return true;
    default:
        // The ranges include both ends, so a command code added between them needs an allowed peer
        // without a change here.
        return (command >= POPULATE_BV && command <= IMPORT_COLUMNS && command != CANCEL_BE) ||
               (command >= ALTER_BV_TABLE && command <= SQL_PIPE) ||
               (command >= GET_DB_INFO && command <= DELETE_JR_SUBSCRIPTION);
    }
}

bool peerAllowed(const ZQSTRING& sender, const ZQAddress& kernel) {
    const std::string address = sender.toAscii();
    // Refused before any comparison, as an empty sender would equal an empty kernel address or
    // host name.
    if (address.empty()) return false;
    if (isOwnHost(address, kernel)) return true;
    ZQRC rc;
    const ZQSTRING listed = ZQConfiguration::getValueString(COMP_RTK, kAllowListRow, rc);
    // The agent sites stand in only when the row cannot be read; a row that reads as empty admits
    // no one beyond the own host.
    if (rc != 0) return isAgentSiteHost(address);
    for (const std::string& entry : entriesOf(listed.toAscii()))
        if (hostIs(entry, address)) return true;
    return false;
}

ZQRC ZQKernel::AcceptPeer(const ZQKernelMessage& request, const ZQSTRING& sender) {
    ZQRC rc;
    // The command is tested first, which spares harmless requests the configuration, database and
    // name look-ups; rc is still its initial success value here.
    if (!changesServerState(request.GetCommand()) || peerAllowed(sender, kernelAddress)) return rc;
    // Only who asked and what: the request's own texts stay out of the log.
    logKernelError(rc, "ZQKernel::AcceptPeer", srvcode::kPeerRefused, ZQSTRING(), 0,
                   {sender, ZQSTRING(std::to_string(request.GetCommand()))});
    return rc;
}
