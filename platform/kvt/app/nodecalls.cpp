// The node directory calls: catalogue, uncatalogue and scans.
#include "directories.h"
#include "recordtext.h"
#include "kvtexport.h"
#include "noderecords.h"
#include "scantable.h"
#include "sqle.h"
#include "sqlo.h"
#include "sqloinst.h"

namespace kvt::app {

namespace {

// One table for the whole process, built on first use. The open, next and close calls must share
// it, since a handle means something only in the table that gave it out.
ScanTable<sqleninfo_dx>& nodeScans() {
    static ScanTable<sqleninfo_dx> scans;
    return scans;
}

// The entry is built and checked in full before the directory is touched, so a bad record changes
// nothing on disk.
Outcome catalogNode(const sqle_node_struct* node, const void* protocol, bool admin, const sqle_node_ext* ext) {
    std::optional<inst::InstanceLayout> layout;
    if (int32_t rc = currentLayout(layout)) return Outcome(rc);
    inst::DirEntry entry;
    if (Outcome outcome = nodeEntryOf(node, protocol, ext, entry); outcome.failed()) return outcome;
    return addToDirectory(nodeDirectory(*layout, admin), entry);
}

// Reads the whole directory and converts its entries at open time; the table takes them over, and
// the later calls work from the table without reading the directory again.
Outcome openNodeScan(uint16_t* handle, uint16_t scope, uint16_t* count) {
    if (!handle || !count) return badParameter(handle ? "count" : "handle");
    // Tested as a bit and before the exact comparison, so a scope that combines it with another
    // value gets the LDAP answer and not a bad parameter.
    if (scope & SQLE_SCAN_LDAP) return Outcome(SQLE_RC_LDAP_NOT_ENABLED);
    if (scope != SQLE_SCAN_INSTANCE_NODES && scope != SQLE_SCAN_ADMIN_NODES) return badParameter("scope");
    std::optional<inst::InstanceLayout> layout;
    if (int32_t rc = currentLayout(layout)) return Outcome(rc);
    std::vector<inst::DirEntry> entries;
    Outcome outcome = readDirectory(nodeDirectory(*layout, scope == SQLE_SCAN_ADMIN_NODES), entries);
    if (outcome.failed()) return outcome;
    std::vector<sqleninfo_dx> infos(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) fillNodeInfo(entries[i], infos[i]);
    // The count is written after the table has accepted the scan, so a failed open leaves the
    // caller's count as it was. An empty directory is no error here: it goes to the table as an
    // empty list.
    if (int32_t rc = nodeScans().open(std::move(infos), *handle)) return Outcome(rc);
    *count = static_cast<uint16_t>(entries.size());
    return Outcome();
}

}  // namespace

}  // namespace kvt::app

using kvt::app::Outcome;
using kvt::app::report;

// The short form: the instance's directory and no extension record.
extern "C" KVT_EXPORT int sqlectnd_api(struct sqle_node_struct* node, void* protocol, struct sqlca* ca) {
    return report(ca, [&] { return kvt::app::catalogNode(node, protocol, false, nullptr); });
}

extern "C" KVT_EXPORT int sqlectnd_dx(struct sqle_node_struct* node, void* protocol, uint16_t directory,
                                      struct sqle_node_ext* ext, struct sqlca* ca) {
    return report(ca, [&] {
        // Checked here because catalogNode() takes a mere bool, in which any unknown directory
        // value would pass for the instance's.
        if (directory != SQLE_NODE_DIR_ADMIN && directory != SQLE_NODE_DIR_INSTANCE)
            return kvt::app::badParameter("directory");
        return kvt::app::catalogNode(node, protocol, directory == SQLE_NODE_DIR_ADMIN, ext);
    });
}

extern "C" KVT_EXPORT int sqleuncn_api(const char* node, struct sqlca* ca) {
    return report(ca, [&] {
        std::optional<std::string> name = kvt::app::directoryName(node);
        // A null name is reported as empty text, since a string cannot be built from a null
        // pointer.
        if (!name) return Outcome(SQLE_RC_INVALID_NAME, {node ? node : ""});
        std::optional<kvt::inst::InstanceLayout> layout;
        if (int32_t rc = kvt::app::currentLayout(layout)) return Outcome(rc);
        // Works on the instance's directory; a node catalogued in the admin directory is not
        // reached by this call.
        return kvt::app::removeFromDirectory(kvt::app::nodeDirectory(*layout, false), *name);
    });
}

extern "C" KVT_EXPORT int sqlenops_dx(uint16_t* handle, uint16_t scope, uint16_t* count, struct sqlca* ca) {
    return report(ca, [&] { return kvt::app::openNodeScan(handle, scope, count); });
}

extern "C" KVT_EXPORT int sqlengne_dx(uint16_t handle, struct sqleninfo_dx** entry, struct sqlca* ca) {
    return report(ca, [&] {
        // The reference passed to next() is made from this pointer, so null has to be refused
        // first.
        if (!entry) return kvt::app::badParameter("entry");
        return kvt::app::scanOutcome(kvt::app::nodeScans().next(handle, *entry), handle);
    });
}

// A handle the table does not accept is turned into an outcome by scanOutcome(), as for the next
// call.
extern "C" KVT_EXPORT int sqlencls_dx(uint16_t handle, struct sqlca* ca) {
    return report(ca, [&] { return kvt::app::scanOutcome(kvt::app::nodeScans().close(handle), handle); });
}
