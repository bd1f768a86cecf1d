// The listings of a step's or a star schema's links by kind, and the
// removal of a step's links on a table, through the list frame: each next
// row is one fetch into the same buffer.
#include <vector>

#include "AttributeLink.h"
#include "BusinessView.h"
#include "DataResource.h"
#include "StarSchema.h"
#include "ZQConfiguration.h"
#include "attlinkcolumns.h"
#include "attlinkmodule.h"
#include "controlsql.h"
#include "qmdfailure.h"

namespace {

ZQSTRING relationship() { return ZQConfiguration::getPrefix() + ".relationship"; }

// The links of the owner (step or star schema) in the relation, the owner's id as parameter.
ZQSTRING linksOf(const char* relation) {
    return " where rztid in (select source_rztid from " + relationship() +
           " where relation_name='" + relation + "' and target_rztid = ?)";
}

// The step's links that use a column of the table (its id the second
// parameter) or whose row expression holds the table's qualified name (the
// third): the name is bound and found by the dialect's locate, so that it
// matches exactly, case counting, whatever characters it holds.
ZQSTRING linksOnTable() {
    const ZQSTRING rel = relationship();
    const ZQSTRING found = qmd::controlConnection().dialect().locate("?", "text") + " > 0";
    return linksOf("BV_TO_AttLink_Rel") + " and rztid in (select source_rztid from " + rel +
           " where (relation_name='AttLink1_TO_Attr_Rel' or relation_name='AttLink2_TO_Attr_Rel')"
           " and target_rztid in (select target_rztid from " +
           rel +
           " where relation_name='DR_TO_Attr_Rel' and source_rztid = ?)"
           " UNION select rztid from " +
           ZQConfiguration::getPrefix() + ".rztstrings where name='ATTLRowexpression' and " +
           found + ")";
}

}  // namespace

ZQRC AttributeLink::openListing(const ZQSTRING& where, std::vector<qmd::ListParameter> parameters,
                                const char* method) {
    ZQRC rc = listing.first(
        *this, ZQConfiguration::getPrefix() + ".AttributeLink", where, std::move(parameters),
        [this](ALKVT2Cols_t& row, DIRSelect& select) { return addALAttributesSelect(select, row); },
        {.module = kLinkModule, .method = method, .tokens = {kLinkClass, name}}, method);
    if (rc == 0) populateProxy(listing.row());
    return rc;
}

ZQRC AttributeLink::listFirst(BusinessView* assocBV) {
    constexpr const char* kMethod = "AttributeLink::listFirst";
    if (!assocBV) return qmd::failure(qmd::kNotStored, kLinkModule, kMethod);
    return openListing(linksOf("BV_TO_AttLink_Rel") + " ORDER BY update_TS", {assocBV->getDIRId()},
                       kMethod);
}

ZQRC AttributeLink::listFirstStarSchema(StarSchema* assocStarSchema) {
    constexpr const char* kMethod = "AttributeLink::listFirstStarSchema";
    if (!assocStarSchema) return qmd::failure(qmd::kNotStored, kLinkModule, kMethod);
    return openListing(linksOf("StarSchema_TO_AttLnk") + " ORDER BY update_TS",
                       {assocStarSchema->getDIRId()}, kMethod);
}

ZQRC AttributeLink::listFirstWhere(BusinessView* assocBV) {
    constexpr const char* kMethod = "AttributeLink::listFirstWhere";
    if (!assocBV) return qmd::failure(qmd::kNotStored, kLinkModule, kMethod);
    return openListing(linksOf("BV_TO_AttLink_Rel") +
                           " AND (type = 'FREE EXPRESSION' OR type = 'EXPRESSION' OR"
                           " (type = 'JOIN' AND name = 'JOIN')) ORDER BY orderNo",
                       {assocBV->getDIRId()}, kMethod);
}

ZQRC AttributeLink::listFirstSpecialJoin(BusinessView* assocBV) {
    constexpr const char* kMethod = "AttributeLink::listFirstSpecialJoin";
    if (!assocBV) return qmd::failure(qmd::kNotStored, kLinkModule, kMethod);
    return openListing(linksOf("BV_TO_AttLink_Rel") +
                           " AND (type = 'JOIN' AND (name = 'INNER' OR name = 'RIGHT OUTER' or"
                           " name = 'LEFT OUTER' or name = 'FULL OUTER')) ORDER BY orderNo",
                       {assocBV->getDIRId()}, kMethod);
}

ZQRC AttributeLink::listFirstHaving(BusinessView* assocBV) {
    constexpr const char* kMethod = "AttributeLink::listFirstHaving";
    if (!assocBV) return qmd::failure(qmd::kNotStored, kLinkModule, kMethod);
    return openListing(linksOf("BV_TO_AttLink_Rel") +
                           " AND (type = 'FREE EXPRESSION HAVING' OR type = 'EXPRESSION HAVING')"
                           " ORDER BY orderNo",
                       {assocBV->getDIRId()}, kMethod);
}

ZQRC AttributeLink::listFirstBVDRWhere(BusinessView* assocBV, DataResource* srcRes) {
    constexpr const char* kMethod = "AttributeLink::listFirstBVDR";
    if (!assocBV || !srcRes) return qmd::failure(qmd::kNotStored, kLinkModule, kMethod);
    return openListing(linksOnTable() +
                           " AND (type = 'FREE EXPRESSION' OR type = 'EXPRESSION' OR type = 'JOIN'"
                           " OR type = '')",
                       {assocBV->getDIRId(), srcRes->getDIRId(), srcRes->getName()}, kMethod);
}

ZQRC AttributeLink::listNext() {
    constexpr const char* kMethod = "AttributeLink::listNext";
    if (ZQRC rc = listing.checkOpen(kLinkModule, kMethod); rc != 0) return rc;
    // The related objects of the previous row are read again for this one.
    for (RelationCollectionBase* c : collections) c->unload();
    ZQRC rc = listing.next(*this, {.module = kLinkModule, .method = "AttributeLink::ListNext"});
    if (rc == 0) populateProxy(listing.row());
    return rc;
}

// The links are read whole first, then each goes with destroyId: its
// relationship rows, its long texts and its row, so that no row of a
// deleted link is left behind for the step's collection to trip over.
ZQRC AttributeLink::removeAttLBVDR(BusinessView* assocBV, DataResource* srcRes,
                                   ZQLIST<AttributeLink*>* /*attrL*/) {
    constexpr const char* kMethod = "AttributeLink::removeAttLBVDR";
    if (!assocBV || !srcRes) return qmd::failure(qmd::kNotStored, kLinkModule, kMethod);
    std::vector<DIRId> doomed;
    {
        AttributeLink reader;
        ZQRC rc = reader.openListing(linksOnTable(),
                                     {assocBV->getDIRId(), srcRes->getDIRId(), srcRes->getName()}, kMethod);
        for (; rc == 0; rc = reader.listNext()) doomed.push_back(reader.getDIRId());
        if (!isNotFound(rc)) return rc;
    }
    for (DIRId& id : doomed)
        if (ZQRC rc = destroyId(id, 1); rc != 0) return rc.AddComment(kMethod);
    return ZQRC();
}
