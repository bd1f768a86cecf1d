#include "drcolumns.h"

#include <array>
#include <variant>

#include "controlsql.h"
#include "enumTable.h"

namespace drcol {

namespace {

using rowcol::Form;
using Text = ZQSTRING DRRecord::*;
using Number = std::int32_t DRRecord::*;
using Stamp = TimeStamp DRRecord::*;

// One column: how it is bound, the field it holds and, for an enumeration's
// fixed text, the enumeration.
struct Column {
    rowcol::Spec spec;
    std::variant<Text, Number, Stamp> field;
    zqenum domain = zqenum::fType;
};

// Text widths are those of the control table's columns, in characters.
constexpr Column kColumns[kCount] = {
    {{"IRName", Form::Text, 80}, &DRRecord::irName},
    {{"fileType", Form::Kind, 80}, &DRRecord::fileType, zqenum::fType},
    {{"keyLoc", Form::Integer}, &DRRecord::keyLoc},
    {{"keyLen", Form::Integer}, &DRRecord::keyLen},
    {{"recLen", Form::Integer}, &DRRecord::recLen},
    {{"pcbInd", Form::Integer}, &DRRecord::pcbInd},
    {{"maxSegLen", Form::Integer}, &DRRecord::maxSegLen},
    {{"blockSize", Form::Integer}, &DRRecord::blockSize},
    {{"created", Form::Stamp}, &DRRecord::created},
    {{"TypeofCreation", Form::Kind, 90}, &DRRecord::typeOfCreation, zqenum::createType},
    {{"password", Form::Text, 8}, &DRRecord::password},
    {{"KVTTableNameSpace", Form::Text, 90}, &DRRecord::tableSpace},
    {{"BinaryFlag", Form::Integer}, &DRRecord::binaryFlag},
    {{"DIMENSION_TABLE", Form::Integer}, &DRRecord::dimensionTableFlag},
    {{"FACT_TABLE", Form::Integer}, &DRRecord::factTableFlag},
    {{"INPARTTBSP", Form::Integer}, &DRRecord::inPartTbsp},
    {{"REPL_ENABLED", Form::Integer}, &DRRecord::replFlag},
    {{"KSDSFlag", Form::Integer}, &DRRecord::ksdsFlag},
    {{"FirstLineNames", Form::Integer}, &DRRecord::firstLineNames},
    {{"charDelm", Form::Text, 1}, &DRRecord::charDelm},
    {{"viewFlag", Form::Integer}, &DRRecord::viewFlag},
    {{"aliasFlag", Form::Integer}, &DRRecord::aliasFlag},
    {{"largeSchemaName", Form::Text, 128}, &DRRecord::schemaName},
    {{"largeTableName", Form::Text, 255}, &DRRecord::tableName},
    {{"persistentFlag", Form::Small}, &DRRecord::persistent},
    {{"max_editions", Form::Integer}, &DRRecord::maxEditions},
    {{"grantToPublic", Form::Small}, &DRRecord::grantToPublic},
    {{"lastcolseqnmcreate", Form::Integer}, &DRRecord::lastColSeqNmCreate},
    {{"lastcolseqnmalter", Form::Integer}, &DRRecord::lastColSeqNmAlter},
    {{"createTarTab", Form::Small}, &DRRecord::createTarTab},
    {{"PrimaryKeyNew", Form::Small}, &DRRecord::primaryKeyNew},
    {{"AutoGenCreateStmt", Form::Small}, &DRRecord::autoGenCreateStmt},
    {{"tableCreated", Form::Small}, &DRRecord::tableCreated},
    {{"CDTableSchema", Form::Text, 128}, &DRRecord::cdTableSchema},
    {{"CDTableName", Form::Text, 128}, &DRRecord::cdTableName},
    {{"BEFORE_IMG_PREFIX", Form::Text, 4}, &DRRecord::beforeImgPrefix},
    {{"KVTTableNameIndex", Form::Text, 90}, &DRRecord::tableIndex},
    {{"dbNameWGX", Form::Text, 8}, &DRRecord::dbNameWGX},
    {{"highestStatus", Form::Integer}, &DRRecord::highestStatus},
    {{"dataImportFlag", Form::Integer}, &DRRecord::dataImportFlag},
    {{"dataImportId", Form::Integer}, &DRRecord::dataImportId},
    {{"SiteId", Form::Integer}, &DRRecord::siteId},
    {{"createPrimaryKeyFlag", Form::Integer}, &DRRecord::createPrimaryKeyFlag},
    {{"createIndexFlag", Form::Integer}, &DRRecord::createIndexFlag},
    {{"PkeyIndexName", Form::Text, 18}, &DRRecord::pKeyIndexName},
    {{"PkeyIndexOwner", Form::Text, 8}, &DRRecord::pKeyIndexOwner},
    {{"CaptureSchema", Form::Text, 30}, &DRRecord::captureSchema},
    {{"ArchLevel", Form::Text, 4}, &DRRecord::archLevel},
    {{"fileRowCount", Form::Integer}, &DRRecord::fileRowCount},
    {{"decimalsymbol", Form::Text, 1}, &DRRecord::decimalSymbol},
};

constexpr std::array<rowcol::Spec, kCount> kSpecs = [] {
    std::array<rowcol::Spec, kCount> s{};
    for (std::size_t i = 0; i < kCount; ++i) s[i] = kColumns[i].spec;
    return s;
}();

}  // namespace

std::span<const rowcol::Spec> specs() { return kSpecs; }

rowcol::Values values(const DRRecord& record) {
    rowcol::Values v(kCount);
    for (std::size_t i = 0; i < kCount; ++i) {
        const Column& c = kColumns[i];
        if (const Text* t = std::get_if<Text>(&c.field)) {
            v[i] = record.*(*t);
        } else if (const Number* n = std::get_if<Number>(&c.field)) {
            const long number = record.*(*n);
            if (c.spec.form == Form::Kind)
                v[i] = enumTable::enumToString(c.domain, number, 0);
            else
                v[i] = number;
        } else {
            v[i] = record.*std::get<Stamp>(c.field);
        }
    }
    return v;
}

DRRecord record(const rowcol::Values& values) {
    DRRecord r;
    for (std::size_t i = 0; i < kCount; ++i) {
        const Column& c = kColumns[i];
        const rowcol::Value& value = values[i];
        if (std::holds_alternative<std::monostate>(value)) continue;
        if (const Text* t = std::get_if<Text>(&c.field)) {
            r.*(*t) = rowcol::text(value);
        } else if (const Number* n = std::get_if<Number>(&c.field)) {
            r.*(*n) = static_cast<std::int32_t>(
                c.spec.form == Form::Kind ? enumTable::enumFromString(c.domain, rowcol::text(value), 0)
                                          : rowcol::number(value));
        } else if (const TimeStamp* stamp = std::get_if<TimeStamp>(&value)) {
            r.*std::get<Stamp>(c.field) = *stamp;
        }
    }
    return r;
}

ZQSTRING table() { return qmd::prefixedTable("DataResource"); }

}  // namespace drcol
