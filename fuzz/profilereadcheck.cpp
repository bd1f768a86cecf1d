/*
 * Writes the input to a temporary file, has the configuration library read it as a profile, and
 * checks what comes out in three steps: the entries, the nodes, and the registry lists after an
 * import. Everything goes through cfgica by code number and works on the one session of the
 * process, so the order matters: the session must be in system-only mode first, and the read must
 * come before the contents and the import. Each helper answers with an empty string when its rules
 * hold, otherwise with the text of the rule that broke.
 */
#include "profilereadcheck.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>

#include "cfgaops.h"
#include "cfgica.h"
#include "profileexclusions.h"

namespace {

constexpr int kSectionNameLimit = 255;

// The search stops at the field's width, so a field without a terminator is reported and not read
// past.
bool terminated(const char* field, size_t width) { return std::memchr(field, 0, width) != nullptr; }

// The file every input is written to, one per process.
const std::string& inputFile() {
    // Made once, on the first call, and then reused. mkstemp puts a unique name in place of the
    // X's; its descriptor is closed because later writes open the file by name.
    static const std::string path = [] {
        std::string name = (getenv("TMPDIR") ? std::string(getenv("TMPDIR")) : std::string("/tmp")) +
                           "/profileread.XXXXXX";
        const int fd = mkstemp(name.data());
        if (fd >= 0) close(fd);
        return name;
    }();
    return path;
}

bool startSystemOnlySession() {
    char* message = nullptr;
    char* help = nullptr;
    if (!cfga::currentSession()) {
        cfgSysInst descriptor;
        (void)cfgica(0, &descriptor, &message, &help);  // a start without an instance keeps the session
    }
    // The start is judged by whether a session exists, not by its answer. Code 65 is sent only
    // when the session is not yet in system-only mode, so repeated inputs skip the switch.
    if (!cfga::currentSession()) return false;
    return cfga::currentSession()->connectMode == CFGICA_MODE_SYSTEM || cfgica(65, nullptr, &message, &help) == 0;
}

std::string checkEntry(const cfgAlias& e) {
    for (const cfgString* name : {&e.dbSection, &e.nodeSection, &e.instSection, &e.odbcSection})
        if (name->length() > kSectionNameLimit) return "a section name passes 255 characters";
    if (e.dbSection.length() == 0) return "an entry without its section";
    if (e.dataSourceType != 1 && e.dataSourceType != 2) return "a data-source type neither 1 nor 2";
    // The flag must be 0 or 1, and 1 needs a named section; an entry without a data source may
    // leave that section empty.
    if (e.hasDataSource > 1 || (e.hasDataSource && e.odbcSection.length() == 0)) return "a data source without its section";
    if (e.location != 0 && e.location != '0' && e.location != '1' && e.location != 'D') return "a location not read";
    return "";
}

std::string checkNode(const cfgNode& n) {
    // The texts are checked before the protocol is looked at, since they must end within their
    // fields whatever the protocol.
    if (!terminated(n.name, sizeof n.name) || !terminated(n.remInstName, sizeof n.remInstName) ||
        !terminated(n.wkstnName, sizeof n.wkstnName) || !terminated(n.comment, sizeof n.comment))
        return "a node's text passes its field";
    switch (n.protocol) {
    case CFG_PROTOCOL_NONE: return "";
    case CFG_PROTOCOL_TCPIP:
        // The detail pointer is tested first, because the host and service names are read through
        // it.
        if (!n.tcpip || !terminated(n.tcpip->hostName, sizeof n.tcpip->hostName) ||
            !terminated(n.tcpip->serviceName, sizeof n.tcpip->serviceName))
            return "a TCP/IP node without its detail";
        return "";
    case CFG_PROTOCOL_NETBIOS: return n.netbios && n.netbios->adapter == 1 ? "" : "a NetBIOS node without adapter 1";
    case CFG_PROTOCOL_NPIPE: return n.npipe ? "" : "a named-pipe node without its detail";
    case CFG_PROTOCOL_IPXSPX: return n.ipxspx ? "" : "an IPX/SPX node without its detail";
    case CFG_PROTOCOL_LU: return "";
    default: return "a protocol the reader does not set";
    }
}

// The import into empty registry lists (codes 197 and 198 make them in
// system-only mode), which must hold no refused variable afterwards.
std::string checkImport() {
    char* message = nullptr;
    char* help = nullptr;
    // Both lists are made anew before the import, so that a refused variable found afterwards came
    // from this profile and not from an earlier input.
    if (cfgica(197, nullptr, &message, &help) != 0 || cfgica(198, nullptr, &message, &help) != 0)
        return "the registry lists were not made";
    const int rc = cfgica(48, nullptr, &message, &help);
    if (rc != 0 && rc != CFGICA_RC_IMPORT_INCOMPLETE) return "the import answered " + std::to_string(rc);
    const cfgSession& session = *cfga::currentSession();
    const std::vector<std::string> refused = variablesAProfileMayNotSet();
    // Either list may be null and is then passed over.
    for (cfgList<cfgReg>* list : {session.instanceRegList, session.globalRegList})
        for (const cfgReg* r = list ? list->first() : nullptr; r; r = list->next())
            for (const std::string& name : refused)
                if (cfga::sameName(r->name, name.c_str())) return std::string("the import set ") + r->name;
    return "";
}

}  // namespace

