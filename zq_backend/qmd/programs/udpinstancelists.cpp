// The program instance's select: one instance row joined with its
// definition's row, loaded by id or listed by definition, and the moves of
// the concrete classes' lists.
#include "UDPInstance.h"
#include "controlsql.h"
#include "qmdfailure.h"
#include "udpinstancemodule.h"

using udpinstance::kClass;
using udpinstance::kModule;

namespace {

// The columns of the instance select, in its order: the instance's (agg)
// id, stamps, uniqueKey and form name; everything else the definition's (prog).
enum Column : int {
    id,
    updatedBy,
    updateTs,
    name,
    shortDescription,
    programName,
    funcName,
    uniqueKey,
    definitionId,
    contact,
    userid,
    VBForm,
    JQZDefined,
    kCount
};

constexpr rowcol::Spec kSpecs[kCount] = {
    {.name = "agg.rztid", .form = rowcol::Form::Text, .width = 10},
    {.name = "agg.updated_by", .form = rowcol::Form::Text, .width = 128},
    {.name = "agg.update_ts", .form = rowcol::Form::Stamp},
    {.name = "prog.name", .form = rowcol::Form::Text, .width = 80},
    {.name = "prog.short_description", .form = rowcol::Form::Text, .width = 254},
    {.name = "prog.programName", .form = rowcol::Form::Text, .width = 240},
    {.name = "prog.funcName", .form = rowcol::Form::Text, .width = 80},
    {.name = "agg.uniqueKey", .form = rowcol::Form::Text, .width = 80},
    {.name = "prog.rztid", .form = rowcol::Form::Text, .width = 10},
    {.name = "prog.contact", .form = rowcol::Form::Text, .width = 64},
    {.name = "prog.userid", .form = rowcol::Form::Text, .width = 128},
    {.name = "agg.vbform", .form = rowcol::Form::Text, .width = 50},
    {.name = "prog.JQZDefined", .form = rowcol::Form::Integer},
};

// "SELECT <the columns> FROM p.progfunc2 agg, p.progfunc2 prog " + condition.
ZQRC instanceSelect(const ZQSTRING& condition, ZQSTRING& sql) {
    ZQSTRING programs;
    ZQRC rc = qmd::controlTable(qmd::controlConnection(), "progfunc2", programs);
    if (rc != 0) return rc;
    sql = "SELECT ";
    for (int c = 0; c < kCount; ++c) sql += ZQSTRING(c == 0 ? "" : ", ") + kSpecs[c].name;
    sql += " FROM " + programs + " agg, " + programs + " prog " + condition;
    return rc;
}

// The definitions related to the instance agg under the relation.
ZQRC definitionOf(const char* relation, const char* instanceMarker, ZQSTRING& condition) {
    ZQSTRING rel;
    ZQRC rc = qmd::controlTable(qmd::controlConnection(), "relationship", rel);
    if (rc == 0)
        condition = "prog.rztid in (select target_rztid from " + rel + " where relation_name = '" +
                    relation + "' and source_rztid = " + instanceMarker + ")";
    return rc;
}

}  // namespace

UDPInstanceCols_t::UDPInstanceCols_t() : RowBuffer(kSpecs) {}

ZQRC UDPInstance::buildSelect(ZQOdbcCursor& cursor, UDPInstanceCols_t& cols) {
    // The row buffer records its bindings in a select; they are bound here
    // to the joined statement's columns in the same order.
    DIRSelect records("", "");
    ZQRC rc = cols.addTo(records);
    unsigned number = 1;
    for (const DIRSelectCol& c : records.columns) {
        if (rc != 0) break;
        rc = cursor.bindCol(number++, c.fCType, c.rgbValue, c.cbValueMax, c.pcbValue);
    }
    if (rc != 0) rc.AddComment("UDPInstance::buildSelect");
    return rc;
}

