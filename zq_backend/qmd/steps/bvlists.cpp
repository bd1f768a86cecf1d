// The list frame of the step: the object is the cursor of one list of steps
// at a time. Every listFirst member opens its list through openList with
// its condition and parameters only: one statement over the step table,
// fetched row by row into one row buffer and loaded by the one row loader;
// listNext reads on. Below the frame: listFirst (all steps),
// listFirstByTargetDR and the lists of steps by the columns they use.
#include <sqlext.h>

#include <string>
#include <variant>
#include <vector>

#include "BusinessView.h"
#include "DataResource.h"
#include "RelationCollectionBase.h"
#include "ZQConfiguration.h"
#include "bvcolumns.h"
#include "bvmodule.h"
#include "bvownlist.h"
#include "controlsql.h"
#include "qmdfailure.h"
#include "qmdtrace.h"
#include "trace.h"

void BusinessView::EndOwnList::operator()(OwnList* l) const { delete l; }

namespace {

// The frame's enter and exit lines, written while the trace level is above 3.
void traceList(bool enter, const char* signature) {
    if (getDebugQMD() <= 3) return;
    if (enter)
        traceEnter(kQmdTs, signature);
    else
        traceExit(kQmdTs, signature);
}

}  // namespace

ZQRC BusinessView::openList(const ListQuery& query) {
    if (!query.entered) traceList(true, query.signature);
    // A new list starts from nothing of an earlier one: a new statement and
    // a new select, whatever state that list was left in; the buffer is reused.
    cascadeWalk.reset();
    migratedList.reset();
    list.close();
    failedOpening = ZQRC();
    // What the statement would find when the object has no row of the relation.
    if (query.knownEmpty || (query.throughRelation && !query.ids.empty() &&
                             RelationCollectionBase::knownUnlinked(query.ids.front(), query.throughRelation,
                                                                   query.ownerIsTarget))) {
        closeList();
        ZQRC rc = qmd::failure(qmd::kNotFound, kBVModule, query.method, {kBVClass, name});
        if (!query.exitOnlyWithRow) traceList(false, query.signature);
        return rc;
    }
    if (!listBuffer) listBuffer = std::make_unique<BVBuffer>();
    // The ids, the text, then the mixed parameters.
    std::vector<qmd::ListParameter> parameters(query.ids.begin(), query.ids.end());
    if (query.text) parameters.emplace_back(*query.text);
    for (const auto& parm : query.parms)
        parameters.push_back(std::visit([](const auto& value) -> qmd::ListParameter { return value; }, parm));
    const ZQSTRING comment = query.bareComment ? ZQSTRING(query.method)
                             : query.comment   ? ZQSTRING(query.comment)
                                               : ZQSTRING("Called from ") + query.method;
    ZQRC rc = list.open(
        bvcol::table(), query.where, std::move(parameters),
        [this](DIRSelect& select) { return buildSelect(select, *listBuffer); }, comment);
    if (rc != 0) return failedOpening = rc;
    const bool loaded = loadRow(list, *listBuffer, rc) == 1;
    if (loaded) {
        renewRelations();
    } else if (rc == 0) {
        closeList();
        rc = qmd::failure(qmd::kNotFound, kBVModule, query.method, {kBVClass, name});
    } else if (query.closeOnFailure) {
        closeList();
    }
    if (loaded || !query.exitOnlyWithRow) traceList(false, query.signature);
    return rc;
}

void BusinessView::closeList() {
    list.close();  // before the buffer it binds
    failedOpening = ZQRC();
    listBuffer.reset();
    cascadeWalk.reset();
    migratedList.reset();
}

ZQRC BusinessView::checkListOpen(const char* method) const {
    return failedOpening != 0 ? failedOpening : list.checkOpen(kBVModule, method);
}

ZQRC BusinessView::listNext() {
    constexpr const char* kMethod = "BusinessView::listNext";
    if (ZQRC rc = checkListOpen(kMethod); rc != 0) return rc;
    startNextRow();
    ZQRC rc;
    if (loadRow(list, *listBuffer, rc) == 1 || rc != 0) return rc;
    closeList();
    return qmd::failure(qmd::kNotFound, kBVModule, "BusinessView::ListNext");
}

void BusinessView::startNextRow() {
    // Nothing of the previous step is read for the next one.
    renewRelations();
    unloadLongValues();
}

ZQRC BusinessView::listFirst() {
    return openList({.method = "BusinessView::listFirst", .signature = "BusinessView::listFirst()", .where = ""});
}

ZQRC BusinessView::listFirstByTargetDR(DataResource* targetDR) {
    constexpr const char* kMethod = "BusinessView::listFirstByTargetDR";
    if (!targetDR) return qmd::failure(qmd::kNullObject, kBVModule, kMethod, {kBVClass, "listFirstByTargetDR"});
    return openList({.method = kMethod,
                     .signature = "BusinessView::listFirstByTargetDR(DataResource * targetDR)",
                     .where = " WHERE rztid in (select source_rztid from " + ZQConfiguration::getPrefix() +
                              ".RELATIONSHIP WHERE target_rztid = ? and relation_name = 'BV_TO_Output_DR')",
                     .ids = {targetDR->getDIRId()}});
}

