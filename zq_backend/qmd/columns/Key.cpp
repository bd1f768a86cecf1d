/*
 * Moves key records between memory and the control table, for primary and foreign keys alike. One
 * column list drives the select buffer, the written values, the reading back and the length check,
 * so all of them follow the same order. Storing passes through prepareRow, which sets the type
 * letter and checks the texts, before the insert or update is built. Loading binds a column
 * buffer, fetches one row and hands it to populateProxy, which replaces the record and marks the
 * key as stored. That mark decides whether update may run.
 */
#include "Key.h"

#include <array>
#include <variant>

#include "KeyMap.h"
#include "controlsql.h"
#include "keymodule.h"
#include "qmdfailure.h"
#include "storedtext.h"

namespace {

using rowcol::Form;
using Text = ZQSTRING KeyRecord::*;
using Number = std::int32_t KeyRecord::*;

// The member pointer's type tells the loops below whether a column holds text or a number, so it
// has to agree with the form in spec. A new column takes one more entry in the list and needs no
// change to the loops.
struct Column {
    rowcol::Spec spec;
    std::variant<Text, Number> field;
};

// In the row's order; text widths in characters, as the table has them.
constexpr Column kColumns[] = {
    {{"IRName", Form::Text, 80}, &KeyRecord::IRName},
    {{"DRName", Form::Text, 80}, &KeyRecord::DRName},
    {{"typeStr", Form::Text, 1}, &KeyRecord::typeStr},
    {{"needsAlter", Form::Small}, &KeyRecord::needsAlter},
    {{"largeDRSchemaName", Form::Text, 128}, &KeyRecord::largeDRSchemaName},
    {{"largeDRTableName", Form::Text, 255}, &KeyRecord::largeDRTableName},
};
constexpr std::size_t kCount = std::size(kColumns);

// The specs alone, at the same indexes as kColumns, for the row helpers that know nothing of
// KeyRecord. Built at compile time from the list so that the two cannot drift apart.
constexpr auto kSpecs = [] {
    std::array<rowcol::Spec, kCount> s{};
    for (std::size_t i = 0; i < kCount; ++i) s[i] = kColumns[i].spec;
    return s;
}();

rowcol::Values values(const KeyRecord& record) {
    rowcol::Values v(kCount);
    for (std::size_t i = 0; i < kCount; ++i) {
        if (const Text* t = std::get_if<Text>(&kColumns[i].field))
            v[i] = record.*(*t);
        else
            v[i] = static_cast<long>(record.*std::get<Number>(kColumns[i].field));
    }
    return v;
}

KeyRecord record(const rowcol::Values& values) {
    KeyRecord r;
    for (std::size_t i = 0; i < kCount; ++i) {
        // A NULL column arrives as monostate and is skipped, so the field keeps the value a fresh
        // KeyRecord has.
        if (std::holds_alternative<std::monostate>(values[i])) continue;
        if (const Text* t = std::get_if<Text>(&kColumns[i].field))
            r.*(*t) = rowcol::text(values[i]);
        else
            r.*std::get<Number>(kColumns[i].field) = static_cast<std::int32_t>(rowcol::number(values[i]));
    }
    return r;
}

// The first text longer than its column, as the column's name; null when all fit.
const char* overlongColumn(const KeyRecord& record) {
    // Number columns have no text pointer and are passed over. An IRName of 81 characters gives
    // "IRName", while 80 fit; text that cannot be stored is reported the same way, whatever its
    // length.
    for (const Column& c : kColumns)
        if (const Text* t = std::get_if<Text>(&c.field); t && ((record.*(*t)).size() > c.spec.width || !qmd::isStorableText(record.*(*t))))
            return c.spec.name;
    return nullptr;
}

}  // namespace

namespace keycol {
ZQSTRING table() { return qmd::prefixedTable("Key"); }
}  // namespace keycol

PKEYCols_t::PKEYCols_t() : columns(kSpecs) {}

Key::Key() = default;
Key::~Key() = default;

// The setters accept any length. Overlong text is caught by prepareRow when the key is written.
ZQRC Key::setIRName(const ZQSTRING& input) {
    row.IRName = input;
    return ZQRC();
}

ZQRC Key::setDRSchemaName(const ZQSTRING& schemaname) {
    row.largeDRSchemaName = schemaname;
    return ZQRC();
}

ZQRC Key::setDRTableName(const ZQSTRING& n) {
    row.largeDRTableName = n;
    return ZQRC();
}

ZQRC Key::setDRName(const ZQSTRING& input) {
    // The split is at the first dot: "A.B.C" gives schema "A" and table "B.C", and "ORDERS" gives
    // an empty schema with table "ORDERS".
    const std::size_t dot = input.find(u'.');
    row.largeDRSchemaName = dot == ZQSTRING::npos ? ZQSTRING() : ZQSTRING(input.substr(0, dot));
    row.largeDRTableName = dot == ZQSTRING::npos ? input : ZQSTRING(input.substr(dot + 1));
    // Both parts are already assigned at this point, so the failure reports the ampersand without
    // restoring the earlier name.
    if (input.contains(u"&"))
        return qmd::failure(qmd::kAmpersandInName, kKeyModule, "Key::setDRName", {"&"});
    return ZQRC();
}

