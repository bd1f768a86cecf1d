// Table spaces and buffer pools: CREATE and ALTER TABLESPACE, CREATE and
// ALTER BUFFERPOOL. Their clauses stand in any order, each at most once.
#include "ddlparser.h"

namespace kvt::sqlfront {

namespace {

constexpr int64_t kMaxCount = INT32_MAX;
constexpr int64_t kMaxPartition = 999;

}  // namespace

Statement Parser::createTableSpace(SourcePos pos, TableSpaceKind kind) {
    CreateTableSpace t;
    t.pos = pos;
    t.kind = kind;
    t.name = name();
    bool managed = false;
    for (;;) {
        const size_t clause = m_at;
        if (accept("IN")) {
            once(!t.nodeGroup.empty(), "IN NODEGROUP", clause);
            if (!accept("NODEGROUP")) acceptWords({"DATABASE", "PARTITION", "GROUP"});
            t.nodeGroup = name();
        } else if (accept("PAGESIZE")) {
            once(t.pageSize != 0, "PAGESIZE", clause);
            t.pageSize = pageSize();
        } else if (acceptWords({"MANAGED", "BY"})) {
            once(managed, "MANAGED BY", clause);
            managed = true;
            t.managedByDatabase = accept("DATABASE");
            if (!t.managedByDatabase) expect("SYSTEM");
            do {
                t.groups.push_back(containerGroup(t.managedByDatabase, false));
            } while (isWord("USING"));
        } else if (accept("EXTENTSIZE")) {
            once(t.extentSize.has_value(), "EXTENTSIZE", clause);
            t.extentSize = storageSize();
        } else if (accept("PREFETCHSIZE")) {
            once(t.prefetchSize.has_value(), "PREFETCHSIZE", clause);
            t.prefetchSize = storageSize();
        } else if (accept("BUFFERPOOL")) {
            once(!t.bufferPool.empty(), "BUFFERPOOL", clause);
            t.bufferPool = name();
        } else if (accept("OVERHEAD")) {
            once(t.overhead.has_value(), "OVERHEAD", clause);
            t.overhead = unsignedNumber();
        } else if (accept("TRANSFERRATE")) {
            once(t.transferRate.has_value(), "TRANSFERRATE", clause);
            t.transferRate = unsignedNumber();
        } else if (isWords({"DROPPED", "TABLE"}) || isWords({"DROP", "TABLE"})) {
            once(t.droppedTableRecovery.has_value(), "DROPPED TABLE RECOVERY", clause);
            t.droppedTableRecovery = droppedTableRecovery();
        } else {
            break;
        }
    }
    if (!managed) fail("MANAGED BY");
    return t;
}

// USING (containers) [ON DBPARTITIONNUMS (...)]. A system-managed table
// space holds paths, a database-managed one files and devices with their
// sizes; ALTER TABLESPACE takes `either`.
ContainerGroup Parser::containerGroup(bool database, bool either) {
    ContainerGroup g;
    g.pos = here();
    if (!either) expect("USING");
    expectSymbol("(");
    do {
        g.containers.push_back(container(database, either));
    } while (acceptSymbol(","));
    expectSymbol(")");
    g.partitions = partitionClause();
    return g;
}

Container Parser::container(bool database, bool either) {
    Container c;
    c.pos = here();
    if (either || database) {
        if (accept("FILE")) c.kind = ContainerKind::File;
        else if (accept("DEVICE")) c.kind = ContainerKind::Device;
        else if (!either) fail("FILE or DEVICE");
    }
    c.name = stringConstant();
    if (c.kind != ContainerKind::Path) c.size = storageSize();
    return c;
}

// n [K|M|G]: pages, or bytes with the unit.
StorageSize Parser::storageSize() {
    StorageSize s;
    s.count = integer(kMaxCount);
    static constexpr struct {
        std::string_view word;
        SizeUnit unit;
    } kUnits[] = {{"K", SizeUnit::K}, {"M", SizeUnit::M}, {"G", SizeUnit::G}};
    for (const auto& u : kUnits) {
        if (accept(u.word)) {
            s.unit = u.unit;
            break;
        }
    }
    return s;
}

// [ON DBPARTITIONNUM[S] | NODE[S] (n [TO m], ...)]
std::vector<PartitionRange> Parser::partitionClause() {
    std::vector<PartitionRange> ranges;
    if (!(isWord("ON") && (isWord("DBPARTITIONNUMS", 1) || isWord("DBPARTITIONNUM", 1) || isWord("NODES", 1) ||
                           isWord("NODE", 1))))
        return ranges;
    m_at += 2;
    expectSymbol("(");
    do {
        PartitionRange r;
        r.first = static_cast<int32_t>(integer(kMaxPartition));
        r.last = accept("TO") ? static_cast<int32_t>(integer(kMaxPartition)) : r.first;
        if (r.last < r.first) fail("a range whose end is not below its start");
        ranges.push_back(r);
    } while (acceptSymbol(","));
    expectSymbol(")");
    return ranges;
}

// DROPPED TABLE RECOVERY ON|OFF. DROP TABLE RECOVERY is read the same: the
// table-space method of the management provider writes that spelling.
bool Parser::droppedTableRecovery() {
    if (!accept("DROPPED")) expect("DROP");
    expectWords({"TABLE", "RECOVERY"});
    if (accept("ON")) return true;
    expect("OFF");
    return false;
}

// CREATE DATABASE PARTITION GROUP (or NODEGROUP) name [ON ALL
// DBPARTITIONNUMS | ON DBPARTITIONNUMS (n [TO m], ...)].
Statement Parser::createPartitionGroup(SourcePos pos) {
    CreatePartitionGroup g;
    g.pos = pos;
    g.name = name();
    if (isWord("ON") && isWord("ALL", 1)) {
        m_at += 2;
        if (!accept("DBPARTITIONNUMS")) expect("NODES");
    } else {
        g.partitions = partitionClause();
    }
    return g;
}

Statement Parser::alterTableSpace(SourcePos pos) {
    AlterTableSpace a;
    a.pos = pos;
    a.name = name();
    do {
        a.alterations.push_back(tableSpaceAlteration());
    } while (peek().kind != TokenKind::End && !isSymbol(";"));
    return a;
}

TableSpaceAlteration Parser::tableSpaceAlteration() {
    static constexpr struct {
        std::string_view word;
        ContainerChange change;
    } kChanges[] = {{"ADD", ContainerChange::Add}, {"EXTEND", ContainerChange::Extend}, {"RESIZE", ContainerChange::Resize}};
    for (const auto& c : kChanges)
        if (accept(c.word)) return ChangeContainers{c.change, containerGroup(false, true)};
    SetTableSpaceOption o;
    o.pos = here();
    if (accept("PREFETCHSIZE")) {
        o.setting = TableSpaceSetting::PrefetchSize;
        o.size = storageSize();
    } else if (accept("OVERHEAD")) {
        o.setting = TableSpaceSetting::Overhead;
        o.number = unsignedNumber();
    } else if (accept("TRANSFERRATE")) {
        o.setting = TableSpaceSetting::TransferRate;
        o.number = unsignedNumber();
    } else if (accept("BUFFERPOOL")) {
        o.setting = TableSpaceSetting::BufferPool;
        o.bufferPool = name();
    } else if (isWord("DROPPED") || isWord("DROP")) {
        o.setting = TableSpaceSetting::DroppedTableRecovery;
        o.on = droppedTableRecovery();
    } else {
        fail("ADD, EXTEND, RESIZE, PREFETCHSIZE, OVERHEAD, TRANSFERRATE, BUFFERPOOL or DROPPED TABLE RECOVERY");
    }
    return o;
}

// n [K]: bytes.
int64_t Parser::pageSize() {
    const int64_t n = integer(kMaxCount);
    return accept("K") ? n * 1024 : n;
}

std::optional<bool> Parser::immediateOrDeferred() {
    if (accept("IMMEDIATE")) return true;
    if (accept("DEFERRED")) return false;
    return std::nullopt;
}

Statement Parser::createBufferPool(SourcePos pos) {
    CreateBufferPool b;
    b.pos = pos;
    b.name = name();
    bool sized = false, all = false;
    for (;;) {
        const size_t clause = m_at;
        if (isWord("IMMEDIATE") || isWord("DEFERRED")) {
            once(b.immediate.has_value(), "IMMEDIATE or DEFERRED", clause);
            b.immediate = immediateOrDeferred();
        } else if (acceptWords({"ALL", "DBPARTITIONNUMS"}) || acceptWords({"ALL", "NODES"})) {
            once(all || !b.nodeGroups.empty(), "a partition clause", clause);
            all = true;
        } else if (accept("NODEGROUP") || acceptWords({"DATABASE", "PARTITION", "GROUP"})) {
            once(all || !b.nodeGroups.empty(), "a partition clause", clause);
            do {
                b.nodeGroups.push_back(name());
            } while (acceptSymbol(","));
        } else if (accept("SIZE")) {
            once(sized, "SIZE", clause);
            sized = true;
            b.size = integer(kMaxCount);
        } else if (accept("EXCEPT")) {
            once(!b.exceptOn.empty(), "EXCEPT ON", clause);
            expect("ON");
            if (!accept("DBPARTITIONNUMS") && !accept("DBPARTITIONNUM") && !accept("NODES")) expect("NODE");
            expectSymbol("(");
            do {
                PartitionSize p;
                p.partition = static_cast<int32_t>(integer(kMaxPartition));
                expect("SIZE");
                p.pages = integer(kMaxCount);
                b.exceptOn.push_back(p);
            } while (acceptSymbol(","));
            expectSymbol(")");
        } else if (accept("NUMBLOCKPAGES")) {
            once(b.numBlockPages.has_value(), "NUMBLOCKPAGES", clause);
            b.numBlockPages = integer(kMaxCount);
            if (accept("BLOCKSIZE")) b.blockSize = integer(kMaxCount);
        } else if (accept("PAGESIZE")) {
            once(b.pageSize != 0, "PAGESIZE", clause);
            b.pageSize = pageSize();
        } else if (isWords({"EXTENDED", "STORAGE"}) || isWords({"NOT", "EXTENDED", "STORAGE"})) {
            once(b.extendedStorage.has_value(), "EXTENDED STORAGE", clause);
            b.extendedStorage = !accept("NOT");
            m_at += 2;
        } else {
            break;
        }
    }
    if (!sized) fail("SIZE");
    return b;
}

Statement Parser::alterBufferPool(SourcePos pos) {
    AlterBufferPool a;
    a.pos = pos;
    a.name = name();
    if (acceptWords({"ADD", "NODEGROUP"}) || acceptWords({"ADD", "DATABASE", "PARTITION", "GROUP"})) {
        a.change = BufferPoolChange::AddNodeGroup;
        a.nodeGroup = name();
        return a;
    }
    if (isWords({"EXTENDED", "STORAGE"}) || isWords({"NOT", "EXTENDED", "STORAGE"})) {
        a.change = BufferPoolChange::ExtendedStorage;
        a.extendedStorage = !accept("NOT");
        m_at += 2;
        return a;
    }
    if (accept("NUMBLOCKPAGES")) {
        a.change = BufferPoolChange::BlockPages;
        a.numBlockPages = integer(kMaxCount);
        if (accept("BLOCKSIZE")) a.blockSize = integer(kMaxCount);
        return a;
    }
    a.change = BufferPoolChange::Size;
    a.immediate = immediateOrDeferred();
    if (accept("DBPARTITIONNUM") || accept("NODE")) a.partition = static_cast<int32_t>(integer(kMaxPartition));
    expect("SIZE");
    a.size = integer(kMaxCount);
    return a;
}

}  // namespace kvt::sqlfront
