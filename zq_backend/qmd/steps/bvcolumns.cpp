#include "bvcolumns.h"

#include <array>
#include <variant>

#include "SqlDialect.h"
#include "controlsql.h"

namespace bvcol {

namespace {

using rowcol::Form;
using Text = ZQSTRING BVRecord::*;
using Number = std::int32_t BVRecord::*;
using Stamp = TimeStamp BVRecord::*;

// How a loaded column reaches its field.
enum class Load {
    Value,      // the column's value; NULL keeps the default
    RetryNull,  // the value; NULL gives kRetryFromConfiguration
    Zero,       // not taken from the row: the field loads as 0
    Ignored,    // not taken from the row at all
};

struct Column {
    rowcol::Spec select;
    rowcol::Spec insert;
    std::variant<Text, Number, Stamp> field;
    Load load = Load::Value;
    bool status = false;  // a number stored as its status text
};

constexpr rowcol::Spec small(const char* name) { return {name, Form::Small}; }
constexpr rowcol::Spec integer(const char* name) { return {name, Form::Integer}; }
constexpr rowcol::Spec text(const char* name, unsigned width) { return {name, Form::Text, width}; }

// Text widths are those of the control table's columns, in characters.
constexpr Column kColumns[kCount] = {
    {small("persistentFlag"), small("persistentFlag"), &BVRecord::persistentFlag},
    {text("status", 15), text("status", 15), &BVRecord::status, Load::Value, true},
    {small("version"), small("version"), &BVRecord::version},
    {text("contact", 64), text("contact", 64), &BVRecord::contact},
    // Written from the trace level; the step's own maximum of editions is never read.
    {integer("max_editions"), integer("max_editions"), &BVRecord::traceLevel, Load::Ignored},
    {{"create_ts", Form::Stamp}, {"create_ts", Form::Stamp}, &BVRecord::createTs},
    {small("atomic_flag"), small("atomic_flag"), &BVRecord::atomicFlag},
    {small("extern_populated"), small("extern_populated"), &BVRecord::externPopulated},
    {small("must_have_data"), small("must_have_data"), &BVRecord::dataNotPresent},
    {small("by_req_schedule"), small("by_req_schedule"), &BVRecord::byRequestSchedule},
    {small("AutoGenSelectStmt"), small("AutoGenSelectStmt"), &BVRecord::autoGenSelectStmt},
    {small("grantToPublic"), small("grantToPublic"), &BVRecord::grantToPublic},
    {integer("BVRetryIntrv"), integer("BVRetryIntrv"), &BVRecord::retryInterval, Load::RetryNull},
    {integer("BVRetryCount"), integer("BVRetryCount"), &BVRecord::retryCount, Load::RetryNull},
    {integer("lastColSeqNmCreate"), integer("lastcolseqnmcreate"), &BVRecord::lastColSeqNmCreate,
     Load::Zero},
    {integer("lastColSeqNmAlter"), integer("lastcolseqnmalter"), &BVRecord::lastColSeqNmAlter,
     Load::Zero},
    {small("createTarTab"), small("createTarTab"), &BVRecord::createTarTab},
    {integer("bvType"), integer("bvType"), &BVRecord::bvType},
    {integer("SQLWarning"), integer("SQLWarning"), &BVRecord::sqlWarning},
    {small("selectDistinct"), small("selectDistinct"), &BVRecord::selectDistinct},
    {small("groupBy"), small("groupBy"), &BVRecord::groupBy},
    {small("having"), small("having"), &BVRecord::having},
    {text("EUIJoinXY", 254), text("EUIJoinXY", 254), &BVRecord::stepSubType},
    {small("AutoGenCreateStmt"), small("AutoGenCreateStmt"), &BVRecord::autoGenCreateStmt},
    {small("PrimaryKeyNew"), small("PrimaryKeyNew"), &BVRecord::primaryKeyNew},
    {small("ForeignKeyNew"), small("ForeignKeyNew"), &BVRecord::foreignKeyNew},
    {small("commitDelete"), small("commitDelete"), &BVRecord::commitDelete},
    {integer("commitRowCount"), integer("commitRowCount"), &BVRecord::commitRowCount},
    {integer("populationType"), integer("populationType"), &BVRecord::populationType},
    {text("ProgFuncId", 10), text("progFuncId", 10), &BVRecord::progFuncId},
    {small("schedulesFlag"), small("schedulesFlag"), &BVRecord::schedulesFlag},
    {small("multiDRLinkFlag"), small("multiDRLinkFlag"), &BVRecord::multiDRLinkFlag},
    {small("userGenUpdateStmt"), small("userGenUpdateStmt"), &BVRecord::userGenUpdateStmt},
    {integer("max_editions"), small("traceLevel"), &BVRecord::traceLevel},
    {small("enableTrace"), small("enableTrace"), &BVRecord::enableTrace},
    {small("dependencyFlag"), small("dependencyFlag"), &BVRecord::dependencyFlag},
};

// The update's columns, as positions of kColumns: 1 to 31, then
// traceLevel, enableTrace, userGenUpdateStmt, dependencyFlag.
constexpr std::array<int, kCount - 1> kUpdateOrder = [] {
    std::array<int, kCount - 1> order{};
    for (int i = 0; i < 31; ++i) order[i] = i;
    order[31] = 33;
    order[32] = 34;
    order[33] = 32;
    order[34] = 35;
    return order;
}();

constexpr std::array<rowcol::Spec, kCount> kSelectSpecs = [] {
    std::array<rowcol::Spec, kCount> s{};
    for (std::size_t i = 0; i < kCount; ++i) s[i] = kColumns[i].select;
    return s;
}();

constexpr std::array<rowcol::Spec, kCount> kInsertSpecs = [] {
    std::array<rowcol::Spec, kCount> s{};
    for (std::size_t i = 0; i < kCount; ++i) s[i] = kColumns[i].insert;
    return s;
}();

constexpr std::array<rowcol::Spec, kCount - 1> kUpdateSpecs = [] {
    std::array<rowcol::Spec, kCount - 1> s{};
    for (std::size_t i = 0; i < kUpdateOrder.size(); ++i) s[i] = kColumns[kUpdateOrder[i]].insert;
    return s;
}();

rowcol::Value valueOf(const Column& c, const BVRecord& r) {
    if (const Text* t = std::get_if<Text>(&c.field)) return r.*(*t);
    if (const Number* n = std::get_if<Number>(&c.field))
        return c.status ? rowcol::Value(statusText(r.*(*n))) : rowcol::Value(long{r.*(*n)});
    return r.*std::get<Stamp>(c.field);
}

}  // namespace

std::span<const rowcol::Spec> selectSpecs() { return kSelectSpecs; }
std::span<const rowcol::Spec> insertSpecs() { return kInsertSpecs; }
std::span<const rowcol::Spec> updateSpecs() { return kUpdateSpecs; }

rowcol::Values insertValues(const BVRecord& record) {
    rowcol::Values v(kCount);
    for (std::size_t i = 0; i < kCount; ++i) v[i] = valueOf(kColumns[i], record);
    return v;
}

rowcol::Values updateValues(const BVRecord& record) {
    rowcol::Values v(kUpdateOrder.size());
    for (std::size_t i = 0; i < kUpdateOrder.size(); ++i) v[i] = valueOf(kColumns[kUpdateOrder[i]], record);
    return v;
}

BVRecord record(const rowcol::Values& values, const BVRecord& defaults) {
    BVRecord r = defaults;
    for (std::size_t i = 0; i < kCount; ++i) {
        const Column& c = kColumns[i];
        const rowcol::Value& value = values[i];
        if (c.load == Load::Ignored) continue;
        if (c.load == Load::Zero) {
            r.*std::get<Number>(c.field) = 0;
            continue;
        }
        if (std::holds_alternative<std::monostate>(value)) {
            if (c.load == Load::RetryNull) r.*std::get<Number>(c.field) = kRetryFromConfiguration;
            continue;
        }
        if (const Text* t = std::get_if<Text>(&c.field)) {
            r.*(*t) = rowcol::text(value);
        } else if (const Number* n = std::get_if<Number>(&c.field)) {
            r.*(*n) = c.status ? statusFromText(rowcol::text(value))
                               : static_cast<std::int32_t>(rowcol::number(value));
        } else if (const TimeStamp* stamp = std::get_if<TimeStamp>(&value)) {
            r.*std::get<Stamp>(c.field) = *stamp;
        }
    }
    return r;
}

ZQSTRING selectColumns(const SqlDialect& dialect, const char* qualifier) {
    ZQSTRING list;
    for (const rowcol::Spec& spec : kSelectSpecs) {
        if (!list.empty()) list += u",";
        list += ZQSTRING(qualifier) + dialect.column(spec.name);
    }
    return list;
}

ZQSTRING statusText(std::int32_t status) {
    switch (status) {
        case 1: return "Development";
        case 2: return "Test";
        case 3: return "Production";
        default: return "None";
    }
}

std::int32_t statusFromText(const ZQSTRING& text) {
    // In this order: the first equal text wins.
    if (text == ZQSTRING("Development")) return 1;
    if (text == ZQSTRING("Production")) return 3;
    if (text == ZQSTRING("Test")) return 2;
    return 0;
}

ZQSTRING table() { return qmd::prefixedTable("BusinessView"); }

}  // namespace bvcol
