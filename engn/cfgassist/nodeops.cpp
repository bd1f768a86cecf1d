// The node directory and the administration node directory, each in its
// cached list of the session: the list enters the session at the first
// reset or read of its kind and then follows every change that the class
// library (local mode), the administration server (remote mode) or nothing
// (system-only mode) accepted.
#include <cstring>
#include <string>

#include "cfgacache.h"
#include "cfgaslots.h"
#include "cfgatrace.h"
#include "cfgcalls.h"

namespace cfga {

namespace {

// What sets the two kinds apart: their tags, the codes forwarded for them,
// the code that generates a name and its prefix.
struct NodeKind {
    const char* addTag;
    const char* deleteTag;
    const char* copyTag;
    const char* prefix;
    int32_t resetCode, readCode, addCode, deleteCode, generatingCode;
};

constexpr NodeKind kNodes{.addTag = "cfgaNode",
                          .deleteTag = "cfgdNode",
                          .copyTag = "cfggNode",
                          .prefix = "NDE",
                          .resetCode = 83,
                          .readCode = 74,
                          .addCode = 9,
                          .deleteCode = 11,
                          .generatingCode = 141};
constexpr NodeKind kAdminNodes{.addTag = "cfgaANod",
                               .deleteTag = "cfgdANod",
                               .copyTag = "cfggANod",
                               .prefix = "DAS",
                               .resetCode = 84,
                               .readCode = 82,
                               .addCode = 80,
                               .deleteCode = 33,
                               .generatingCode = 142};

bool isAdmin(int kind) { return kind == CFG_ADMIN_NODE_DIRECTORY; }
const NodeKind& kindOf(int kind) { return isAdmin(kind) ? kAdminNodes : kNodes; }
cfgList<cfgNode>*& cacheOf(cfgSession& session, int kind) {
    return isAdmin(kind) ? session.adminNodeDirList : session.nodeDirList;
}

// Uncatalogues the node from the directory of the cache it was found in.
// The class library sends an entry to the directory that its node type
// names ('7' the administration node directory), and a cached entry need
// not carry the type of its directory: an administration node added with
// another type, or a node of the node directory whose type is '7', would
// go to the other directory and remove a namesake there.
int uncatalogFrom(const cfgNode& node, int kind, sqlca& ca) {
    cfgNode target;
    target.setName(node.name);
    target.setNodeType(isAdmin(kind) ? CFG_ADMIN_NODE_TYPE : 'U');
    return target.uncatalog(&ca);
}

}  // namespace

int resetNodeDirectory(cfgSession& session, void*, int kind, sqlca& ca) {
    Trace trace(kTraceResetNode);
    cfgList<cfgNode>*& cache = cacheOf(session, kind);
    replaceSlot<cfgNode>(cache, nullptr);
    int rc = 0;
    if (session.connectMode == CFGICA_MODE_LOCAL) {
        rc = cfgResetNodeDirectory(kind, &ca);
    } else if (session.connectMode == CFGICA_MODE_REMOTE) {
        // A failed remote reset leaves no list: the directory's state is not known.
        rc = forwardRequest(session, kindOf(kind).resetCode, nullptr, ca);
        if (rc != 0) return trace.result(rc);
    }
    cache = cfgList<cfgNode>::create();
    return trace.result(rc);
}

int readNodeDirectory(cfgSession& session, void*, int kind, sqlca& ca) {
    Trace trace(kTraceReadNode);
    cfgList<cfgNode>*& cache = cacheOf(session, kind);
    replaceSlot<cfgNode>(cache, nullptr);
    cfgList<cfgNode>* list = nullptr;
    int rc = 0;
    if (session.connectMode == CFGICA_MODE_LOCAL) {
        rc = cfgReadNodeDirectory(kind, &list, &ca);
    } else if (session.connectMode == CFGICA_MODE_REMOTE) {
        rc = forwardRequest(session, kindOf(kind).readCode, &list, ca);
        if (rc != 0) replaceSlot<cfgNode>(list, nullptr);
    }
    // Whatever the status, the session holds a list from now on.
    cache = list ? list : cfgList<cfgNode>::create();
    return trace.result(rc);
}

int addNode(cfgSession& session, void* data, int kind, sqlca& ca) {
    Trace trace(kTraceAddNode);
    const NodeKind& nodes = kindOf(kind);
    cfgList<cfgNode>* cache = cacheOf(session, kind);
    if (!cache) return trace.result(report(ca, CFGICA_RC_INTERNAL, nodes.addTag, kNoCache));
    auto& node = *static_cast<cfgNode*>(data);
    if (!node.name[0] && session.currentCode == nodes.generatingCode) {
        // The caller's node keeps the generated name, also when a later step fails.
        std::string name;
        if (const int rc = generateName(cache, nodes.prefix, nodes.addTag, name, ca)) return trace.result(rc);
        node.setName(name.c_str());
    }
    const int rc = byMode(session, nodes.addCode, &node, ca, [&] { return node.catalog(kind, &ca); });
    if (rc < 0) return trace.result(rc);
    if (const int failed = cacheCopy(*cache, node, nodes.addTag, ca)) return trace.result(failed);
    return trace.result(rc);
}

int deleteNode(cfgSession& session, void* data, int kind, sqlca& ca) {
    Trace trace(kTraceDeleteNode);
    const NodeKind& nodes = kindOf(kind);
    cfgList<cfgNode>* cache = cacheOf(session, kind);
    if (!cache) return trace.result(report(ca, CFGICA_RC_INTERNAL, nodes.deleteTag, kNoCache));
    const std::string name = nameText(data, sizeof cfgNode::name);
    cfgNode* target = findNamed(cache, name.c_str());
    if (!target)
        return trace.result(report(ca, CFGICA_RC_NOT_FOUND, nodes.deleteTag, kNoDiagnostic, name.c_str()));
    const int rc = byMode(session, nodes.deleteCode, data, ca, [&] { return uncatalogFrom(*target, kind, ca); });
    if (rc < 0) return trace.result(rc);
    dropFromCache(*cache, target);
    return trace.result(rc);
}

int changeNode(cfgSession& session, void* data, int kind, sqlca& ca) {
    Trace trace(kTraceChangeNode);
    auto& change = *static_cast<cfgChgNode*>(data);
    if (!change.current) return trace.result(report(ca, CFGICA_RC_INTERNAL, "CFGICA", kNoRequest));
    // The current node is read before anything is removed.
    char name[sizeof cfgNode::name] = {};
    cfgSetText(name, sizeof name, nameText(change.current->name, sizeof name).c_str());
    int rc = deleteNode(session, name, kind, ca);
    if (rc != 0) return trace.result(rc);
    cfgNode replacement(change.replacement);
    rc = addNode(session, &replacement, kind, ca);
    if (rc < 0) {
        // The current node goes back; the caller's sqlca keeps the add's failure.
        cfgNode current(*change.current);
        sqlca scratch{};
        (void)addNode(session, &current, kind, scratch);
    }
    return trace.result(rc);
}

int copyNodes(cfgSession& session, void* data, int kind, sqlca& ca) {
    Trace trace(kTraceCopyNodes);
    return trace.result(copyOutNullWhenEmpty(cacheOf(session, kind), data, kindOf(kind).copyTag, ca));
}

int matchNodes(cfgSession& session, void* data, int kind, sqlca& ca) {
    Trace trace(kTraceMatchNodes);
    auto& request = *static_cast<cfgMatchNode*>(data);
    cfgList<cfgNode>* cache = cacheOf(session, kind);
    if (!cache || cache->count == 0) {
        request.result = nullptr;
        return trace.result(0);
    }
    cfgList<cfgNode>* matched = cfgList<cfgNode>::create();
    if (!matched) return trace.result(report(ca, CFGICA_RC_NO_MEMORY, "cfgfmNod"));
    for (cfgNode* node = cache->first(); node; node = cache->next()) {
        if (!node->isMatch(request.pattern) || matched->append(*node)) continue;
        cfgList<cfgNode>::release(matched);
        return trace.result(report(ca, CFGICA_RC_NO_MEMORY, "cfgfmNod"));
    }
    request.result = matched;
    return trace.result(0);
}

}  // namespace cfga
