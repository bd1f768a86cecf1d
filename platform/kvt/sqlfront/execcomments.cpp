// COMMENT ON: the comment becomes REMARKS of the object's catalog row and,
// on PostgreSQL, the comment of its back-end object where it has one.
#include "tablemodel.h"

namespace kvt::sqlfront {

namespace {

using Id = CatalogTableId;

// Compared with std::string::size, so it counts bytes, not characters: 254 bytes are accepted, 255
// refused.
constexpr size_t kMaxRemarks = 254;

// The parts of a name of n parts at most: the schema (the default one
// when left out) and the rest.
struct Named {
    // Taken from the statement or, for a name without one, the authorization id.
    std::string schema;
    std::vector<std::string> parts;
};

// withoutSchema is how many parts the name has when its schema is left out: 1 for a table, 2 for a
// column. With 2, the names S, T, C give schema S and parts T, C, while T, C alone give the
// authorization id and the same parts. Callers index parts on the strength of this.
Named named(const Executor& ex, const std::vector<std::string>& names, size_t withoutSchema) {
    Named n;
    if (names.size() > withoutSchema) {
        n.schema = names[0];
        n.parts.assign(names.begin() + 1, names.end());
    } else {
        n.schema = ex.authorizationId();
        n.parts = names;
    }
    return n;
}

// Sets REMARKS of the rows the conditions select; -204 when there is none.
void setRemarks(Executor& ex, Id table, const CatalogValues& where, const std::string& comment, const std::string& shown,
                const char* kind) {
    // The result of the update isn't looked at, so this check is what reports a missing object.
    if (!ex.catalog().exists(table, where)) refuse(KVT_STORE_NOT_FOUND, {shown, kind});
    ex.catalog().update(table, {{"REMARKS", comment}}, where);
}

// The object is pasted into the statement as it comes, so callers pass the keyword and a name
// already written by the dialect. The comment text goes through stringConstant, which makes it a
// literal. SQLite has no COMMENT ON, hence the early return.
void nativeComment(Executor& ex, const std::string& object, const std::string& comment) {
    if (ex.onSqlite()) return;
    ex.backend("COMMENT ON " + object + " IS " + ex.dialect().stringConstant(comment));
}

}  // namespace

// Where both are written, the catalog row comes first and the native comment second, so an object
// missing from the catalog is refused before the back end is asked.
void commentOn(Executor& ex, const CommentOn& s) {
    // Checked ahead of the switch, for all kinds of object alike; the message quotes just the
    // first 20 bytes.
    if (s.comment.size() > kMaxRemarks) refuse(KVT_STORE_TOO_LONG, {s.comment.substr(0, 20)});
    const StoreDialect& d = ex.dialect();
    switch (s.kind) {
        case ObjectKind::Table: {
            const Named n = named(ex, s.names, 1);
            ex.requireUserSchema(n.schema);
            const TableRow t = ex.requireTable(n.schema, n.parts[0]);
            setRemarks(ex, Id::CATALOG_TABLES, {{"TABSCHEMA", n.schema}, {"TABNAME", n.parts[0]}}, s.comment,
                       n.schema + "." + n.parts[0], "TABLE");
            // PostgreSQL wants the right keyword here: COMMENT ON TABLE fails for a view.
            nativeComment(ex, std::string(t.type == 'V' ? "VIEW " : "TABLE ") + d.table(n.schema, n.parts[0]), s.comment);
            return;
        }
        case ObjectKind::Column: {
            const Named n = named(ex, s.names, 2);
            ex.requireUserSchema(n.schema);
            ex.requireTable(n.schema, n.parts[0]);
            // Doesn't go through setRemarks, because a missing column has its own error, which
            // names the column and its table separately.
            if (!ex.catalog().exists(Id::CATALOG_COLUMNS,
                                     {{"TABSCHEMA", n.schema}, {"TABNAME", n.parts[0]}, {"COLNAME", n.parts[1]}}))
                refuse(KVT_STORE_COLUMN_NOT_FOUND, {n.parts[1], n.schema + "." + n.parts[0]});
            ex.catalog().update(Id::CATALOG_COLUMNS, {{"REMARKS", s.comment}},
                                {{"TABSCHEMA", n.schema}, {"TABNAME", n.parts[0]}, {"COLNAME", n.parts[1]}});
            nativeComment(ex, "COLUMN " + d.table(n.schema, n.parts[0]) + "." + d.name(n.parts[1]), s.comment);
            return;
        }
        case ObjectKind::Constraint: {
            const Named n = named(ex, s.names, 2);
            ex.requireUserSchema(n.schema);
            setRemarks(ex, Id::CATALOG_TABCONST,
                       {{"TABSCHEMA", n.schema}, {"TABNAME", n.parts[0]}, {"CONSTNAME", n.parts[1]}}, s.comment,
                       n.schema + "." + n.parts[0] + "." + n.parts[1], "CONSTRAINT");
            // The back end knows the constraint by the name that constraintName derives from
            // schema, table and constraint, not by the bare name in the catalog.
            nativeComment(ex, "CONSTRAINT " + d.quoted(constraintName(n.schema, n.parts[0], n.parts[1])) + " ON " +
                                  d.table(n.schema, n.parts[0]),
                          s.comment);
            return;
        }
        case ObjectKind::Index: {
            const Named n = named(ex, s.names, 1);
            // Indexes, triggers and packages get REMARKS only; no native comment is made for them.
            setRemarks(ex, Id::CATALOG_INDEXES, {{"INDSCHEMA", n.schema}, {"INDNAME", n.parts[0]}}, s.comment,
                       n.schema + "." + n.parts[0], "INDEX");
            return;
        }
        case ObjectKind::Trigger: {
            const Named n = named(ex, s.names, 1);
            setRemarks(ex, Id::CATALOG_TRIGGERS, {{"TRIGSCHEMA", n.schema}, {"TRIGNAME", n.parts[0]}}, s.comment,
                       n.schema + "." + n.parts[0], "TRIGGER");
            return;
        }
        case ObjectKind::Package: {
            const Named n = named(ex, s.names, 1);
            setRemarks(ex, Id::CATALOG_PACKAGES, {{"PKGSCHEMA", n.schema}, {"PKGNAME", n.parts[0]}}, s.comment,
                       n.schema + "." + n.parts[0], "PACKAGE");
            return;
        }
        case ObjectKind::TableSpace:
            // Table spaces and schemas have names of one part, so the default schema plays no role
            // and named is not used.
            setRemarks(ex, Id::CATALOG_TABLESPACES, {{"TBSPACE", s.names[0]}}, s.comment, s.names[0], "TABLESPACE");
            return;
        case ObjectKind::Schema:
            setRemarks(ex, Id::CATALOG_SCHEMATA, {{"SCHEMANAME", s.names[0]}}, s.comment, s.names[0], "SCHEMA");
            return;
        default:
            notSupported("COMMENT ON of this kind of object", d.storeName());
    }
}

}  // namespace kvt::sqlfront
