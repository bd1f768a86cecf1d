#include "nodefilerewrite.h"

#include <cstring>
#include <optional>
#include <string>

#include "instancecontrol.h"
#include "instlayout.h"
#include "kvtnodes.h"
#include "kvtnumbers.h"
#include "nodefile.h"
#include "profilevalues.h"
#include "sqlocluster.h"
#include "sqlofile.h"
#include "sqloinst.h"
#include "sqlomem.h"
#include "sqlopdb.h"
#include "sqlotext.h"
#include "sqlotime.h"

namespace clusterres {

namespace {

using kvt::inst::isThisComputer;
using kvt::inst::KvtNodeLine;

constexpr int kMaxRetries = 30;       // one count for the lock and the new file
constexpr uint32_t kRetryMs = 2000;
constexpr int kPortLimit = 1000;
constexpr uint32_t kLockOpen = 51;    // a lock file, made when missing
constexpr uint32_t kNewFileOpen = 842;  // written anew, each write synced
constexpr std::size_t kMaxLine = SQLO_KVTNODES_LINE_SIZE - 1;

bool sameComputer(const char* a, const char* b) { return sqlomcpi(a, b, 0) == 0; }

std::string cutAtDot(const char* host) {
    std::string text = host;
    return text.substr(0, text.find('.'));
}

// What the rewrite holds, given back at its end whatever happened.
struct Held {
    SQLO_PREG_HANDLE registry = nullptr;
    SQLO_FHANDLE lock = -1;
    bool locked = false;
    SQLO_KVTNODES* nodes = nullptr;
    ~Held() {
        if (registry) sqloPRegClusterClose(registry);
        if (locked) sqloflock(lock, 3, 0);
        if (lock >= 0) sqloclose(lock);
        if (nodes) sqlofmblkEx(nodes);
    }
};

// One failure that is tried again: false when the tries are used up (or the
// run was cancelled), after the pause otherwise.
bool retry(int& failures, WorkerRun* run) {
    if (++failures >= kMaxRetries) return false;
    if (run) return run->pause(kRetryMs);
    sqlorest(kRetryMs);
    return true;
}

// The lowest logical port that no other node of this computer uses, below
// 1000; 1000 when all are taken.
int freePort(const SQLO_KVTNODES& nodes, int node) {
    for (int port = 0; port < kPortLimit; ++port) {
        bool taken = false;
        for (uint32_t i = 0; i < nodes.count && !taken; ++i) {
            const SQLO_KVTNODE& l = nodes.lines[i];
            taken = l.node != node && isThisComputer(l.computer) && l.port == port;
        }
        if (!taken) return port;
    }
    return kPortLimit;
}

// The node that takes port 0 of the computer that the node left: the other
// node there with the lowest port below 1000, the first in file order.
const SQLO_KVTNODE* successorOf(const SQLO_KVTNODES& nodes, const SQLO_KVTNODE& leaving) {
    const SQLO_KVTNODE* best = nullptr;
    for (uint32_t i = 0; i < nodes.count; ++i) {
        const SQLO_KVTNODE& l = nodes.lines[i];
        if (l.node == leaving.node || !sameComputer(l.computer, leaving.computer) || l.port >= kPortLimit) continue;
        if (!best || l.port < best->port) best = &l;
    }
    return best;
}

KvtNodeLine lineOf(const SQLO_KVTNODE& l) {
    KvtNodeLine line;
    line.node = l.node;
    line.host = l.host;
    line.computer = l.computer;
    line.port = l.port;
    line.netname = l.netname;
    line.fields = l.fieldCount;
    return line;
}

// Writes the new node file whole: its open and a failed write are tried
// again on the shared count.
int writeNewFile(const std::string& path, const std::string& content, int& failures, WorkerRun* run) {
    for (;;) {
        SQLO_FHANDLE file = -1;
        int rc = sqloopenp(path.c_str(), kNewFileOpen, 0644, &file);
        if (rc == 0 || rc == SQLO_FILE_EXISTED) {
            size_t written = 0;
            rc = sqlowrite(file, content.data(), content.size(), &written);
            const int closed = sqloclose(file);
            if (rc == 0) rc = closed;
            if (rc == 0) return 0;
        }
        if (!retry(failures, run)) return rc;
    }
}

}  // namespace

int RewriteNodeFile(const ResourceEntry& entry, WorkerRun* run) {
    (void)sqlo_create_init_app_data(950801);
    Held held;
    if (sqloPRegClusterOpen(0, &held.registry) != 0) {
        held.registry = nullptr;
        return kNoClusterRegistry;
    }
    std::string root;
    if (readClusterValue(held.registry, entry.instance, -1, SQLO_ENV_INSTANCE_ROOT, root) != 0 || root.empty())
        return kNoInstanceRoot;
    char computer[SQLO_COMPUTER_NAME_SIZE] = {};
    if (const int rc = sqloGetComputerName(computer)) return rc;
    const std::optional<kvt::inst::InstanceLayout> layout = kvt::inst::InstanceLayout::make(root, entry.instance);
    if (!layout) return SQLO_INSTANCE_NOT_VALID;

    int failures = 0;
    for (;;) {
        const int rc = sqloopenp(layout->nodesLock().c_str(), kLockOpen, 0600, &held.lock);
        if (rc == 0 || rc == SQLO_FILE_EXISTED) break;
        held.lock = -1;
        if (rc != SQLO_FILE_LOCKED || !retry(failures, run)) return rc;
    }
    if (const int rc = sqloflock(held.lock, 1, 0)) return rc;
    held.locked = true;

    if (const int rc = sqloReadKvtnodes(layout->nodesCfg().c_str(), 4, &held.nodes, 5, nullptr, 1,
                                        entry.instance.c_str()))
        return rc;
    char host[SQLO_PDB_HOSTNAME_SIZE] = {};
    if (const int rc = sqloPdbTcpIpGetFullHostName(host, 5)) return rc;

    const SQLO_KVTNODE* own = sqloKvtnodesLine(held.nodes, entry.node);
    if (!own || own->fieldCount < 3) return SQLF_NODES_LINE_NOT_VALID;
    if (isThisComputer(own->computer)) return 0;

    KvtNodeLine moved = lineOf(*own);
    moved.host = cutAtDot(host);
    moved.computer = computer;
    moved.port = freePort(*held.nodes, entry.node);
    moved.fields = own->fieldCount == 5 ? 5 : 4;
    const std::string movedText = kvt::inst::formatKvtnode(moved);

    const SQLO_KVTNODE* successor = own->port == 0 ? successorOf(*held.nodes, *own) : nullptr;
    std::string successorText;
    if (successor) {
        KvtNodeLine taking = lineOf(*successor);
        taking.host = cutAtDot(successor->host);
        taking.port = 0;
        successorText = kvt::inst::formatKvtnode(taking);
    }
    if (movedText.size() > kMaxLine || successorText.size() > kMaxLine) return SQLF_NODES_LINE_NOT_VALID;

    std::string content;
    for (uint32_t i = 0; i < held.nodes->count; ++i) {
        const SQLO_KVTNODE& l = held.nodes->lines[i];
        if (&l == own) content += movedText;
        else if (&l == successor) content += successorText;
        else content.append(l.text, l.textLength);
        content += "\r\n";
    }
    if (const int rc = writeNewFile(layout->nodesNew(), content, failures, run)) return rc;
    // The new file takes the old one's place whole, or the start does not go on.
    if (const int rc = sqlomove(layout->nodesNew().c_str(), layout->nodesCfg().c_str(), 0)) return rc;

    if (successor) {
        char work[SQLO_SERVICE_WORK_SIZE] = {};
        int32_t stopped = 0;
        const std::string service = entry.instance + "-" + std::to_string(successor->node);
        (void)sqloStopKVTService(service.c_str(), work, successor->computer, 151, &stopped);
    }
    return 0;
}

}  // namespace clusterres