std::vector<std::string> identityVariables() {
    return {std::begin(cfga::kRegistryGlobalIdentity), std::end(cfga::kRegistryGlobalIdentity)};
}

std::vector<std::string> variablesAProfileMayNotSet() {
    std::vector<std::string> names(std::begin(cfga::kRegistryPathVariables), std::end(cfga::kRegistryPathVariables));
    // These names give the type column of kvtenv.def a meaning here: each row becomes an if that
    // adds its variable when the type is PATH. A name may end up in the result twice, which does
    // not matter for a search.
    enum { TEXT, FLAG, NUMBER, PATH };
#define KVT_ENV(constant, number, name, type, levels, dflt, meaning) \
    if (type == PATH) names.emplace_back(name);
#include "kvtenv.def"
#undef KVT_ENV
    for (std::string& name : identityVariables()) names.push_back(std::move(name));
    return names;
}

ProfileReadCheck checkProfileReadInput(const std::uint8_t* data, std::size_t size) {
    ProfileReadCheck check;
    if (!startSystemOnlySession()) return {false, "no session in system-only mode"};
    {
        // The inner block closes the stream, and so flushes it, before the library opens the file.
        std::ofstream out(inputFile(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    cfgProfile profile;
    profile.setName(inputFile().c_str());
    char* message = nullptr;
    char* help = nullptr;
    // A refused profile is no failure; the contents are still fetched and checked after it.
    check.accepted = cfgica(4, &profile, &message, &help) == 0;
    cfgProfileContents contents{};
    if (cfgica(107, &contents, &message, &help) != 0) return {check.accepted, "the contents answered a failure"};
    // The list keeps its own position between first and next, so nothing else may walk it inside
    // this loop.
    for (cfgAlias* e = contents.dbEntries ? contents.dbEntries->first() : nullptr; e && check.failure.empty();
         e = contents.dbEntries->next())
        check.failure = checkEntry(*e);
    for (cfgNode* n = contents.instanceNodes ? contents.instanceNodes->first() : nullptr; n && check.failure.empty();
         n = contents.instanceNodes->next())
        check.failure = checkNode(*n);
    // The lists are released only after the walks, which hold pointers into them, and also when a
    // check has failed; a failed release replaces the earlier text.
    if (cfgica(174, contents.dbEntries, &message, &help) != 0 || cfgica(169, contents.instanceNodes, &message, &help) != 0)
        check.failure = "a list was not released";
    // The import works from the session and not from the lists just released, and runs only when
    // the earlier rules held.
    if (check.failure.empty()) check.failure = checkImport();
    return check;
}
