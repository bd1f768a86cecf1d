// Indexes, schemas, views, triggers and types (their heads; a body is kept
// as its text), comments, renames, privileges, integrity and DROP.
#include "ddlparser.h"

namespace kvt::sqlfront {

// Reads the statements about indexes, schemas, views, triggers, types, comments, renames,
// privileges, integrity and DROP into one struct each. The words that select a statement are
// already consumed when its method starts, so pos and flags such as unique or revoke come in as
// arguments. The methods then move the shared cursor m_at forward, taking optional words with
// accept and required ones with expect, and a mismatch ends in fail. Where a word selects the kind
// of object, a constant table maps it to an ObjectKind.
Statement Parser::createIndex(SourcePos pos, bool unique) {
    CreateIndex x;
    x.pos = pos;
    x.unique = unique;
    x.index = objectName();
    expect("ON");
    x.table = objectName();
    expectSymbol("(");
    do {
        IndexKey key{.column = name()};
        key.descending = accept("DESC");
        // ASC is the default order, so it is consumed without leaving a trace in the key.
        if (!key.descending) accept("ASC");
        x.keys.push_back(std::move(key));
    } while (acceptSymbol(","));
    expectSymbol(")");
    for (;;) {
        // Remembers the first token of the clause, because accept moves on before once can report
        // a repetition. once must run before the field is filled, since the field itself shows
        // whether the clause was seen.
        const size_t clause = m_at;
        if (accept("INCLUDE")) {
            once(!x.include.empty(), "INCLUDE", clause);
            x.include = nameList();
        } else if (accept("CLUSTER")) {
            once(x.cluster, "CLUSTER", clause);
            x.cluster = true;
        } else if (accept("PCTFREE")) {
            // An optional tells PCTFREE 0 from no PCTFREE, so a second clause is noticed even
            // after a zero.
            once(x.percentFree.has_value(), "PCTFREE", clause);
            x.percentFree = static_cast<int32_t>(integer(99));
        } else if (accept("MINPCTUSED")) {
            once(x.minPercentUsed.has_value(), "MINPCTUSED", clause);
            x.minPercentUsed = static_cast<int32_t>(integer(99));
        } else if (isWords({"ALLOW", "REVERSE", "SCANS"}) || isWords({"DISALLOW", "REVERSE", "SCANS"})) {
            once(x.allowReverseScans.has_value(), "REVERSE SCANS", clause);
            // isWords has not moved the cursor, so its first word still tells ALLOW from DISALLOW.
            // The three words are skipped afterwards; skipping them first would make this false in
            // both cases.
            x.allowReverseScans = isWord("ALLOW");
            m_at += 3;
        } else {
            // The first token that starts no index clause ends the loop and stays for the caller.
            return x;
        }
    }
}

Statement Parser::createSchema(SourcePos pos) {
    CreateSchema s;
    s.pos = pos;
    s.name = name();
    if (accept("AUTHORIZATION")) s.authorization = name();
    return s;
}

Statement Parser::createView(SourcePos pos) {
    CreateView v;
    v.pos = pos;
    v.view = objectName();
    // Without a column list the columns stay empty. AS is consumed before the body, so the stored
    // text begins with the query.
    if (isSymbol("(")) v.columns = nameList();
    expect("AS");
    v.body = textToEnd();
    return v;
}

// CREATE TRIGGER name NO CASCADE BEFORE | AFTER | INSTEAD OF INSERT |
// DELETE | UPDATE [OF columns] ON [TABLE] table, then its body.
Statement Parser::createTrigger(SourcePos pos) {
    CreateTrigger t;
    t.pos = pos;
    t.trigger = objectName();
    // NO CASCADE may be left out; both spellings give the same time.
    if (acceptWords({"NO", "CASCADE", "BEFORE"}) || accept("BEFORE")) t.time = TriggerTime::NoCascadeBefore;
    else if (accept("AFTER")) t.time = TriggerTime::After;
    else if (acceptWords({"INSTEAD", "OF"})) t.time = TriggerTime::InsteadOf;
    else fail("NO CASCADE BEFORE, AFTER or INSTEAD OF");
    if (accept("INSERT")) {
        t.event = TriggerEvent::Insert;
    } else if (accept("DELETE")) {
        t.event = TriggerEvent::Delete;
    } else if (accept("UPDATE")) {
        t.event = TriggerEvent::Update;
        // Without OF the column list stays empty, so the trigger is not tied to particular
        // columns.
        if (accept("OF")) {
            do {
                t.updateColumns.push_back(name());
            } while (acceptSymbol(","));
        }
    } else {
        fail("INSERT, DELETE or UPDATE");
    }
    expect("ON");
    accept("TABLE");
    t.table = objectName();
    // Whatever follows the table name goes into the body unparsed, including clauses such as FOR
    // EACH ROW.
    t.body = textToEnd();
    return t;
}

Statement Parser::createType(SourcePos pos, bool distinct) {
    CreateType t;
    t.pos = pos;
    t.distinct = distinct;
    t.type = objectName();
    t.body = textToEnd();
    return t;
}

namespace {

// The objects that COMMENT ON names, with the parts of their names: a
// column and a constraint are named through their table.
struct CommentTarget {
    std::string_view word;
    ObjectKind kind;
    size_t minParts;
    size_t maxParts;
};
constexpr CommentTarget kCommentTargets[] = {
    {.word = "TABLE", .kind = ObjectKind::Table, .minParts = 1, .maxParts = 2},
    {.word = "COLUMN", .kind = ObjectKind::Column, .minParts = 2, .maxParts = 3},
    {.word = "CONSTRAINT", .kind = ObjectKind::Constraint, .minParts = 2, .maxParts = 3},
    {.word = "TABLESPACE", .kind = ObjectKind::TableSpace, .minParts = 1, .maxParts = 1},
    {.word = "INDEX", .kind = ObjectKind::Index, .minParts = 1, .maxParts = 2},
    {.word = "TRIGGER", .kind = ObjectKind::Trigger, .minParts = 1, .maxParts = 2},
    {.word = "SCHEMA", .kind = ObjectKind::Schema, .minParts = 1, .maxParts = 1},
    {.word = "PACKAGE", .kind = ObjectKind::Package, .minParts = 1, .maxParts = 2},
};

}  // namespace

Statement Parser::commentOn(SourcePos pos) {
    CommentOn c;
    c.pos = pos;
    // Points into the constant table, so it stays valid after the loop; null means that no row
    // matched.
    const CommentTarget* target = nullptr;
    for (const CommentTarget& t : kCommentTargets) {
        if (accept(t.word)) {
            target = &t;
            break;
        }
    }
    if (target == nullptr) fail("TABLE, COLUMN, CONSTRAINT, TABLESPACE, INDEX, TRIGGER, SCHEMA or PACKAGE");
    c.kind = target->kind;
    // The upper limit is given to dottedName and the lower one is checked afterwards. For COLUMN,
    // T.C and S.T.C pass, while T alone fails for want of a dot.
    c.names = dottedName(target->maxParts);
    if (c.names.size() < target->minParts) fail(".");
    expect("IS");
    c.comment = stringConstant();
    return c;
}

Statement Parser::rename(SourcePos pos) {
    Rename r;
    r.pos = pos;
    if (accept("TABLESPACE")) {
        r.kind = ObjectKind::TableSpace;
        // A table space has no schema, so name() reads a single part and the ObjectName is filled
        // by hand. objectName() below would also take a qualified name.
        r.from.pos = here();
        r.from.name = name();
    } else {
        // With TABLE, or with neither word, the kind keeps the value that Rename starts with.
        if (accept("INDEX")) r.kind = ObjectKind::Index;
        else accept("TABLE");
        r.from = objectName();
    }
    expect("TO");
    // The new name is a single part, even where the old one was qualified: RENAME TABLE S.A TO B.
    r.to = name();
    return r;
}

namespace {

// The privileges that GRANT and REVOKE name; UPDATE and REFERENCES may
// name columns.
constexpr std::string_view kPrivileges[] = {
    "ALL",     "ALTER",   "CONTROL", "DELETE",   "INDEX",     "INSERT",            "REFERENCES",      "SELECT",
    "UPDATE",  "BIND",    "EXECUTE", "DBADM",    "CREATETAB", "BINDADD",           "CONNECT",         "LOAD",
    "CREATEIN", "ALTERIN", "DROPIN", "CREATE_NOT_FENCED", "IMPLICIT_SCHEMA", "QUIESCE_CONNECT",
};

// An empty second word marks a target of one word. The SPECIFIC rows share their first word and
// are told apart by the second.
struct GrantTarget {
    std::string_view first;
    std::string_view second;
    ObjectKind kind;
};
constexpr GrantTarget kGrantTargets[] = {
    {.first = "DATABASE", .second = "", .kind = ObjectKind::Database},
    {.first = "TABLE", .second = "", .kind = ObjectKind::Table},
    {.first = "INDEX", .second = "", .kind = ObjectKind::Index},
    {.first = "PACKAGE", .second = "", .kind = ObjectKind::Package},
    {.first = "SCHEMA", .second = "", .kind = ObjectKind::Schema},
    {.first = "FUNCTION", .second = "", .kind = ObjectKind::Function},
    {.first = "SPECIFIC", .second = "FUNCTION", .kind = ObjectKind::SpecificFunction},
    {.first = "SPECIFIC", .second = "METHOD", .kind = ObjectKind::SpecificMethod},
    {.first = "SPECIFIC", .second = "PROCEDURE", .kind = ObjectKind::SpecificProcedure},
};

}  // namespace

// GRANT privileges ON object TO grantees [WITH GRANT OPTION], or GRANT USE
// OF TABLESPACE name TO ...; REVOKE ... FROM grantees [BY ALL].
Statement Parser::grantRevoke(SourcePos pos, bool revoke) {
    GrantRevoke g;
    g.pos = pos;
    g.revoke = revoke;
    // Handled apart because USE is not in kPrivileges and its object follows without ON.
    if (acceptWords({"USE", "OF", "TABLESPACE"})) {
        g.privileges = {Privilege{.name = "USE", .columns = {}}};
        g.objectKind = ObjectKind::TableSpace;
        g.object.pos = here();
        g.object.name = name();
    } else {
        g.privileges = privileges();
        expect("ON");
        grantObject(g);
    }
    expect(revoke ? "FROM" : "TO");
    g.grantees = grantees();
    // BY ALL is consumed but not recorded, so a REVOKE with it gives the same result as one
    // without.
    if (revoke) acceptWords({"BY", "ALL"});
    else g.withGrantOption = acceptWords({"WITH", "GRANT", "OPTION"});
    return g;
}

std::vector<Privilege> Parser::privileges() {
    std::vector<Privilege> list;
    do {
        Privilege p;
        // The loop only compares, so the word is still at the cursor when fail reports it; a match
        // is stepped over after the check.
        for (std::string_view word : kPrivileges)
            if (isWord(word)) p.name = word;
        if (p.name.empty()) fail("a privilege");
        ++m_at;
        // ALL and ALL PRIVILEGES are both stored as ALL.
        if (p.name == "ALL") accept("PRIVILEGES");
        // A parenthesis after another privilege is left in place, so SELECT (A) fails in
        // grantRevoke, which expects ON there.
        if ((p.name == "UPDATE" || p.name == "REFERENCES") && isSymbol("(")) p.columns = nameList();
        list.push_back(std::move(p));
    } while (acceptSymbol(","));
    return list;
}

void Parser::grantObject(GrantRevoke& g) {
    for (const GrantTarget& t : kGrantTargets) {
        if (t.second.empty() ? accept(t.first) : acceptWords({t.first, t.second})) {
            g.objectKind = t.kind;
            // DATABASE stands without a name, so its object stays as constructed.
            if (t.kind != ObjectKind::Database) g.object = objectName();
            return;
        }
    }
    g.objectKind = ObjectKind::Table;  // ON name is a table or view
    g.object = objectName();
}

std::vector<Grantee> Parser::grantees() {
    std::vector<Grantee> list;
    do {
        Grantee e;
        // PUBLIC has no name. For the others USER or GROUP is optional, and a bare name keeps the
        // kind that Grantee starts with.
        if (accept("PUBLIC")) {
            e.kind = GranteeKind::Public;
        } else {
            if (accept("USER")) e.kind = GranteeKind::User;
            else if (accept("GROUP")) e.kind = GranteeKind::Group;
            e.name = name();
        }
        list.push_back(std::move(e));
    } while (acceptSymbol(","));
    return list;
}

namespace {

// An initializer_list refers to its strings without owning them. Their array lives as long as the
// struct initialized with them, so the rows belong in a lasting table such as the static kChecks
// below; a copy must not outlive its original.
struct IntegrityWords {
    IntegrityCheck check;
    std::initializer_list<std::string_view> words;
};

}  // namespace

// SET INTEGRITY FOR tables OFF | TO DATALINK RECONCILE PENDING | IMMEDIATE
// CHECKED [FORCE GENERATED] [FOR EXCEPTION IN t USE e, ...] | [ALL | checks]
// IMMEDIATE UNCHECKED
Statement Parser::setIntegrity(SourcePos pos) {
    SetIntegrity s;
    s.pos = pos;
    expect("FOR");
    do {
        s.tables.push_back(objectName());
    } while (acceptSymbol(","));
    if (accept("OFF")) {
        s.mode = IntegrityMode::Off;
        return s;
    }
    if (acceptWords({"TO", "DATALINK", "RECONCILE", "PENDING"})) {
        s.mode = IntegrityMode::DatalinkReconcilePending;
        return s;
    }
    // Tried before the unchecked form, which can also begin with IMMEDIATE. When CHECKED does not
    // follow, acceptWords leaves IMMEDIATE unread for the expectWords at the end.
    if (acceptWords({"IMMEDIATE", "CHECKED"})) {
        s.mode = IntegrityMode::ImmediateChecked;
        // The two options may come in either order, each at most once; the first token that starts
        // neither ends the statement.
        for (;;) {
            const size_t clause = m_at;
            if (acceptWords({"FORCE", "GENERATED"})) {
                once(s.forceGenerated, "FORCE GENERATED", clause);
                s.forceGenerated = true;
            } else if (acceptWords({"FOR", "EXCEPTION"})) {
                once(!s.exceptions.empty(), "FOR EXCEPTION", clause);
                // FOR EXCEPTION is written once and IN is repeated for each pair: FOR EXCEPTION IN
                // A USE AX, IN B USE BX gives two entries.
                do {
                    ExceptionTable e;
                    expect("IN");
                    e.table = objectName();
                    expect("USE");
                    e.exceptionTable = objectName();
                    s.exceptions.push_back(std::move(e));
                } while (acceptSymbol(","));
            } else {
                return s;
            }
        }
    }
    s.mode = IntegrityMode::ImmediateUnchecked;
    // ALL, or IMMEDIATE straight away, leaves the unchecked list empty, so an empty list in this
    // mode stands for all checks. The word IMMEDIATE is only looked at here, as expectWords takes
    // it below.
    if (!accept("ALL") && !isWord("IMMEDIATE")) {
        static const IntegrityWords kChecks[] = {
            {IntegrityCheck::ForeignKey, {"FOREIGN", "KEY"}},
            {IntegrityCheck::Check, {"CHECK"}},
            {IntegrityCheck::DatalinkReconcilePending, {"DATALINK", "RECONCILE", "PENDING"}},
            {IntegrityCheck::Summary, {"SUMMARY"}},
            {IntegrityCheck::GeneratedColumn, {"GENERATED", "COLUMN"}},
        };
        do {
            const IntegrityWords* found = nullptr;
            for (const IntegrityWords& c : kChecks) {
                if (acceptWords(c.words)) {
                    found = &c;
                    break;
                }
            }
            // The forms tried above have failed by now, so a wrong word right after the tables
            // ends up here too. That is why the message also names OFF, IMMEDIATE and TO DATALINK
            // RECONCILE PENDING.
            if (found == nullptr) fail("OFF, IMMEDIATE, TO DATALINK RECONCILE PENDING or a kind of check");
            s.unchecked.push_back(found->check);
        } while (acceptSymbol(","));
    }
    expectWords({"IMMEDIATE", "UNCHECKED"});
    return s;
}

namespace {

struct DropTarget {
    std::string_view word;
    ObjectKind kind;
    bool qualified;  // [schema.]name
};
// TABLESPACE and TABLESPACES share a kind, so either word may be followed by one name or several.
constexpr DropTarget kDropTargets[] = {
    {.word = "TABLE", .kind = ObjectKind::Table, .qualified = true},
    {.word = "INDEX", .kind = ObjectKind::Index, .qualified = true},
    {.word = "VIEW", .kind = ObjectKind::View, .qualified = true},
    {.word = "TRIGGER", .kind = ObjectKind::Trigger, .qualified = true},
    {.word = "PACKAGE", .kind = ObjectKind::Package, .qualified = true},
    {.word = "TABLESPACE", .kind = ObjectKind::TableSpace, .qualified = false},
    {.word = "TABLESPACES", .kind = ObjectKind::TableSpace, .qualified = false},
    {.word = "SCHEMA", .kind = ObjectKind::Schema, .qualified = false},
    {.word = "BUFFERPOOL", .kind = ObjectKind::BufferPool, .qualified = false},
    {.word = "NODEGROUP", .kind = ObjectKind::PartitionGroup, .qualified = false},
};

}  // namespace

// DROP kind name; DROP TABLESPACE[S] takes a list, DROP SCHEMA ends with
// RESTRICT.
Statement Parser::drop(SourcePos pos) {
    Drop d;
    d.pos = pos;
    const DropTarget* target = nullptr;
    for (const DropTarget& t : kDropTargets) {
        // DATABASE PARTITION GROUP is a longer spelling of NODEGROUP. It is tied to that row by
        // its kind, since a row holds just one word.
        if (accept(t.word) || (t.kind == ObjectKind::PartitionGroup && acceptWords({"DATABASE", "PARTITION", "GROUP"}))) {
            target = &t;
            break;
        }
    }
    if (target == nullptr) fail("TABLE, INDEX, VIEW, TRIGGER, PACKAGE, TABLESPACE, SCHEMA, BUFFERPOOL or DATABASE PARTITION GROUP");
    d.kind = target->kind;
    // Reads one name, and goes on after a comma for table spaces alone. The kind is tested before
    // acceptSymbol, so for other kinds a comma stays unread: DROP TABLE A, B stops after A.
    do {
        if (target->qualified) {
            d.names.push_back(objectName());
        } else {
            ObjectName n;
            n.pos = here();
            n.name = name();
            d.names.push_back(std::move(n));
        }
    } while (d.kind == ObjectKind::TableSpace && acceptSymbol(","));
    // RESTRICT is required, so DROP SCHEMA S without it fails.
    if (d.kind == ObjectKind::Schema) expect("RESTRICT");
    return d;
}

}  // namespace kvt::sqlfront