void UDPInstance::populateProxy(const UDPInstanceCols_t& cols) {
    const rowcol::Values v = cols.capture();
    auto take = [&](Column c, ZQSTRING& field) {
        if (v[c].index() != 0) field = rowcol::text(v[c]);
    };
    if (v[Column::id].index() != 0) id.setValue(rowcol::text(v[Column::id]).toAscii().c_str());
    take(Column::name, name);
    take(Column::shortDescription, shortDescription);
    take(Column::updatedBy, updatedBy);
    if (const auto* stamp = std::get_if<TimeStamp>(&v[Column::updateTs])) updateTs = *stamp;
    state = Read;
    take(Column::programName, programName);
    take(Column::funcName, funcName);
    take(Column::uniqueKey, uniqueKey);
    if (v[Column::definitionId].index() != 0)
        progFuncId.setValue(rowcol::text(v[Column::definitionId]).toAscii().c_str());
    take(Column::contact, contact);
    take(Column::userid, userid);
    take(Column::VBForm, VBForm);
    if (v[Column::JQZDefined].index() != 0)
        JQZDefined = static_cast<std::int32_t>(rowcol::number(v[Column::JQZDefined]));
    valid = 1;
    callText.unload();
    longDescription.unload();
}

ZQRC UDPInstance::retrieveId(DIRId& ID, const char* relation) {
    constexpr const char* kMethod = "UDPInstance::retrieveId";
    valid = 0;
    ZQSTRING definitions, sql;
    ZQRC rc = definitionOf(relation, "?", definitions);
    if (rc == 0) rc = instanceSelect(" where agg.rztid = ? and " + definitions, sql);
    if (rc != 0) return rc;
    UDPInstanceCols_t cols;
    qmd::Statement cursor(qmd::controlConnection());  // bound to cols: goes first
    if (rc = cursor.prepare(sql); rc != 0) return rc;
    for (unsigned marker : {1u, 2u})
        if (rc == 0) rc = qmd::bindChars(cursor, marker, ID.getValue(), DIRId::kLength);
    if (rc == 0) rc = buildSelect(cursor, cols);
    if (rc != 0) return rc.AddComment(kMethod);
    ZQRC fetched;
    if (cursor.fetch(fetched) == 1) {
        populateProxy(cols);
        return fetched;
    }
    // No row, whatever the fetch reported: the instance is not there as asked.
    return qmd::failure(qmd::kNotFound, kModule, kMethod, {kClass, name});
}

ZQRC UDPInstance::openInstances(const ZQSTRING& condition, std::initializer_list<DIRId*> ids,
                                const char* module, const char* method, const char* classToken) {
    list.close();
    if (!listCols) listCols = std::make_unique<UDPInstanceCols_t>();
    ZQSTRING sql;
    ZQRC rc = instanceSelect(condition, sql);
    if (rc != 0) return rc;
    std::vector<qmd::ListParameter> parameters;
    for (DIRId* bound : ids) parameters.emplace_back(*bound);
    rc = list.openStatement(sql, std::move(parameters),
                            [this](ZQOdbcCursor& cursor) { return buildSelect(cursor, *listCols); });
    if (rc != 0) return rc.AddComment(method);
    const ZQSTRING before = name;
    if (list.next(*this, rc) != 1) {
        if (rc != 0) return rc;  // the list stays open
        listCols.reset();
        return qmd::failure(qmd::kNotFound, module, method, {classToken, before});
    }
    populateProxy(*listCols);
    return rc;
}

ZQRC UDPInstance::listFirstByProgFunc(DIRId& refProgId, const char* relation) {
    constexpr const char* kMethod = "UDPInstance::listFirstByProgFunc";
    ZQSTRING rel;
    ZQRC rc = qmd::controlTable(qmd::controlConnection(), "relationship", rel);
    if (rc != 0) return rc;
    return openInstances(" where agg.rztid in (select source_rztid from " + rel +
                             " where relation_name='" + relation +
                             "' and target_rztid = ?) and prog.rztid = ?",
                         {&refProgId, &refProgId}, kModule, kMethod, kClass);
}

ZQRC UDPInstance::nextInstance(const char* module, const char* method) {
    if (ZQRC rc = list.checkOpen(module, method); rc != 0) return rc;
    callText.unload();
    forgetRelations();  // the next row's relations are read afresh
    ZQRC rc;
    if (list.next(*this, rc) != 1) {
        if (rc != 0) return rc;  // the list stays open
        listCols.reset();
        return qmd::failure(qmd::kNotFound, module, method);
    }
    populateProxy(*listCols);
    return rc;
}
