// A table's catalog rows: written when it is made, removed when it goes,
// and read back as a planned table (LIKE, the SQLite rebuild, a foreign
// key's parent).
#include <algorithm>

#include "ddltypes.h"
#include "sqlfront.h"
#include "tablemodel.h"

namespace kvt::sqlfront {

namespace {

using Id = CatalogTableId;

// The bytes of the fixed types, as SYSCAT.COLUMNS gives their LENGTH.
struct FixedBytes {
    // Pairs a value type's code with its byte count. catalogLength falls back on it for a type
    // whose DataType carries no length of its own.
    int32_t type;
    int64_t bytes;
};
// Built by including valuetypes.def with KVT_VALUETYPE expanding to one initialiser. KVT_TYPENAME
// and KVT_NUMBER are defined to nothing, so that file's other entries drop out, and a value type
// added there appears here without an edit.
constexpr FixedBytes kFixedBytes[] = {
#define KVT_VALUETYPE(name_, code_, text_, sqltype_, storage_, bytes_, compare_, nullable_, meaning_) \
    {.type = code_, .bytes = bytes_},
#define KVT_TYPENAME(text, type, form, length, scale, meaning)
#define KVT_NUMBER(name, value, meaning)
#include "valuetypes.def"
#undef KVT_VALUETYPE
#undef KVT_TYPENAME
#undef KVT_NUMBER
};

}  // namespace

// The LENGTH value for SYSCAT.COLUMNS. Types with a set catalog length come first, then the
// declared length, then the fixed byte count, and 0 for a type with none of these. The order
// matters: the long types return their constant whatever t.length holds.
int64_t catalogLength(const DataType& t) {
    switch (t.valueType) {
        case SQLV_TYPE_LONG_VARCHAR: return 32700;
        case SQLV_TYPE_LONG_VARGRAPHIC: return 16350;
        case SQLV_TYPE_DATALINK: return t.length ? t.length : 200;
        // 2G is the most a large object holds, 2 GB - 1: LENGTH is 32 bits.
        case SQLV_TYPE_BLOB:
        // The cap turns a declared 2G, 2147483648, into 2147483647, while a 1 MB object keeps its
        // 1048576.
        case SQLV_TYPE_CLOB:
        case SQLV_TYPE_DBCLOB: return std::min<int64_t>(t.length, 2147483647);
        default: break;
    }
    // A length of 0 means that none was declared, so the search of kFixedBytes runs for types
    // written without a length.
    if (t.length != 0) return t.length;
    for (const FixedBytes& f : kFixedBytes)
        if (f.type == t.valueType) return f.bytes;
    return 0;
}

namespace {

bool isCharacter(int32_t type) {
    return type == SQLV_TYPE_CHAR || type == SQLV_TYPE_VARCHAR || type == SQLV_TYPE_LONG_VARCHAR || type == SQLV_TYPE_CLOB;
}
bool isGraphic(int32_t type) {
    return type == SQLV_TYPE_GRAPHIC || type == SQLV_TYPE_VARGRAPHIC || type == SQLV_TYPE_LONG_VARGRAPHIC ||
           type == SQLV_TYPE_DBCLOB;
}
// Decides which columns carry LOGGED and COMPACT. recordColumn writes a blank in both for other
// types, and loadTable reads them back under the same test.
bool isLob(int32_t type) { return type == SQLV_TYPE_BLOB || type == SQLV_TYPE_CLOB || type == SQLV_TYPE_DBCLOB; }

// The database's code pages: UTF-8 text, UCS-2 graphic; 0 for bytes and
// for every type that is no text.
}  // namespace

int64_t codePageOf(const DataType& t) {
    // Bit data is tested before the character types, so a CHAR column FOR BIT DATA gets 0 and not
    // 1208. loadTable depends on that 0 to restore forBitData, since the flag has no column of its
    // own among those written here.
    if (t.forBitData) return 0;
    if (isCharacter(t.valueType) || t.valueType == SQLV_TYPE_DATALINK) return 1208;
    if (isGraphic(t.valueType)) return 1200;
    return 0;
}

namespace {

// DELETERULE and UPDATERULE share these letters. ruleOf is the inverse, so a letter changed here
// must change there too, or a loaded foreign key comes back with another action.
char ruleCode(ReferentialAction a) {
    switch (a) {
        case ReferentialAction::Restrict: return 'R';
        case ReferentialAction::Cascade: return 'C';
        case ReferentialAction::SetNull: return 'N';
        default: return 'A';
    }
}
ReferentialAction ruleOf(const std::string& code) {
    // An empty code reads as 'A', which gives NoAction, as does any letter without a case of its
    // own.
    switch (code.empty() ? 'A' : code[0]) {
        case 'R': return ReferentialAction::Restrict;
        case 'C': return ReferentialAction::Cascade;
        case 'N': return ReferentialAction::SetNull;
        default: return ReferentialAction::NoAction;
    }
}

// 'K' stands for a check constraint through the default branch. loadTable mirrors this by reading
// any letter other than P, U or F as a check.
char constraintCode(ConstraintKind k) {
    switch (k) {
        case ConstraintKind::PrimaryKey: return 'P';
        case ConstraintKind::Unique: return 'U';
        case ConstraintKind::ForeignKey: return 'F';
        default: return 'K';
    }
}

// A one-character text for a catalog column. A bare char would convert to the integer alternative
// of StoreValue and be bound as a number.
std::string code(char c) { return std::string(1, c); }

// Column names, each padded to 20 characters, as the engine lists a key's.
std::string paddedNames(const std::vector<std::string>& names) {
    std::string out;
    // "ID" is followed by 18 blanks. The test on the size keeps the unsigned subtraction from
    // wrapping: a name of 20 or more bytes gets no padding, and the next name follows it directly.
    for (const std::string& n : names) out += n + std::string(n.size() < 20 ? 20 - n.size() : 0, ' ');
    return out;
}

// A DATALINK column's options, one character each, as SYSCAT.COLUMNS keeps them.
std::string datalinkFeatures(const DatalinkOptions& d) {
    // The result has seven characters, and their position carries the meaning, so the order of
    // these appends is part of the format. File link control, full integrity, read permission Db,
    // writes blocked, recovery on and no delete on unlink give "UFADBYR".
    std::string f = "U";
    f += d.control == LinkControl::File ? 'F' : 'N';
    f += d.integrityAll ? 'A' : 'N';
    f += d.readPermission == ReadPermission::Db ? 'D' : 'F';
    f += d.writePermission == WritePermission::Blocked ? 'B' : 'F';
    f += d.recovery ? 'Y' : 'N';
    f += d.onUnlink == OnUnlink::Delete ? 'D' : 'R';
    return f;
}

// Keeps an absent text as NULL in the catalog instead of an empty string. Optional table spaces,
// remarks and defaults go through it.
StoreValue orNull(const std::string& text) { return text.empty() ? StoreValue{} : StoreValue{text}; }

// The column's position, from 1, in a key of the given kind, or 0 when no such key names it. With
// PRIMARY KEY (B, A), column A gives 2 and a column C gives 0, which recordColumn stores as a NULL
// KEYSEQ.
int keySequenceOf(const PlannedTable& t, const std::string& column, ConstraintKind kind) {
    for (const PlannedConstraint& c : t.constraints) {
        if (c.constraint.kind != kind) continue;
        const auto at = std::find(c.constraint.columns.begin(), c.constraint.columns.end(), column);
        if (at != c.constraint.columns.end()) return static_cast<int>(at - c.constraint.columns.begin()) + 1;
    }
    return 0;
}

void recordColumn(Executor& ex, const PlannedTable& t, const ColumnDefinition& c, int number) {
    const Generation* g = c.options.generated ? &*c.options.generated : nullptr;
    const int key = keySequenceOf(t, c.name, ConstraintKind::PrimaryKey);
    // Searched by name in the partitioning key: the distance from its start plus one becomes
    // PARTKEYSEQ, and a column outside the key gets NULL.
    const auto part = std::find(t.options.partitioningKey.begin(), t.options.partitioningKey.end(), c.name);
    const std::string text = defaultText(c);
    // One row per column, and loadTable is its reader, so the two must agree on the codes. Blanks
    // mark what does not apply: LOGGED and COMPACT of a type that is no large object, GENERATED of
    // an ordinary column. A large object without the clauses is recorded as logged and not
    // compact. TEXT is filled for a generation expression but not for an identity.
    ex.catalog().insert(Id::CATALOG_COLUMNS,
                        {{"TABSCHEMA", t.schema},
                         {"TABNAME", t.name},
                         {"COLNAME", c.name},
                         {"COLNO", int64_t{number}},
                         {"TYPESCHEMA", std::string(kStoreDefiner)},
                         {"TYPENAME", std::string(typeWriting(c.type.valueType).name)},
                         {"LENGTH", catalogLength(c.type)},
                         {"SCALE", int64_t{c.type.scale}},
                         {"DEFAULT", orNull(text)},
                         {"NULLS", code(c.options.notNull ? 'N' : 'Y')},
                         {"CODEPAGE", codePageOf(c.type)},
                         {"LOGGED", code(isLob(c.type.valueType) ? (c.options.logged.value_or(true) ? 'Y' : 'N') : ' ')},
                         {"COMPACT", code(isLob(c.type.valueType) ? (c.options.compact.value_or(false) ? 'Y' : 'N') : ' ')},
                         {"KEYSEQ", key ? StoreValue{int64_t{key}} : StoreValue{}},
                         {"PARTKEYSEQ", part != t.options.partitioningKey.end()
                                            ? StoreValue{int64_t{part - t.options.partitioningKey.begin() + 1}}
                                            : StoreValue{}},
                         {"IDENTITY", code(g && g->identity ? 'Y' : 'N')},
                         {"GENERATED", code(g ? (g->always ? 'A' : 'D') : ' ')},
                         {"TEXT", g && g->expression ? StoreValue{generationText(*g)} : StoreValue{}},
                         {"DL_FEATURES", c.options.datalink ? StoreValue{datalinkFeatures(*c.options.datalink)} : StoreValue{}}});
}

// The index that the engine makes for a primary key or unique constraint.
void recordKeyIndex(Executor& ex, const PlannedTable& t, const Constraint& c, int64_t indexId) {
    // The index gets a generated name, not the constraint's. The same name must go into the
    // INDEXES row and its INDEXCOLUSE rows, which are tied to each other by schema and name alone.
    const std::string index = ex.generatedName();
    std::string columns;
    // Each column name is preceded by a plus sign, so a key on A and B is listed as "+A+B".
    for (const std::string& k : c.columns) columns += "+" + k;
    // SYSTEM_REQUIRED 1 sets this row apart from the table's other indexes: forgetStructure
    // selects by it when it removes the key indexes. INDEXID comes from the caller, which hands
    // out the numbers.
    ex.catalog().insert(Id::CATALOG_INDEXES,
                        {{"INDSCHEMA", std::string(kStoreDefiner)},
                         {"INDNAME", index},
                         {"DEFINER", std::string(kStoreDefiner)},
                         {"TABSCHEMA", t.schema},
                         {"TABNAME", t.name},
                         {"COLNAMES", columns},
                         {"UNIQUERULE", code(c.kind == ConstraintKind::PrimaryKey ? 'P' : 'U')},
                         {"COLCOUNT", int64_t(c.columns.size())},
                         {"UNIQUE_COLCOUNT", int64_t(c.columns.size())},
                         {"INDEXTYPE", std::string("REG ")},
                         {"PCTFREE", int64_t{-1}},
                         {"MINPCTUSED", int64_t{0}},
                         {"REVERSE_SCANS", std::string("N")},
                         {"INDEXID", indexId},
                         {"TBSPACEID", t.tableSpace.id},
                         {"SYSTEM_REQUIRED", int64_t{1}}});
    // COLSEQ counts from 1 in the order the constraint names its columns, and every key column is
    // recorded as ascending.
    for (size_t i = 0; i < c.columns.size(); ++i)
        ex.catalog().insert(Id::CATALOG_INDEXCOLUSE, {{"INDSCHEMA", std::string(kStoreDefiner)},
                                                      {"INDNAME", index},
                                                      {"COLNAME", c.columns[i]},
                                                      {"COLSEQ", int64_t(i + 1)},
                                                      {"COLORDER", std::string("A")}});
}

// Writes the constraint's TABCONST row, its key columns, and then what its kind adds: the check
// text, the reference to a parent, or a key index. indexId is a reference because a primary or
// unique key uses up one number, which the next constraint must not get again.
void recordConstraint(Executor& ex, const PlannedTable& t, const PlannedConstraint& p, int64_t& indexId) {
    const Constraint& c = p.constraint;
    CatalogRows& catalog = ex.catalog();
    catalog.insert(Id::CATALOG_TABCONST, {{"CONSTNAME", c.name}, {"TABSCHEMA", t.schema}, {"TABNAME", t.name},
                                          {"DEFINER", ex.definer()}, {"TYPE", code(constraintCode(c.kind))},
                                          {"ENFORCED", std::string("Y")}});
    // COLSEQ keeps the order of the key. loadTable sorts by it, and a foreign key's columns pair
    // with the parent's by position.
    for (size_t i = 0; i < c.columns.size(); ++i)
        catalog.insert(Id::CATALOG_KEYCOLUSE, {{"CONSTNAME", c.name}, {"TABSCHEMA", t.schema}, {"TABNAME", t.name},
                                               {"COLNAME", c.columns[i]}, {"COLSEQ", int64_t(i + 1)}});
    if (c.kind == ConstraintKind::Check) {
        // The condition is stored as canonical text, not as the user typed it, because loadTable
        // parses it again to rebuild the tree.
        catalog.insert(Id::CATALOG_CHECKS, {{"CONSTNAME", c.name}, {"DEFINER", ex.definer()}, {"TABSCHEMA", t.schema},
                                            {"TABNAME", t.name}, {"QUALIFIER", ex.authorizationId()},
                                            {"TYPE", std::string("C")}, {"TEXT", toCanonicalText(*c.check)}});
        // Lists each column that the condition mentions once, for COLCHECKS. The tree is walked
        // with an explicit stack of pointers into c.check, which stay valid because nothing
        // changes the tree meanwhile. The last part of a name is what counts, so T.A and A are one
        // column. For A > 0 AND A < B the second comparison is visited first, and the list is B,
        // A.
        std::vector<std::string> named;
        std::vector<const Expr*> pending = {&*c.check};
        while (!pending.empty()) {
            const Expr* e = pending.back();
            pending.pop_back();
            if (e->kind == ExprKind::Column && std::find(named.begin(), named.end(), e->names.back()) == named.end())
                named.push_back(e->names.back());
            for (const Expr& o : e->operands) pending.push_back(&o);
        }
        for (const std::string& column : named)
            catalog.insert(Id::CATALOG_COLCHECKS, {{"CONSTNAME", c.name}, {"TABSCHEMA", t.schema}, {"TABNAME", t.name},
                                                   {"COLNAME", column}, {"USAGE", std::string("R")}});
    }
    if (c.kind == ConstraintKind::ForeignKey)
        catalog.insert(Id::CATALOG_REFERENCES,
                       {{"CONSTNAME", c.name}, {"TABSCHEMA", t.schema}, {"TABNAME", t.name}, {"DEFINER", ex.definer()},
                        {"REFKEYNAME", p.parentKey}, {"REFTABSCHEMA", p.parentSchema}, {"REFTABNAME", p.parentTable},
                        {"COLCOUNT", int64_t(c.columns.size())}, {"DELETERULE", code(ruleCode(c.onDelete))},
                        {"UPDATERULE", code(ruleCode(c.onUpdate))}, {"FK_COLNAMES", paddedNames(c.columns)},
                        {"PK_COLNAMES", paddedNames(p.parentColumns)}});
    // The number is passed on and then advanced, so foreign keys and checks take none. Starting at
    // 1, a primary key, a check and a unique key leave the unique key with index 2.
    if (c.kind == ConstraintKind::PrimaryKey || c.kind == ConstraintKind::Unique) recordKeyIndex(ex, t, c, indexId++);
}

char dataCaptureCode(DataCapture d) {
    switch (d) {
        case DataCapture::Changes: return 'Y';
        case DataCapture::ChangesIncludeLongvar: return 'L';
        default: return 'N';
    }
}

// Counts the table's constraints whose kind is in the list. tableShape uses it for KEYUNIQUE and
// CHECKCOUNT.
size_t countOf(const PlannedTable& t, std::initializer_list<ConstraintKind> kinds) {
    return std::count_if(t.constraints.begin(), t.constraints.end(), [&](const PlannedConstraint& c) {
        return std::find(kinds.begin(), kinds.end(), c.constraint.kind) != kinds.end();
    });
}

}  // namespace

std::string defaultText(const ColumnDefinition& c) {
    // An empty result means that the column has no DEFAULT clause, and recordColumn stores it as
    // NULL. loadTable takes that NULL back to "no default".
    if (!c.options.defaultValue) return "";
    const DefaultValue& d = *c.options.defaultValue;
    // A DEFAULT clause without a value is resolved here to the default of the column's type and
    // written out, so a table loaded later carries an explicit value in its place.
    return toCanonicalText(d.value ? *d.value : StoreDialect::typeDefault(c.type));
}

void recordColumns(Executor& ex, const PlannedTable& t) {
    // COLNO counts from 0, unlike the key sequences, which count from 1. Numbers follow the
    // position in t.columns, so a rebuild that drops or adds a column renumbers the ones after it.
    for (size_t i = 0; i < t.columns.size(); ++i) recordColumn(ex, t, t.columns[i], static_cast<int>(i));
}

void recordOwnerPrivileges(Executor& ex, const std::string& schema, const std::string& name) {
    // The grantor is the store's own definer and the grantee the definer that the executor
    // reports. recordTable writes this row for a new table; recordStructure does not, since
    // forgetStructure leaves TABAUTH as it is.
    ex.catalog().insert(Id::CATALOG_TABAUTH, {{"GRANTOR", std::string(kStoreDefiner)},
                                         {"GRANTEE", ex.definer()},
                                         {"GRANTEETYPE", std::string("U")},
                                         {"TABSCHEMA", schema},
                                         {"TABNAME", name},
                                         {"CONTROLAUTH", std::string("Y")},
                                         {"ALTERAUTH", std::string("G")},
                                         {"DELETEAUTH", std::string("G")},
                                         {"INDEXAUTH", std::string("G")},
                                         {"INSERTAUTH", std::string("G")},
                                         {"SELECTAUTH", std::string("G")},
                                         {"REFAUTH", std::string("G")},
                                         {"UPDATEAUTH", std::string("G")}});
}

// `firstIndexId`: the number of the first key index, when it is known (a
// new table has none yet).
std::optional<int64_t> recordConstraints(Executor& ex, const PlannedTable& t, std::optional<int64_t> firstIndexId = {}) {
    // Key indexes are numbered after the table's other indexes, the primary key's first.
    int64_t indexId = firstIndexId ? *firstIndexId
                                   : ex.catalog().next(Id::CATALOG_INDEXES, "INDEXID",
                                                       {{"TABSCHEMA", t.schema}, {"TABNAME", t.name}}, 1);
    // Stays empty without a primary key, and tableShape then writes NULL for KEYCOLUMNS and
    // KEYINDEXID.
    std::optional<int64_t> keyIndex;
    std::vector<const PlannedConstraint*> ordered;
    for (const PlannedConstraint& c : t.constraints) ordered.push_back(&c);
    // The primary key moves to the front and the others keep their relative order. UNIQUE (A),
    // CHECK, PRIMARY KEY (B) are recorded as primary key, unique, check, so with a first number of
    // 1 the primary key's index is 1 and the unique key's is 2.
    std::stable_partition(ordered.begin(), ordered.end(),
                          [](const PlannedConstraint* c) { return c->constraint.kind == ConstraintKind::PrimaryKey; });
    for (const PlannedConstraint* c : ordered) {
        // Taken before recordConstraint, which advances indexId past the primary key's number.
        if (c->constraint.kind == ConstraintKind::PrimaryKey) keyIndex = indexId;
        recordConstraint(ex, t, *c, indexId);
    }
    return keyIndex;
}

// The columns of the TABLES row that follow from the table's structure, kept in one place so that
// recordTable and recordStructure write the same set. Four columns, PRIMARY KEY (A, B), one UNIQUE
// and one CHECK, with key index 1, give COLCOUNT 4, KEYCOLUMNS 2, KEYINDEXID 1, KEYUNIQUE 2 and
// CHECKCOUNT 1.
CatalogValues tableShape(const PlannedTable& t, std::optional<int64_t> keyIndex) {
    size_t keyColumns = 0;
    for (const PlannedConstraint& c : t.constraints)
        if (c.constraint.kind == ConstraintKind::PrimaryKey) keyColumns = c.constraint.columns.size();
    return {{"COLCOUNT", int64_t(t.columns.size())},
            {"KEYCOLUMNS", keyIndex ? StoreValue{int64_t(keyColumns)} : StoreValue{}},
            {"KEYINDEXID", keyIndex ? StoreValue{*keyIndex} : StoreValue{}},
            {"KEYUNIQUE", int64_t(countOf(t, {ConstraintKind::PrimaryKey, ConstraintKind::Unique}))},
            {"CHECKCOUNT", int64_t(countOf(t, {ConstraintKind::Check}))}};
}

// Records a table that has no catalog rows yet: its TABLES row, then columns, constraints with
// their key indexes, and the owner's privileges. A table that exists already goes through
// recordStructure instead, which keeps its TABLES row.
void recordTable(Executor& ex, const PlannedTable& t) {
    CatalogRows& catalog = ex.catalog();
    // TABLEID: the next of its table space, numbered by the insert itself.
    const NextNumber tableId{"TABLEID", {{"TBSPACEID", t.tableSpace.id}}, 2};
    // Options the statement left out are written as definite values: PCTFREE -1, row lock size,
    // APPEND_MODE 'N', a blank VOLATILE. Table spaces for indexes and long data become NULL when
    // none was named.
    CatalogValues row = {{"TABSCHEMA", t.schema},
                         {"TABNAME", t.name},
                         {"DEFINER", ex.definer()},
                         {"TYPE", std::string("T")},
                         {"STATUS", std::string("N")},
                         {"TBSPACEID", t.tableSpace.id},
                         {"TBSPACE", t.tableSpace.name},
                         {"INDEX_TBSPACE", orNull(t.options.indexTableSpace)},
                         {"LONG_TBSPACE", orNull(t.options.longTableSpace)},
                         {"DATACAPTURE", code(dataCaptureCode(t.options.dataCapture))},
                         {"CONST_CHECKED", std::string(32, 'Y')},
                         {"PARTITION_MODE", code(t.options.partitioningKey.empty() ? ' ' : 'H')},
                         {"LOG_ATTRIBUTE", code(t.options.notLoggedInitially ? '1' : '0')},
                         {"PCTFREE", int64_t{t.options.percentFree.value_or(-1)}},
                         {"APPEND_MODE", code(t.options.append.value_or(false) ? 'Y' : 'N')},
                         {"REFRESH", std::string(" ")},
                         {"LOCKSIZE", code(lockSizeCode(t.options.lockSize.value_or(LockSize::Row)))},
                         {"VOLATILE", code(t.options.isVolatile.value_or(false) ? 'C' : ' ')},
                         {"ACCESS_MODE", std::string("F")},
                         {"REMARKS", orNull(t.remarks)}};
    // The counts of its columns and keys are written once its constraints are.
    const bool hasKey = std::any_of(t.constraints.begin(), t.constraints.end(),
                                    [](const PlannedConstraint& c) { return c.constraint.kind == ConstraintKind::PrimaryKey; });
    // The key index number is given as 1 before any index row exists. That holds because
    // recordConstraints is called below with a first number of 1 and takes the primary key first;
    // changing either of these means changing this value.
    for (auto& v : tableShape(t, hasKey ? std::optional<int64_t>{1} : std::nullopt)) row.push_back(std::move(v));
    catalog.insert(Id::CATALOG_TABLES, row, &tableId);
    recordColumns(ex, t);
    recordConstraints(ex, t, 1);
    recordOwnerPrivileges(ex, t.schema, t.name);
}

// Writes the structure of an existing table anew. Rows are inserted, not replaced, so the old ones
// must be gone first, which is what forgetStructure does. The TABLES row is updated just in its
// counts and key index, keeping its TABLEID, definer and options.
void recordStructure(Executor& ex, const PlannedTable& t) {
    recordColumns(ex, t);
    // Without a first number, the key indexes are numbered from what INDEXES holds for the table
    // at that moment, because indexes the user created may have stayed.
    const std::optional<int64_t> keyIndex = recordConstraints(ex, t);
    ex.catalog().update(Id::CATALOG_TABLES, tableShape(t, keyIndex), {{"TABSCHEMA", t.schema}, {"TABNAME", t.name}});
}

// Removes the rows that recordStructure writes again. The TABLES row, the privileges and the
// indexes without SYSTEM_REQUIRED 1 stay.
void forgetStructure(Executor& ex, const std::string& schema, const std::string& name) {
    CatalogRows& catalog = ex.catalog();
    const CatalogValues table = {{"TABSCHEMA", schema}, {"TABNAME", name}};
    constexpr std::string_view kIndexColumns[] = {"INDSCHEMA", "INDNAME"};
    CatalogValues keyIndexes = table;
    // Narrows the selection to the indexes made for keys. Without it the user's own indexes would
    // lose their rows too.
    keyIndexes.emplace_back("SYSTEM_REQUIRED", int64_t{1});
    // INDEXCOLUSE rows are found by index name and not by table, so the names have to be read
    // while the INDEXES rows still exist.
    for (const StoreRow& index : catalog.select(Id::CATALOG_INDEXES, kIndexColumns, keyIndexes))
        catalog.remove(Id::CATALOG_INDEXCOLUSE, {{"INDSCHEMA", textOf(index[0])}, {"INDNAME", textOf(index[1])}});
    catalog.remove(Id::CATALOG_INDEXES, keyIndexes);
    for (Id id : {Id::CATALOG_KEYCOLUSE, Id::CATALOG_CHECKS, Id::CATALOG_COLCHECKS, Id::CATALOG_REFERENCES,
                  Id::CATALOG_TABCONST, Id::CATALOG_COLUMNS})
        catalog.remove(id, table);
}

// Removes a table's rows altogether, with those of all its indexes, its privileges and its
// triggers. Unlike forgetStructure it does not filter on SYSTEM_REQUIRED, and it takes the TABLES
// row too.
void forgetTable(Executor& ex, const std::string& schema, const std::string& name) {
    CatalogRows& catalog = ex.catalog();
    const CatalogValues table = {{"TABSCHEMA", schema}, {"TABNAME", name}};
    // The rows of the table's indexes go before the indexes' own, in the
    // same batch: no read of the index names first.
    constexpr std::string_view kIndexColumns[] = {"INDSCHEMA", "INDNAME"};
    catalog.removeOwnedBy(Id::CATALOG_INDEXCOLUSE, kIndexColumns, Id::CATALOG_INDEXES, table);
    catalog.removeOwnedBy(Id::CATALOG_INDEXAUTH, kIndexColumns, Id::CATALOG_INDEXES, table);
    for (Id id : {Id::CATALOG_INDEXES, Id::CATALOG_KEYCOLUSE, Id::CATALOG_CHECKS, Id::CATALOG_COLCHECKS,
                  Id::CATALOG_REFERENCES, Id::CATALOG_TABCONST, Id::CATALOG_COLUMNS, Id::CATALOG_TABAUTH,
                  Id::CATALOG_COLAUTH, Id::CATALOG_TRIGGERS, Id::CATALOG_TABLES})
        catalog.remove(id, table);
}

// The reverse of recordTable's column and constraint rows. A table without a TABLES row is not
// refused here: the plan comes back with its names and whatever the other selects find, so a
// caller that needs the table to exist has to check that itself.
PlannedTable loadTable(Executor& ex, const std::string& schema, const std::string& name) {
    CatalogRows& catalog = ex.catalog();
    const CatalogValues table = {{"TABSCHEMA", schema}, {"TABNAME", name}};
    PlannedTable t;
    t.schema = schema;
    t.name = name;
    constexpr std::string_view kTableColumns[] = {"TBSPACE", "INDEX_TBSPACE", "LONG_TBSPACE", "DATACAPTURE", "REMARKS"};
    // These five columns are what is read back of the table's own row. Other options, such as
    // percentFree, lockSize and append, are not loaded.
    if (std::optional<StoreRow> r = catalog.first(Id::CATALOG_TABLES, kTableColumns, table)) {
        t.options.tableSpace = textOf((*r)[0]);
        t.options.indexTableSpace = textOf((*r)[1]);
        t.options.longTableSpace = textOf((*r)[2]);
        const std::string capture = textOf((*r)[3]);
        t.options.dataCapture = capture == "Y" ? DataCapture::Changes
                                : capture == "L" ? DataCapture::ChangesIncludeLongvar : DataCapture::None;
        t.remarks = textOf((*r)[4]);
    }
    // The row gives the table space's name. The look-up supplies the full entry, whose id
    // recordKeyIndex needs for TBSPACEID.
    if (!t.options.tableSpace.empty()) t.tableSpace = ex.requireTableSpace(t.options.tableSpace);
    constexpr std::string_view kColumnColumns[] = {"COLNAME", "TYPENAME", "LENGTH", "SCALE", "DEFAULT", "NULLS",
                                                   "CODEPAGE", "IDENTITY", "GENERATED", "TEXT", "LOGGED", "COMPACT",
                                                   "PARTKEYSEQ"};
    std::vector<std::pair<int64_t, std::string>> partitioning;
    // Read in COLNO order, so that the position in t.columns is the column's number again when
    // recordColumns writes it.
    for (const StoreRow& r : catalog.select(Id::CATALOG_COLUMNS, kColumnColumns, table, "COLNO")) {
        ColumnDefinition c;
        c.name = textOf(r[0]);
        const std::string typeName = textOf(r[1]);
        for (const TypeSpelling& s : typeSpellings())
            if (s.spelling == typeName) {
                c.type.valueType = s.valueType;
                break;
            }
        const TypeWriting w = typeWriting(c.type.valueType);
        // LENGTH of a type written without a length is the byte count that catalogLength supplied,
        // not something declared, so it is not taken over into the type.
        if (w.form != LengthForm::None) c.type.length = numberOf(r[2]);
        c.type.scale = static_cast<int32_t>(numberOf(r[3]));
        // A code page of 0 alone does not mean bit data, since numbers and dates have it too,
        // hence the test of the type first.
        c.type.forBitData = takesBitData(c.type.valueType) && numberOf(r[6]) == 0;
        if (r[4]) c.options.defaultValue = DefaultValue{.value = parseDefault(*r[4]), .pos = {}};
        c.options.notNull = textOf(r[5]) == "N";
        const std::string generated = textOf(r[8]);
        // A blank GENERATED marks an ordinary column. Otherwise 'A' means always, and any other
        // letter is read as by default.
        if (!generated.empty() && generated[0] != ' ') {
            Generation g;
            g.always = generated[0] == 'A';
            g.identity = textOf(r[7]) == "Y";
            if (!g.identity && r[9]) {
                // The catalog keeps AS (expression), the expression as written.
                const std::string& text = *r[9];
                // The first opening and the last closing parenthesis bound the expression, so
                // inner pairs survive. "AS (A * (B + 1))" is parsed from "(A * (B + 1))", and its
                // text is kept as "A * (B + 1)".
                const size_t open = text.find('('), close = text.rfind(')');
                g.expression = parseCondition(text.substr(open));
                if (close > open) g.expressionText.text = text.substr(open + 1, close - open - 1);
            }
            c.options.generated = g;
        }
        if (isLob(c.type.valueType)) {
            c.options.logged = textOf(r[10]) != "N";
            c.options.compact = textOf(r[11]) == "Y";
        }
        if (r[12]) partitioning.emplace_back(numberOf(r[12]), c.name);
        t.columns.push_back(std::move(c));
    }
    // The columns arrived in COLNO order, so the key's own order is restored from PARTKEYSEQ. For
    // columns A, B, C and the key (C, A), the pairs (2, A), (1, C) sort to C, A.
    std::sort(partitioning.begin(), partitioning.end());
    for (const auto& p : partitioning) t.options.partitioningKey.push_back(p.second);

    constexpr std::string_view kConstColumns[] = {"CONSTNAME", "TYPE"};
    constexpr std::string_view kKeyColumns[] = {"COLNAME"};
    constexpr std::string_view kCheckColumns[] = {"TEXT"};
    constexpr std::string_view kReferenceColumns[] = {"REFKEYNAME", "REFTABSCHEMA", "REFTABNAME", "DELETERULE", "UPDATERULE"};
    // Constraints come back sorted by name, not in the order they were declared.
    for (const StoreRow& r : catalog.select(Id::CATALOG_TABCONST, kConstColumns, table, "CONSTNAME")) {
        PlannedConstraint p;
        Constraint& c = p.constraint;
        c.name = textOf(r[0]);
        const char type = textOf(r[1]).empty() ? 'K' : textOf(r[1])[0];
        c.kind = type == 'P' ? ConstraintKind::PrimaryKey
                 : type == 'U' ? ConstraintKind::Unique
                 : type == 'F' ? ConstraintKind::ForeignKey : ConstraintKind::Check;
        // The table's schema and name plus the constraint's name: the same condition serves the
        // key columns, the check text and the reference.
        CatalogValues named = table;
        named.emplace_back("CONSTNAME", c.name);
        for (const StoreRow& k : catalog.select(Id::CATALOG_KEYCOLUSE, kKeyColumns, named, "COLSEQ"))
            c.columns.push_back(textOf(k[0]));
        if (c.kind == ConstraintKind::Check)
            if (std::optional<StoreRow> k = catalog.first(Id::CATALOG_CHECKS, kCheckColumns, named))
                c.check = parseCondition("(" + textOf((*k)[0]) + ")");
        if (c.kind == ConstraintKind::ForeignKey) {
            // The parent's columns are read from the parent key's own KEYCOLUSE rows, found by
            // REFKEYNAME, rather than cut out of the padded PK_COLNAMES. COLSEQ order makes them
            // match c.columns one to one.
            if (std::optional<StoreRow> k = catalog.first(Id::CATALOG_REFERENCES, kReferenceColumns, named)) {
                p.parentKey = textOf((*k)[0]);
                p.parentSchema = textOf((*k)[1]);
                p.parentTable = textOf((*k)[2]);
                c.references = {.schema = p.parentSchema, .name = p.parentTable, .pos = {}};
                c.onDelete = ruleOf(textOf((*k)[3]));
                c.onUpdate = ruleOf(textOf((*k)[4]));
                CatalogValues parentKey = {{"TABSCHEMA", p.parentSchema}, {"TABNAME", p.parentTable},
                                           {"CONSTNAME", p.parentKey}};
                for (const StoreRow& pk : catalog.select(Id::CATALOG_KEYCOLUSE, kKeyColumns, parentKey, "COLSEQ"))
                    p.parentColumns.push_back(textOf(pk[0]));
                c.referencedColumns = p.parentColumns;
            }
        }
        t.constraints.push_back(std::move(p));
    }
    return t;
}

// The catalog's texts, read with the parser in a statement that holds them.
std::optional<Expr> parseDefault(const std::string& text) {
    // The table and column names merely complete the statement for the parser; nothing is run. A
    // text that does not parse ends the caller's statement, as refuse throws the parser's code and
    // tokens.
    ParseResult r = parseStatement("ALTER TABLE \"T\" ALTER COLUMN \"C\" SET DEFAULT " + text);
    if (!r) refuse(r.error.sqlCode, {r.error.token, r.error.following, r.error.expected});
    const auto& alter = std::get<AlterTable>(*r.statement);
    return std::get<AlterColumn>(alter.alterations.at(0)).defaultValue.value;
}

// Takes the text with its parentheses, as ADD CHECK requires them: loadTable adds them around a
// check's text and keeps those of a generation expression.
Expr parseCondition(const std::string& parenthesised) {
    ParseResult r = parseStatement("ALTER TABLE \"T\" ADD CHECK " + parenthesised);
    if (!r) refuse(r.error.sqlCode, {r.error.token, r.error.following, r.error.expected});
    const auto& alter = std::get<AlterTable>(*r.statement);
    // The expression is copied out, because the tree it belongs to ends with the local
    // ParseResult.
    return *std::get<AddConstraint>(alter.alterations.at(0)).constraint.check;
}

}  // namespace kvt::sqlfront
