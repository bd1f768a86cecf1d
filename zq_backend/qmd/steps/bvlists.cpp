// The listings of steps by what they use: a listing selects the ids of the
// matching steps, keeps its cursor, select and parameters in the object,
// and loads each step by its id, as retrieveId does.
#include <sqlext.h>

#include <algorithm>

#include "BusinessView.h"
#include "DataResource.h"
#include "ZQConfiguration.h"
#include "controlsql.h"
#include "qmdfailure.h"

struct BusinessView::StepListing {
    StepListing(const ZQSTRING& where, const DIRId& id, const ZQSTRING* attrName)
        : select(qmd::prefixedTable("BusinessView"), where), id(id) {
        if (attrName) name = std::make_unique<WideParameter>(*attrName);
        cursor.connection = &qmd::controlConnection();
    }
    // The select and the parameters live as long as the cursor that binds them.
    DIRSelect select;
    DIRId id;
    std::unique_ptr<WideParameter> name;
    ZQOdbcCursor cursor;
};

void BusinessView::EndListing::operator()(StepListing* l) const { delete l; }

namespace {

constexpr const char* kModule = "QMDPBUSV";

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

ZQRC BusinessView::openListing(const ZQSTRING& where, const DIRId& listId, const ZQSTRING* attrName,
                               const char* method) {
    // Every listing starts from a fresh select.
    listing.reset(new StepListing(where, listId, attrName));
    StepListing& l = *listing;
    ZQRC rc = l.select.addParm(1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_CHAR, DIRId::kLength, 0,
                               l.id.getValue(), DIRId::kLength, nullptr);
    if (rc == 0 && l.name)
        rc = l.select.addParm(2, *l.name, SQL_WVARCHAR,
                              std::max<SQLULEN>(1, attrName->size()));
    if (rc == 0) rc = SQLSelect(l.select, l.cursor);
    if (rc != 0) return rc.AddComment(method);
    if (loadListed(rc) == 1 || rc != 0) return rc;  // a failed fetch leaves the listing open
    listing.reset();
    return qmd::failure(qmd::kNotFound, kModule, method, {"BusinessView", name});
}

int BusinessView::loadListed(ZQRC& rc) {
    if (SQLFetch(listing->select, listing->cursor, rc) != 1) return 0;
    DIRId step = id;
    rc = retrieveId(step);
    return rc == 0 ? 1 : 0;
}

ZQRC BusinessView::listNext() {
    constexpr const char* kMethod = "BusinessView::listNext";
    if (!listing) return qmd::failure(qmd::kNoListing, kModule, kMethod);
    // The next step's related objects are read afresh.
    for (RelationCollectionBase* c : collections) c->unload();
    ZQRC rc;
    if (loadListed(rc) == 1 || rc != 0) return rc;
    listing.reset();
    return qmd::failure(qmd::kNotFound, kModule, kMethod);
}

ZQRC BusinessView::listFirstByJoinAttr1(DIRId& attrId) {
    return openListing(byLinkColumn("AttLink1_TO_Attr_Rel"), attrId, nullptr,
                       "BusinessView::listFirstByJoinAttr1");
}

ZQRC BusinessView::listFirstByJoinAttr2(DIRId& attrId) {
    return openListing(byLinkColumn("AttLink2_TO_Attr_Rel"), attrId, nullptr,
                       "BusinessView::listFirstByJoinAttr2");
}

ZQRC BusinessView::listFirstByForeignKey(DIRId& attrId) {
    // Output table, its foreign keys, their pairs, the pairs' primary-key columns.
    const ZQSTRING pairs = related("source_rztid", "Attr_TO_PKeyMap_Rel", "target_rztid", " = ?");
    const ZQSTRING keys = related("target_rztid", "KeyMap_TO_ForeignKey", "source_rztid", " in " + pairs);
    const ZQSTRING tables = related("source_rztid", "DR_TO_ForeignKey_Rel", "target_rztid", " in " + keys);
    return openListing(" where rztid in " +
                           related("source_rztid", "BV_TO_Output_DR", "target_rztid", " in " + tables),
                       attrId, nullptr, "BusinessView::listFirstByForeignKey");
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
    if (!srcDR) return qmd::failure(qmd::kNotStored, kModule, method);
    return openListing(" where rztid in " +
                           related("source_rztid", "BV_TO_Input_DR", "target_rztid", " = ?") +
                           " and rztid in " + steps,
                       srcDR->getDIRId(), &attrName, method);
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
