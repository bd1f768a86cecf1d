// The canonical text of the statements on table spaces, buffer pools,
// indexes and the other objects.
#include "ddlprinter.h"

namespace kvt::sqlfront {

namespace {

// The switch has no default, so a compiler can warn about an ObjectKind without a word. The empty
// text after it is for values outside the enumeration. COMMENT, RENAME, GRANT, REVOKE and DROP
// share these words.
std::string_view kindWord(ObjectKind kind) {
    switch (kind) {
        case ObjectKind::Table: return "TABLE";
        case ObjectKind::View: return "VIEW";
        case ObjectKind::Index: return "INDEX";
        case ObjectKind::TableSpace: return "TABLESPACE";
        case ObjectKind::Schema: return "SCHEMA";
        case ObjectKind::Trigger: return "TRIGGER";
        case ObjectKind::Package: return "PACKAGE";
        case ObjectKind::BufferPool: return "BUFFERPOOL";
        case ObjectKind::Column: return "COLUMN";
        case ObjectKind::Constraint: return "CONSTRAINT";
        case ObjectKind::Database: return "DATABASE";
        case ObjectKind::Function: return "FUNCTION";
        case ObjectKind::SpecificFunction: return "SPECIFIC FUNCTION";
        case ObjectKind::SpecificMethod: return "SPECIFIC METHOD";
        case ObjectKind::SpecificProcedure: return "SPECIFIC PROCEDURE";
        case ObjectKind::PartitionGroup: return "DATABASE PARTITION GROUP";
    }
    return "";
}

}  // namespace

// ------------------------------------------------------------------ indexes

void Printer::operator()(const CreateIndex& s) {
    m_out += s.unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ";
    objectName(s.index);
    m_out += " ON ";
    objectName(s.table);
    m_out += " (";
    for (size_t i = 0; i < s.keys.size(); ++i) {
        if (i > 0) m_out += ", ";
        name(s.keys[i].column);
        // Ascending order is left unwritten, so a key with ASC and one without give the same text.
        if (s.keys[i].descending) m_out += " DESC";
    }
    m_out += ')';
    if (!s.include.empty()) {
        m_out += " INCLUDE ";
        nameList(s.include);
    }
    if (s.cluster) m_out += " CLUSTER";
    // The optional is tested, not its value, so a PCTFREE of 0 is still printed.
    if (s.percentFree) {
        m_out += " PCTFREE ";
        integer(*s.percentFree);
    }
    if (s.minPercentUsed) {
        m_out += " MINPCTUSED ";
        integer(*s.minPercentUsed);
    }
    // Three states: allowed, disallowed, and not stated, which prints nothing.
    if (s.allowReverseScans) m_out += *s.allowReverseScans ? " ALLOW REVERSE SCANS" : " DISALLOW REVERSE SCANS";
}

// --------------------------------------------------- table spaces and pools

void Printer::storageSize(const StorageSize& s) {
    // Indexed by the value of the unit, so the entries must follow the order of its enumeration.
    // The count is printed in the unit it was given in, without the conversion that pageSize()
    // makes.
    static constexpr std::string_view kUnits[] = {"", " K", " M", " G"};
    integer(s.count);
    m_out += kUnits[static_cast<size_t>(s.unit)];
}

void Printer::containerGroup(const ContainerGroup& g) {
    m_out += '(';
    for (size_t i = 0; i < g.containers.size(); ++i) {
        const Container& c = g.containers[i];
        if (i > 0) m_out += ", ";
        // A path has neither a keyword nor a size; a file or device has both, as in FILE 'c1'
        // 5000.
        if (c.kind == ContainerKind::File) m_out += "FILE ";
        if (c.kind == ContainerKind::Device) m_out += "DEVICE ";
        quoted(c.name);
        if (c.kind != ContainerKind::Path) {
            m_out += ' ';
            storageSize(c.size);
        }
    }
    m_out += ')';
    // Adds nothing when the group is not tied to partitions.
    partitions(g.partitions);
}

// [ON DBPARTITIONNUMS (n [TO m], ...)]
void Printer::partitions(const std::vector<PartitionRange>& ranges) {
    if (ranges.empty()) return;
    m_out += " ON DBPARTITIONNUMS (";
    for (size_t i = 0; i < ranges.size(); ++i) {
        if (i > 0) m_out += ", ";
        integer(ranges[i].first);
        // A range of one partition is printed as a single number: {0, 0} and {2, 5} give (0, 2 TO
        // 5).
        if (ranges[i].last != ranges[i].first) {
            m_out += " TO ";
            integer(ranges[i].last);
        }
    }
    m_out += ')';
}

void Printer::operator()(const CreatePartitionGroup& s) {
    m_out += "CREATE DATABASE PARTITION GROUP ";
    name(s.name);
    partitions(s.partitions);
}

void Printer::operator()(const CreateTableSpace& s) {
    // The order must match the enumeration of the table space kinds, whose value is the index.
    // Each entry ends in a blank because the name follows directly.
    static constexpr std::string_view kKinds[] = {"CREATE TABLESPACE ", "CREATE LONG TABLESPACE ",
                                                  "CREATE SYSTEM TEMPORARY TABLESPACE ",
                                                  "CREATE USER TEMPORARY TABLESPACE "};
    m_out += kKinds[static_cast<size_t>(s.kind)];
    name(s.name);
    if (!s.nodeGroup.empty()) {
        m_out += " IN NODEGROUP ";
        name(s.nodeGroup);
    }
    // Zero stands for a page size that was not given.
    if (s.pageSize != 0) {
        m_out += " PAGESIZE ";
        pageSize(s.pageSize);
    }
    // One of the two is written in any case, even if the source relied on a default.
    m_out += s.managedByDatabase ? " MANAGED BY DATABASE" : " MANAGED BY SYSTEM";
    // Each group gets a USING of its own, because the partitions it may name apply to that group's
    // containers.
    for (const ContainerGroup& g : s.groups) {
        m_out += " USING ";
        containerGroup(g);
    }
    if (s.extentSize) {
        m_out += " EXTENTSIZE ";
        storageSize(*s.extentSize);
    }
    if (s.prefetchSize) {
        m_out += " PREFETCHSIZE ";
        storageSize(*s.prefetchSize);
    }
    if (!s.bufferPool.empty()) {
        m_out += " BUFFERPOOL ";
        name(s.bufferPool);
    }
    if (s.overhead) {
        m_out += " OVERHEAD ";
        number(*s.overhead);
    }
    if (s.transferRate) {
        m_out += " TRANSFERRATE ";
        number(*s.transferRate);
    }
    if (s.droppedTableRecovery)
        m_out += *s.droppedTableRecovery ? " DROPPED TABLE RECOVERY ON" : " DROPPED TABLE RECOVERY OFF";
}

void Printer::operator()(const AlterTableSpace& s) {
    m_out += "ALTER TABLESPACE ";
    name(s.name);
    // The printer is itself the visitor, so each alternative of TableSpaceAlteration needs an
    // operator() overload. The overloads for alterations begin with a blank and write no statement
    // of their own, so several can follow one another.
    for (const TableSpaceAlteration& a : s.alterations) std::visit(*this, a);
}

void Printer::operator()(const ChangeContainers& a) {
    // Indexed by the kind of change; a new kind needs its word at the same position as in the
    // enumeration.
    static constexpr std::string_view kWords[] = {" ADD ", " EXTEND ", " RESIZE "};
    m_out += kWords[static_cast<size_t>(a.change)];
    containerGroup(a.group);
}

void Printer::operator()(const SetTableSpaceOption& a) {
    // The setting says which member holds the value: size, number, bufferPool or on. The others
    // are not read.
    switch (a.setting) {
        case TableSpaceSetting::PrefetchSize:
            m_out += " PREFETCHSIZE ";
            storageSize(a.size);
            break;
        case TableSpaceSetting::Overhead:
            m_out += " OVERHEAD ";
            number(a.number);
            break;
        case TableSpaceSetting::TransferRate:
            m_out += " TRANSFERRATE ";
            number(a.number);
            break;
        case TableSpaceSetting::BufferPool:
            m_out += " BUFFERPOOL ";
            name(a.bufferPool);
            break;
        case TableSpaceSetting::DroppedTableRecovery:
            m_out += a.on ? " DROPPED TABLE RECOVERY ON" : " DROPPED TABLE RECOVERY OFF";
            break;
    }
}

void Printer::operator()(const CreateBufferPool& s) {
    m_out += "CREATE BUFFERPOOL ";
    name(s.name);
    // An unset optional prints neither word, so the text does not claim a choice that the source
    // left open.
    if (s.immediate) m_out += *s.immediate ? " IMMEDIATE" : " DEFERRED";
    if (!s.nodeGroups.empty()) {
        m_out += " NODEGROUP ";
        names(s.nodeGroups);
    }
    m_out += " SIZE ";
    integer(s.size);
    // The first entry opens the clause and later ones add a comma: {1, 500} and {2, 800} give
    // EXCEPT ON DBPARTITIONNUMS (1 SIZE 500, 2 SIZE 800). The closing parenthesis after the loop
    // needs the same test for an empty list, or it would stand alone.
    for (size_t i = 0; i < s.exceptOn.size(); ++i) {
        m_out += i == 0 ? " EXCEPT ON DBPARTITIONNUMS (" : ", ";
        integer(s.exceptOn[i].partition);
        m_out += " SIZE ";
        integer(s.exceptOn[i].pages);
    }
    if (!s.exceptOn.empty()) m_out += ')';
    if (s.numBlockPages) {
        m_out += " NUMBLOCKPAGES ";
        integer(*s.numBlockPages);
        // BLOCKSIZE is part of the NUMBLOCKPAGES clause, so a block size without block pages
        // prints nothing.
        if (s.blockSize) {
            m_out += " BLOCKSIZE ";
            integer(*s.blockSize);
        }
    }
    if (s.pageSize != 0) {
        m_out += " PAGESIZE ";
        pageSize(s.pageSize);
    }
    if (s.extendedStorage) m_out += *s.extendedStorage ? " EXTENDED STORAGE" : " NOT EXTENDED STORAGE";
}

void Printer::operator()(const AlterBufferPool& s) {
    m_out += "ALTER BUFFERPOOL ";
    name(s.name);
    // One statement makes one change, and only the members that belong to it are printed.
    switch (s.change) {
        case BufferPoolChange::Size:
            if (s.immediate) m_out += *s.immediate ? " IMMEDIATE" : " DEFERRED";
            // Without a partition the new size is printed for the pool as a whole.
            if (s.partition) {
                m_out += " DBPARTITIONNUM ";
                integer(*s.partition);
            }
            m_out += " SIZE ";
            integer(s.size);
            break;
        case BufferPoolChange::ExtendedStorage:
            m_out += s.extendedStorage ? " EXTENDED STORAGE" : " NOT EXTENDED STORAGE";
            break;
        case BufferPoolChange::AddNodeGroup:
            m_out += " ADD NODEGROUP ";
            name(s.nodeGroup);
            break;
        case BufferPoolChange::BlockPages:
            m_out += " NUMBLOCKPAGES ";
            integer(s.numBlockPages);
            if (s.blockSize) {
                m_out += " BLOCKSIZE ";
                integer(*s.blockSize);
            }
            break;
    }
}

// ------------------------------------------------------------ other objects

void Printer::operator()(const CreateSchema& s) {
    m_out += "CREATE SCHEMA ";
    name(s.name);
    if (!s.authorization.empty()) {
        m_out += " AUTHORIZATION ";
        name(s.authorization);
    }
}

void Printer::operator()(const CreateView& s) {
    m_out += "CREATE VIEW ";
    objectName(s.view);
    if (!s.columns.empty()) {
        m_out += ' ';
        nameList(s.columns);
    }
    // The body is appended as it is stored. It does not pass through expression(), so its names
    // and blanks are not put into canonical form.
    m_out += " AS " + s.body;
}

void Printer::operator()(const CreateTrigger& s) {
    // Both tables are indexed by enumeration values and must keep that order. The entries start
    // with a blank and have none at the end, because the next part brings its own.
    static constexpr std::string_view kTimes[] = {" NO CASCADE BEFORE", " AFTER", " INSTEAD OF"};
    static constexpr std::string_view kEvents[] = {" INSERT", " DELETE", " UPDATE"};
    m_out += "CREATE TRIGGER ";
    objectName(s.trigger);
    m_out += kTimes[static_cast<size_t>(s.time)];
    m_out += kEvents[static_cast<size_t>(s.event)];
    // The column list alone decides about OF; the event is not tested, so the tree should fill
    // updateColumns only for an update trigger.
    if (!s.updateColumns.empty()) {
        m_out += " OF ";
        names(s.updateColumns);
    }
    m_out += " ON ";
    objectName(s.table);
    m_out += ' ' + s.body;
}

void Printer::operator()(const CreateType& s) {
    m_out += s.distinct ? "CREATE DISTINCT TYPE " : "CREATE TYPE ";
    objectName(s.type);
    // The rest of the definition is stored text, printed unchanged as for a view or trigger.
    m_out += ' ' + s.body;
}

void Printer::operator()(const CommentOn& s) {
    m_out += "COMMENT ON ";
    m_out += kindWord(s.kind);
    m_out += ' ';
    // The parts of the name are joined by points and delimited one by one, so a column comes out
    // as "S"."T"."C".
    names(s.names, ".");
    m_out += " IS ";
    quoted(s.comment);
}

void Printer::operator()(const Rename& s) {
    m_out += "RENAME ";
    m_out += kindWord(s.kind);
    m_out += ' ';
    objectName(s.from);
    m_out += " TO ";
    // The new name is a bare name without a schema, whereas the old one may be qualified.
    name(s.to);
}

void Printer::operator()(const GrantRevoke& s) {
    m_out += s.revoke ? "REVOKE " : "GRANT ";
    // For a table space the one privilege is part of the fixed wording, so the privileges list is
    // not printed. Only the name part of the object is used, without a schema.
    if (s.objectKind == ObjectKind::TableSpace) {
        m_out += "USE OF TABLESPACE ";
        name(s.object.name);
    } else {
        for (size_t i = 0; i < s.privileges.size(); ++i) {
            if (i > 0) m_out += ", ";
            // A privilege is a keyword and is printed without quotes; its columns are names and
            // are delimited.
            m_out += s.privileges[i].name;
            if (!s.privileges[i].columns.empty()) {
                m_out += ' ';
                nameList(s.privileges[i].columns);
            }
        }
        m_out += " ON ";
        m_out += kindWord(s.objectKind);
        // DATABASE stands for the connected database and takes no name after it.
        if (s.objectKind != ObjectKind::Database) {
            m_out += ' ';
            objectName(s.object);
        }
    }
    m_out += s.revoke ? " FROM " : " TO ";
    for (size_t i = 0; i < s.grantees.size(); ++i) {
        if (i > 0) m_out += ", ";
        const Grantee& g = s.grantees[i];
        if (g.kind == GranteeKind::Public) {
            m_out += "PUBLIC";
            // PUBLIC is a keyword without a name. Sent through name() it would be delimited and
            // read as a user or group called PUBLIC.
            continue;
        }
        // A grantee written without USER or GROUP matches neither test and is printed as its name
        // alone, so the ambiguity of the source is kept.
        if (g.kind == GranteeKind::User) m_out += "USER ";
        if (g.kind == GranteeKind::Group) m_out += "GROUP ";
        name(g.name);
    }
    if (s.withGrantOption) m_out += " WITH GRANT OPTION";
}

void Printer::operator()(const SetIntegrity& s) {
    // Indexed by the kind of check; the order has to follow its enumeration.
    static constexpr std::string_view kChecks[] = {"FOREIGN KEY", "CHECK", "DATALINK RECONCILE PENDING", "SUMMARY",
                                                   "GENERATED COLUMN"};
    m_out += "SET INTEGRITY FOR ";
    for (size_t i = 0; i < s.tables.size(); ++i) {
        if (i > 0) m_out += ", ";
        objectName(s.tables[i]);
    }
    switch (s.mode) {
        case IntegrityMode::Off:
            m_out += " OFF";
            break;
        case IntegrityMode::DatalinkReconcilePending:
            m_out += " TO DATALINK RECONCILE PENDING";
            break;
        case IntegrityMode::ImmediateChecked:
            m_out += " IMMEDIATE CHECKED";
            if (s.forceGenerated) m_out += " FORCE GENERATED";
            for (size_t i = 0; i < s.exceptions.size(); ++i) {
                // The introducing words appear once and later pairs repeat only IN: FOR EXCEPTION
                // IN "A" USE "B", IN "C" USE "D".
                m_out += i == 0 ? " FOR EXCEPTION IN " : ", IN ";
                objectName(s.exceptions[i].table);
                m_out += " USE ";
                objectName(s.exceptions[i].exceptionTable);
            }
            break;
        case IntegrityMode::ImmediateUnchecked:
            // The checks stand before the mode words, as in FOREIGN KEY, CHECK IMMEDIATE
            // UNCHECKED, so this loop has to run first.
            for (size_t i = 0; i < s.unchecked.size(); ++i) {
                m_out += i == 0 ? " " : ", ";
                m_out += kChecks[static_cast<size_t>(s.unchecked[i])];
            }
            m_out += " IMMEDIATE UNCHECKED";
            break;
    }
}

void Printer::operator()(const Drop& s) {
    m_out += "DROP ";
    m_out += kindWord(s.kind);
    for (size_t i = 0; i < s.names.size(); ++i) {
        // The blank after the kind comes with the first name, and commas separate the others.
        m_out += i == 0 ? " " : ", ";
        objectName(s.names[i]);
    }
    // RESTRICT is written for a schema whatever the source looked like, since no member of the
    // statement is asked for it.
    if (s.kind == ObjectKind::Schema) m_out += " RESTRICT";
}

void Printer::operator()(const EndUnitOfWork& s) { m_out += s.commit ? "COMMIT" : "ROLLBACK"; }

}  // namespace kvt::sqlfront