ZQSTRING Key::getDRName() const {
    // Without a schema no dot is written, so a name set as ".T" comes back as "T".
    if (row.largeDRSchemaName.empty()) return row.largeDRTableName;
    return row.largeDRSchemaName + "." + row.largeDRTableName;
}

ZQRC Key::prepareRow(const char* method) {
    // The letter follows from the object's kind on each write, so a value loaded or copied earlier
    // cannot put a row under the wrong type. Every kind other than the primary key gets "F".
    row.typeStr = type == PrimaryKeyType ? "P" : "F";
    if (const char* column = overlongColumn(row))
        return qmd::failure(qmd::kTooLong, kKeyStoreModule, method, {column, "Key"});
    return ZQRC();
}

ZQRC Key::create(int isNew) {
    constexpr const char* kMethod = "Key::create";
    // Checked before a statement is opened, so an overlong text is reported with its column name
    // and nothing is sent.
    if (ZQRC rc = prepareRow(kMethod); rc != 0) return rc;
    DIRInsert insert(keycol::table());
    rowcol::WrittenRow written(kSpecs, values(row));
    (void)written.addTo(insert);  // recording the columns cannot fail
    qmd::Statement statement(qmd::controlConnection());
    const ZQRC rc = SQLInsert(isNew, insert, statement);
    if (rc != 0) return qmd::duplicateKey(rc, kKeyStoreModule, kMethod, {"Key", name});
    stored = 1;
    return rc;
}

ZQRC Key::update() {
    constexpr const char* kMethod = "Key::update";
    if (!stored) return qmd::failure(qmd::kNotStored, kKeyStoreModule, kMethod, {"Key", name});
    if (ZQRC rc = prepareRow(kMethod); rc != 0) return rc;
    DIRInsert insert(keycol::table());
    rowcol::WrittenRow written(kSpecs, values(row));
    (void)written.addTo(insert);
    qmd::Statement statement(qmd::controlConnection());
    return SQLUpdate(insert, statement);
}

ZQRC Key::buildSelect(DIRSelect& sparm, PKEYCols_t& PKEYCols) {
    return PKEYCols.columns.addTo(sparm);
}

void Key::populateProxy(PKEYCols_t& PKEYCols) {
    row = record(PKEYCols.columns.capture());
    // Set here, so whoever calls this with a fetched row gets an object that update accepts.
    stored = 1;
    longDescription.unload();
}

// Copies the record and the stored mark only. The id and the other base fields are left to the
// caller, as ForeignKey::copy does with the base assignment.
void Key::copyKeyFields(const Key& src) {
    row = src.row;
    stored = src.stored;
}

ZQRC Key::retrieveId(DIRId& ID) {
    constexpr const char* kMethod = "Key::retrieveId";
    // Cleared before the read so that a failure or a missing row does not leave the key looking
    // stored; populateProxy sets it again.
    stored = 0;
    qmd::Statement cursor(qmd::controlConnection());
    DIRSelect select(keycol::table(), "");
    PKEYCols_t cols;
    ZQRC rc = buildSelect(select, cols);
    if (rc == 0) rc = SQLSelectId(select, ID, cursor);
    if (rc != 0) return rc.AddComment(kMethod);
    if (SQLFetch(select, cursor, rc) != 1) {
        if (rc != 0) return rc;
        return qmd::failure(qmd::kNotFound, kKeyStoreModule, "Key::RetrieveId", {"Key", ID.toString()});
    }
    populateProxy(cols);
    return rc;
}

// Removes pairs first, then relation rows, then the key itself. The pairs are found through the
// key's relation rows, so destroying those first would leave the pairs behind.
ZQRC Key::destroyStored(Key& doomed, RelationCollectionBase& pairs, DIRId& ID, int destroyRel,
                        const char* method) {
    // Only this branch loads the key, so an unknown id fails here, while with 0 the deletion goes
    // ahead without asking whether the row exists.
    if (destroyRel != 0) {
        ZQRC rc = doomed.retrieveId(ID);
        // The pairs are counted only after a successful load, and the count can itself fail into
        // rc, which is why rc is tested again below. With no pairs removeKeyMaps is not called at
        // all.
        const bool hasPairs = rc == 0 && pairs.entries(rc) > 0;
        if (rc == 0 && hasPairs) {
            KeyMap remover;
            rc = remover.removeKeyMaps(&doomed);
        }
        if (rc == 0) rc = doomed.destroyRelations(ID);
        if (rc != 0) return rc.AddComment(method);
    }
    return doomed.destroyRowAndDescription(keycol::table(), ID, method);
}
