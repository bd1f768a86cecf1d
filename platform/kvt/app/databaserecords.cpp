/*
 * Converts in both directions between the text fields of a directory entry and the structures of
 * the calls. databaseEntryOf checks a catalogue request and stores its values as text, numbers in
 * decimal; fillDatabaseInfo later reads such an entry back into a fixed-width scan record. Fields
 * that a request does not supply, such as internalName or catalogNode, may be missing, so the
 * reading side has a default for each number and for the type.
 */
#include "databaserecords.h"

#include <cstring>

#include "recordtext.h"
#include "sqlocp.h"

namespace kvt::app {

namespace {

constexpr size_t kPathLimit = 255;
constexpr size_t kPrincipalWidth = 1024;

// Text that is present has to begin with a number, as std::stol requires. Values above 32767
// survive for the unsigned fields: "65001" becomes -535 here, and the caller's cast to uint16_t
// makes it 65001 again.
int16_t number(const inst::DirEntry& entry, const char* field, int16_t unset) {
    const std::string value = entry.get(field);
    return value.empty() ? unset : static_cast<int16_t>(std::stol(value));
}

bool needsNode(char type) { return type == SQLE_REMOTE || type == SQLE_LDAP_ENTRY; }

}  // namespace

void fillDatabaseInfo(const inst::DirEntry& entry, sqledinfo_dx& info) {
    std::memset(&info, 0, sizeof info);
    sqledinfo& e = info.entry;
    putPadded(e.alias, sizeof e.alias, entry.get("alias"));
    putPadded(e.dbname, sizeof e.dbname, entry.get("database"));
    const std::string path = entry.get("path");
    // Leaves a long path out rather than cutting it, since a cut path would name another folder:
    // "/home/inst1" (11 bytes) fits, "/home/inst1/db" (14) does not and appears only in info.path.
    putPadded(e.drive, sizeof e.drive, path.size() <= sizeof e.drive ? path : std::string());
    putPadded(e.intname, sizeof e.intname, entry.get("internalName"));
    putPadded(e.nodename, sizeof e.nodename, entry.get("node"));
    putPadded(e.dbtype, sizeof e.dbtype, entry.get("dbType"));
    putPadded(e.comment, sizeof e.comment, entry.get("comment"));
    e.com_codepage = static_cast<uint16_t>(number(entry, "codepage", 0));
    const std::string type = entry.get("type");
    e.type = type.empty() ? SQLE_INDIRECT : type[0];
    e.authentication = static_cast<uint16_t>(number(entry, "authentication", SQLE_AUTHENTICATION_NOT_SET));
    putPadded(e.glbdbname, sizeof e.glbdbname, entry.get("globalName"));
    putPadded(e.dceprincipal, sizeof e.dceprincipal, entry.get("principal"));
    // Unset is -1 here but 0 for the node number below, so a missing catalogue node can be told
    // from node 0.
    e.cat_nodenum = number(entry, "catalogNode", -1);
    e.nodenum = number(entry, "nodeNumber", 0);
    putTerminated(info.long_dbname, sizeof info.long_dbname, entry.get("longName"));
    putTerminated(info.path, sizeof info.path, path);
}

Outcome databaseEntryOf(const CatalogRequest& request, inst::DirEntry& entry) {
    std::optional<std::string> name = directoryName(request.name);
    if (!name) return Outcome(SQLE_RC_INVALID_NAME, {request.name ? request.name : ""});
    // A null or empty alias means the database's own name. The error below can thus quote
    // request.alias directly: it is reached only when an alias was given.
    std::optional<std::string> alias = request.alias && *request.alias ? directoryName(request.alias) : name;
    if (!alias) return Outcome(SQLE_RC_INVALID_NAME, {request.alias});
    if (request.type < SQLE_INDIRECT || request.type > SQLE_LDAP_ENTRY) return badParameter("type");
    std::optional<std::string> comment = boundedText(request.comment, kCommentWidth);
    if (!comment) return badParameter("comment");
    std::optional<std::string> path = boundedText(request.path, kPathLimit);
    if (!path) return badParameter("path");
    std::optional<std::string> principal = boundedText(request.principal, kPrincipalWidth);
    if (!principal) return badParameter("principal");
    uint32_t codepage = 0;
    // A code page that cannot be found does not fail the call; 0 is stored, the same value that
    // fillDatabaseInfo gives for an unset one.
    if (sqlogetcpcc(nullptr, &codepage) != 0) codepage = 0;
    entry = inst::DirEntry{{"alias", *alias},
                           {"database", *name},
                           {"type", std::string(1, request.type)},
                           {"comment", *comment},
                           {"codepage", std::to_string(codepage)},
                           {"authentication", std::to_string(request.authentication)}};
    // A remote entry without a node names a database of this instance (the
    // catalogue call checks that it is one).
    const bool nodeGiven = request.node && *request.node;
    if (needsNode(request.type) && (nodeGiven || request.type != SQLE_REMOTE)) {
        std::optional<std::string> node = directoryName(request.node);
        // The entry has already been filled at this point, so after a failed outcome callers must
        // not use what it holds.
        if (!node) return Outcome(SQLE_RC_INVALID_NAME, {request.node ? request.node : ""});
        entry.set("node", *node);
    }
    // A global entry names its database by the global name in the path's place.
    entry.set(request.type == SQLE_DCE ? "globalName" : "path", *path);
    if (!principal->empty()) entry.set("principal", *principal);
    return Outcome();
}

}  // namespace kvt::app
