/*
 * Translates attribute rows between the control table and AttributeRecord. One list, kColumns,
 * pairs each column's name, form and width with the record member that holds it, and the
 * conversion both ways, the width check and the column specs all walk it, so an index means the
 * same column everywhere. The leading columns have a list of their own, and a select takes them
 * before the record's columns. Type information is read apart from this, through a cursor with
 * eight fixed positions.
 */
#include "attributecolumns.h"

#include <array>
#include <variant>

#include <sqlext.h>

#include "ZQConfiguration.h"
#include "ZQOdbcCursor.h"
#include "storedtext.h"

namespace attrcol {

namespace {

using rowcol::Form;
using Text = ZQSTRING AttributeRecord::*;
using Number = std::int32_t AttributeRecord::*;

// The member's type must agree with the form in spec: the conversions choose text or number by the
// variant, not by the form.
struct Column {
    rowcol::Spec spec;
    std::variant<Text, Number> field;
};

// Text widths are those of the control table's columns, in characters.
constexpr Column kColumns[kCount] = {
    {{"IRName", Form::Text, 80}, &AttributeRecord::IRName},
    {{"DRName", Form::Text, 80}, &AttributeRecord::DRName},
    {{"nativeDataType", Form::Text, 40}, &AttributeRecord::nativeDataType},
    {{"ODBCDataType", Form::Text, 40}, &AttributeRecord::ODBCDataType},
    {{"scale", Form::Integer}, &AttributeRecord::scale},
    {{"precDigits", Form::Integer}, &AttributeRecord::precDigits},
    {{"isText", Form::Integer}, &AttributeRecord::isText},
    {{"isNull", Form::Integer}, &AttributeRecord::isNull},
    {{"offset", Form::Integer}, &AttributeRecord::offset},
    {{"segLevel", Form::Integer}, &AttributeRecord::segLevel},
    {{"elmntName", Form::Text, 8}, &AttributeRecord::elmntName},
    {{"uomType", Form::Integer}, &AttributeRecord::uomType},
    {{"uomValue", Form::Integer}, &AttributeRecord::uomValue},
    {{"seqNo", Form::Integer}, &AttributeRecord::seqNo},
    {{"transName", Form::Text, 80}, &AttributeRecord::transName},
    {{"largeDRSchemaName", Form::Text, 128}, &AttributeRecord::largeDRSchemaName},
    {{"largeDRTableName", Form::Text, 255}, &AttributeRecord::largeDRTableName},
    {{"largeName", Form::Text, 128}, &AttributeRecord::largeName},
    {{"ordinalNo", Form::Integer}, &AttributeRecord::ordinalNo},
    {{"col_Type", Form::Text, 1}, &AttributeRecord::colType},
    {{"isEditionCol", Form::Integer}, &AttributeRecord::isEditionCol},
    {{"colLength", Form::Integer}, &AttributeRecord::colLength},
};

// Copied from kColumns at compile time, so that specs() can hand out plain specs that cannot drift
// from the member list.
constexpr std::array<rowcol::Spec, kCount> kSpecs = [] {
    std::array<rowcol::Spec, kCount> s{};
    for (std::size_t i = 0; i < kCount; ++i) s[i] = kColumns[i].spec;
    return s;
}();

// values() and record() do not touch these columns, as both walk kColumns.
constexpr rowcol::Spec kLeading[] = {
    {"seqno", Form::Integer},       {"rztid", Form::Text, 10}, {"updated_by", Form::Text, 128},
    {"update_ts", Form::Stamp},     {"name", Form::Text, 80},  {"short_description", Form::Text, 254},
};

}  // namespace

std::span<const rowcol::Spec> specs() { return kSpecs; }

std::span<const rowcol::Spec> leadingSpecs() { return kLeading; }

// Numbers are widened to long, the number type of a row value: index 0 (IRName) holds text, index
// 4 (scale) a long.
rowcol::Values values(const AttributeRecord& record) {
    rowcol::Values v(kCount);
    for (std::size_t i = 0; i < kCount; ++i) {
        if (const Text* t = std::get_if<Text>(&kColumns[i].field))
            v[i] = record.*(*t);
        else
            v[i] = static_cast<long>(record.*std::get<Number>(kColumns[i].field));
    }
    return v;
}

AttributeRecord record(const rowcol::Values& values) {
    AttributeRecord r;
    for (std::size_t i = 0; i < kCount; ++i) {
        const rowcol::Value& value = values[i];
        // A NULL column leaves the member as a new AttributeRecord has it.
        if (std::holds_alternative<std::monostate>(value)) continue;
        if (const Text* t = std::get_if<Text>(&kColumns[i].field))
            r.*(*t) = rowcol::text(value);
        else
            r.*std::get<Number>(kColumns[i].field) = static_cast<std::int32_t>(rowcol::number(value));
    }
    return r;
}

// Gives the first text column, in list order, whose value is too wide or not storable, and null
// when all fit. With elmntName's width of 8, eight characters pass and nine return "elmntName".
// Numbers are skipped.
const char* overlongColumn(const AttributeRecord& record) {
    for (const Column& c : kColumns)
        if (const Text* t = std::get_if<Text>(&c.field); t && ((record.*(*t)).size() > c.spec.width || !qmd::isStorableText(record.*(*t))))
            return c.spec.name;
    return nullptr;
}

// Splits at the first dot: "A.B.C" gives schema "A" and table "B.C". Without a dot, or with whole
// set, the schema is empty and the full string is the table. schema is written before qualified is
// read again, so the two must not be the same string.
void splitQualified(const ZQSTRING& qualified, bool whole, ZQSTRING& schema, ZQSTRING& table) {
    const std::size_t dot = whole ? ZQSTRING::npos : qualified.find(u'.');
    schema = dot == ZQSTRING::npos ? ZQSTRING() : ZQSTRING(qualified.substr(0, dot));
    table = dot == ZQSTRING::npos ? qualified : ZQSTRING(qualified.substr(dot + 1));
}

ZQSTRING table() { return ZQConfiguration::getPrefix() + ".Attribute"; }

ZQSTRING listTable() { return ZQConfiguration::getPrefix() + ".attribute"; }

}  // namespace attrcol

ZQRC AKVT2Cols_t::addAll(DIRSelect& select) {
    ZQRC rc = leading.addTo(select);
    return rc == 0 ? columns.addTo(select) : rc;
}

// The numbers are result positions, so the cursor's query must deliver its columns in this order.
// The cursor keeps the addresses of these members, which must stay in place while it fetches.
ZQRC TypeInfoCols::bind(ZQOdbcCursor& cursor) {
    ZQRC rc = largeName.bind(cursor, 1);
    if (rc == 0) rc = irName.bind(cursor, 2);
    if (rc == 0) rc = schemaName.bind(cursor, 3);
    if (rc == 0) rc = tableName.bind(cursor, 4);
    if (rc == 0) rc = cursor.bindCol(5, SQL_C_SLONG, &mapSeqNo, 0, &mapSeqNoInd);
    if (rc == 0) rc = dbType.bind(cursor, 6);
    if (rc == 0) rc = crelName.bind(cursor, 7);
    if (rc == 0) rc = cursor.bindCol(8, SQL_C_SLONG, &outputSeqNo, 0, &outputSeqNoInd);
    return rc;
}