namespace {

ZQSTRING relationship() { return ZQConfiguration::getPrefix() + ".relationship"; }

// "(select <column> from relationship where relation_name='<relation>' and
// <by><condition>)": one link of a chain of relation rows.
ZQSTRING related(const char* column, const char* relation, const char* by, const ZQSTRING& condition) {
    return ZQSTRING("(select ") + column + " from " + relationship() + " where relation_name='" +
           relation + "' and " + by + condition + ")";
}

// The steps of the conditions among links (a condition is the source of
// its BV_TO_AttLink_Rel row, its step the target).
ZQSTRING stepsOfLinks(const ZQSTRING& links) {
    return related("target_rztid", "BV_TO_AttLink_Rel", "source_rztid", " in " + links);
}

// The steps owning a condition whose first or second column is the id's.
ZQSTRING byLinkColumn(const char* linkRelation) {
    return " where rztid in " +
           stepsOfLinks(related("source_rztid", linkRelation, "target_rztid", " = ?"));
}

}  // namespace

ZQRC BusinessView::listFirstByJoinAttr1(DIRId& attrId) {
    constexpr const char* kMethod = "BusinessView::listFirstByJoinAttr1";
    return openList({.method = kMethod, .signature = kMethod, .where = byLinkColumn("AttLink1_TO_Attr_Rel"),
                     .ids = {attrId}});
}

ZQRC BusinessView::listFirstByJoinAttr2(DIRId& attrId) {
    constexpr const char* kMethod = "BusinessView::listFirstByJoinAttr2";
    return openList({.method = kMethod, .signature = kMethod, .where = byLinkColumn("AttLink2_TO_Attr_Rel"),
                     .ids = {attrId}});
}

ZQRC BusinessView::listFirstByForeignKey(DIRId& attrId) {
    constexpr const char* kMethod = "BusinessView::listFirstByForeignKey";
    // Output table, its foreign keys, their pairs, the pairs' primary-key columns.
    const ZQSTRING pairs = related("source_rztid", "Attr_TO_PKeyMap_Rel", "target_rztid", " = ?");
    const ZQSTRING keys = related("target_rztid", "KeyMap_TO_ForeignKey", "source_rztid", " in " + pairs);
    const ZQSTRING tables = related("source_rztid", "DR_TO_ForeignKey_Rel", "target_rztid", " in " + keys);
    return openList({.method = kMethod,
                     .signature = kMethod,
                     .where = " where rztid in " +
                              related("source_rztid", "BV_TO_Output_DR", "target_rztid", " in " + tables),
                     .ids = {attrId}});
}

namespace {

// The owners of the long texts named textName that hold the name (the
// parameter) as it is written: a plain, case-sensitive match, no pattern.
ZQSTRING holdingName(const char* textName) {
    return "(select rztid from " + ZQConfiguration::getPrefix() + ".rztstrings where name='" +
           textName + "' and " + qmd::controlConnection().dialect().locate("?", "text") + " > 0)";
}

}  // namespace

// The steps reading the table (parameter 1) among steps (the name parameter 2).
ZQRC BusinessView::byName(const ZQSTRING& steps, DataResource* srcDR, const ZQSTRING& attrName,
                          const char* method) {
    if (!srcDR) return qmd::failure(qmd::kNotStored, kBVModule, method);
    return openList({.method = method,
                     .signature = method,
                     .where = " where rztid in " +
                              related("source_rztid", "BV_TO_Input_DR", "target_rztid", " = ?") +
                              " and rztid in " + steps,
                     .ids = {srcDR->getDIRId()},
                     .text = &attrName});
}

ZQRC BusinessView::listFirstBySourceDR(DataResource* srcDR, const ZQSTRING& attrName) {
    // Steps owning a condition whose row expression names the column.
    return byName(stepsOfLinks(holdingName("ATTLRowexpression")),
                  srcDR, attrName, "BusinessView::listFirstBySourceDR");
}

ZQRC BusinessView::listFirstByMapLiteral(DataResource* srcDR, const ZQSTRING& attrName) {
    // Steps with a map (the source of its BV_TO_Map row) whose expression names the column.
    return byName(related("target_rztid", "BV_TO_Map", "source_rztid", " in " + holdingName("MAPexpression")),
                  srcDR, attrName, "BusinessView::listFirstByMapLiteral");
}

ZQRC BusinessView::listFirstManualSelect(DataResource* srcDR, const ZQSTRING& attrName) {
    // Steps whose own, hand-written SELECT names the column.
    return byName(holdingName("BVselect") + " and autogenselectstmt = 0", srcDR, attrName,
                  "BusinessView::listFirstManualSelect");
}

ZQSTRING BusinessView::getNameReplaceString(const ZQSTRING& text, const ZQSTRING& find,
                                            const ZQSTRING& replacement) {
    if (find.size() != 1) return text;
    ZQSTRING result;
    for (char16_t c : text) {
        if (c == find[0])
            result += replacement;
        else
            result += c;
    }
    return result;
}
