// Map: the listings that walk maps through a cursor the map keeps open, the
// Info listings that advance a step's input and output columns beside the
// maps, the one-row lookup, the id pairs of maps and correlations, and the
// locked column getters.
#include <sqlext.h>

#include "Attribute.h"
#include "BusinessView.h"
#include "DataResource.h"
#include "Map.h"
#include "controlsql.h"
#include "mapcolumns.h"
#include "mapsql.h"
#include "qmdfailure.h"

namespace {

// Each listing builds a condition with its parameters in marker order and passes both to
// openListing, which opens the map's own cursor and loads the first row into this same object. The
// object is thus cursor and current row at once, so a first call must precede the next calls and a
// new listing takes the place of the old. The Info listings also move two Attribute objects of the
// caller, and inputListOpen remembers whether the input one has begun. The lookup and the id pairs
// run on statements of their own.
constexpr const char* kModule = "QMDPMAP";
constexpr const char* kClass = "Map";

ZQSTRING rel() { return qmd::prefixedTable("relationship"); }

// The maps whose relation row of the name has the parameter as target.
ZQSTRING mapsRelatedTo(const char* relation) {
    // The relation name is spliced into the text, so it must be a constant of the code. Each use
    // adds one marker, and a caller that joins two conditions supplies the ids in the same order.
    return ZQSTRING("rztid in (select source_rztid from ") + rel() + " where relation_name='" +
           relation + "' and target_rztid = ?)";
}

// Neither "0000000000" nor the unset id: the Info listing keeps to it.
bool isRealCorrelation(const DIRId& id) {
    // An id that fails this test adds no correlation condition, so the listing then covers all
    // maps of the step.
    return !id.isUnset() && ZQSTRING(id.getValue()) != ZQSTRING("0000000000");
}

}  // namespace

namespace mapsql {

ZQSTRING readsTable() {
    // The replace test is true when taking the name out changes the text, so unlike LIKE it knows
    // no wildcards: for the name T_1 the text T_1.COL becomes .COL and matches, while T11.COL
    // stays unchanged and does not.
    return ZQSTRING(" where typeOfMap in ('Attribute','Literal') and BVName = ? and (") +
           "rztid in (select source_rztid from " + rel() +
           " where relation_name='Attr_TO_MapIn_Rel' and target_rztid in (select target_rztid from " +
           rel() + " where relation_name='DR_TO_Attr_Rel' and source_rztid = ?)" +
           " and exists (select 1 from " + rel() +
           " where relation_name='BV_TO_Input_DR' and source_rztid = ? and target_rztid = ?))" +
           " or (rztid in (select source_rztid from " + rel() +
           " where relation_name='BV_TO_Map' and target_rztid = ?) and rztid in (select rztid from " +
           qmd::prefixedTable("rztstrings") +
           " where name = 'MAPexpression' and replace(text, ?, '') <> text)))";
}

}  // namespace mapsql

// --- opening and advancing a listing ---------------------------------------------------------

ZQRC Map::openListing(const ZQSTRING& where, std::vector<qmd::ListParameter> parameters, const char* method,
                      const char* endMethod) {
    return loadListed(listing.first(
        *this, qmd::prefixedTable("Map"), where, std::move(parameters),
        [](MapCols& row, DIRSelect& select) { return row.addTo(select); },
        {.module = kModule, .method = endMethod, .tokens = {kClass, name}}, method));
}

// The collections are unloaded before the fetch because the next row goes into this same object;
// otherwise getInputAttribute could still answer with the previous map's column. Without an open
// listing the call returns before anything is unloaded.
ZQRC Map::fetchNext(const char* method, const char* endMethod) {
    if (ZQRC rc = listing.checkOpen(kModule, method); rc != 0) return rc;
    // The next map's related objects are read afresh.
    for (RelationCollectionBase* c : collections) c->unload();
    return loadListed(listing.next(*this, {.module = kModule, .method = endMethod}));
}

// A non-zero code, the end of the list included, passes through without copying the row buffer,
// which then holds no new map.
ZQRC Map::loadListed(ZQRC rc) {
    if (rc == 0) populateProxy(listing.row());
    return rc;
}

// Moves the map cursor alone. An Info listing must go on with listNextSeqOrderInfo, or its columns
// fall behind the maps.
ZQRC Map::listNext() { return fetchNext("Map::listNext", "Map::ListNext"); }

// --- the listings --------------------------------------------------------------------------

ZQRC Map::listFirstSeqOrder(BusinessView* assocBV) {
    if (!assocBV) return qmd::failure(qmd::kNotStored, kModule, "Map::listFirst");
    return openListing(" where " + mapsRelatedTo("BV_TO_Map") + " order by SEQNO", {assocBV->getDIRId()},
                       "Map::listFirstSeqOrder", "Map::listFirst");
}

ZQRC Map::listFirstBVDR(BusinessView* assocBV, DataResource* srcRes) {
    if (!assocBV || !srcRes) return qmd::failure(qmd::kNotStored, kModule, "Map::listFirst");
    const DIRId step = assocBV->getDIRId(), table = srcRes->getDIRId();
    // Markers are positional, so both ids are given twice; this order must change together with
    // the text of readsTable.
    return openListing(mapsql::readsTable() + " order by seqNo",
                       {assocBV->getName(), table, step, table, step, srcRes->getName()}, "Map::listFirstBVDR",
                       "Map::listFirstBVDR");
}

// The maps may belong to any step and come in no set order, as the condition names only the column
// and has no order by.
ZQRC Map::listFirstInputAttr(DIRId& inputAttrID) {
    return openListing(" where " + mapsRelatedTo("Attr_TO_MapIn_Rel"), {inputAttrID}, "Map::listFirstInputAttr",
                       "Map::listFirstInputAttr");
}

ZQRC Map::listFirstOutputAttr(DIRId& outputAttrID) {
    return openListing(" where " + mapsRelatedTo("Attr_TO_MapOut_Rel"), {outputAttrID},
                       "Map::listFirstOutputAttr", "Map::listFirstOutputAttr");
}

// Every map, of any step, that writes an output column of a listed map.
ZQRC Map::listFirstOtherBVMaps(ZQLIST<Map*>* mapsrcL) {
    constexpr const char* kMethod = "Map::listFirstOtherBVMaps";
    if (!mapsrcL) return qmd::failure(qmd::kNotStored, kModule, kMethod);
    // An empty list would leave the brackets of the OR group empty, which is not valid SQL, so it
    // is answered as not found without a statement.
    if (mapsrcL->entries() == 0) return qmd::failure(qmd::kNotFound, kModule, kMethod, {kClass, name});
    std::vector<qmd::ListParameter> parms;
    ZQSTRING sources;
    for (std::size_t i = 0; i < mapsrcL->entries(); ++i) {
        if (!(*mapsrcL)[i]) return qmd::failure(qmd::kNotStored, kModule, kMethod);
        // Text and parameters grow together, one marker per map; two maps give "source_rztid = ?
        // OR source_rztid = ?". The empty parms marks the first entry, so the text must be
        // extended before the id is added.
        sources += ZQSTRING(parms.empty() ? " " : " OR ") + " source_rztid = ? ";
        parms.emplace_back((*mapsrcL)[i]->getDIRId());
    }
    // The inner select leads from the listed maps to their output columns, the outer one back to
    // the maps that write them. The listed maps are therefore in the result too, and a caller who
    // wants only others must skip them.
    return openListing(" where rztid in (select source_rztid from " + rel() +
                           " where relation_name='Attr_TO_MapOut_Rel' and target_rztid in( select"
                           " target_rztid from " + rel() +
                           " where relation_name='Attr_TO_MapOut_Rel' and (" + sources + ")))",
                       std::move(parms), kMethod, kMethod);
}

// --- the Info listings -----------------------------------------------------------------------

ZQRC Map::listFirstSeqOrderInfo(BusinessView* assocBV, Attribute& inputAttribute,
                                Attribute& outputAttribute) {
    return listFirstSeqOrderInfo(assocBV, DIRId(), inputAttribute, outputAttribute);
}

ZQRC Map::listFirstSeqOrderInfo(BusinessView* assocBV, DIRId correlationId, Attribute& inputAttribute,
                                Attribute& outputAttribute) {
    constexpr const char* kMethod = "Map::listFirstSeqOrderInfo";
    if (!assocBV) return qmd::failure(qmd::kNotStored, kModule, kMethod);
    // Reset before the new walk: a 1 left by an earlier one would make advanceColumns continue an
    // input list that this walk has not opened.
    inputListOpen = 0;
    const bool real = isRealCorrelation(correlationId);
    std::vector<qmd::ListParameter> parms{assocBV->getDIRId()};
    // The same flag decides the second parameter and the second condition, which keeps markers and
    // values equal in number.
    if (real) parms.emplace_back(correlationId);
    const ZQSTRING where = " where " + mapsRelatedTo("BV_TO_Map") +
                           (real ? " and " + mapsRelatedTo("MAP_TO_Correlation") : ZQSTRING()) +
                           " order by SEQNO";
    // The map list's own end or failure reaches the caller; the column lists
    // move only with a map.
    ZQRC rc = openListing(where, std::move(parms), kMethod, kMethod);
    if (rc != 0) return rc;
    return advanceColumns(assocBV, correlationId, inputAttribute, outputAttribute, true, kMethod);
}

ZQRC Map::listNextSeqOrderInfo(BusinessView* assocBV, Attribute& inputAttribute,
                               Attribute& outputAttribute) {
    return listNextSeqOrderInfo(assocBV, DIRId(), inputAttribute, outputAttribute);
}

ZQRC Map::listNextSeqOrderInfo(BusinessView* assocBV, DIRId correlationId, Attribute& inputAttribute,
                               Attribute& outputAttribute) {
    constexpr const char* kMethod = "Map::listNextSeqOrderInfo";
    ZQRC rc = fetchNext(kMethod, "Map::ListNextSeqOrderInfo");
    if (rc != 0) return rc;
    // Step and correlation must be those of the first call, since the input list may be opened
    // only now: with a Literal map followed by an Attribute map, the first call leaves it closed.
    return advanceColumns(assocBV, correlationId, inputAttribute, outputAttribute, false, kMethod);
}

// The input list moves with each Attribute map (opened at the first), the
// output list with every map.
ZQRC Map::advanceColumns(BusinessView* assocBV, DIRId& correlationId, Attribute& inputAttribute,
                         Attribute& outputAttribute, bool first, const char* method) {
    // Columns are paired with maps by position, not by id. For the types Attribute, Literal,
    // Attribute the input list gives its first column, stays, then gives its second, while the
    // output list moves three times. At the Literal map inputAttribute still holds the earlier
    // column, so the caller must check the type before using it.
    if (typeOfMap == AttributeMap) {
        ZQRC rc;
        if (inputListOpen)
            rc = inputAttribute.listNextMapSeqOrder();
        else if (isRealCorrelation(correlationId))
            rc = inputAttribute.listFirstInputMapSeqOrder(assocBV, correlationId);
        else
            rc = inputAttribute.listFirstInputMapSeqOrder(assocBV);
        // The map cursor has already moved here but the output list has not, so after a failure
        // the walk must be restarted with a first call. The flag is set only past this point, so a
        // failed opening does not count as open.
        if (rc != 0) return rc.AddComment(method);
        inputListOpen = 1;
    }
    return first ? outputAttribute.listFirstOutputMapSeqOrder(assocBV) : outputAttribute.listNextMapSeqOrder();
}

// --- lookups ---------------------------------------------------------------------------------

ZQRC Map::retrieveBVOutputAttr(BusinessView* assocBV, Attribute* assocOutputAttr) {
    constexpr const char* kMethod = "Map::retrieveBVOutputAttr";
    // Cleared first because the relation getters refuse a map that is not valid; a failed lookup
    // then cannot pass for the map held before.
    isvalid = 0;
    if (!assocBV || !assocOutputAttr) return qmd::failure(qmd::kNotStored, kModule, kMethod);
    // Named locals, because the parameters are given as pointers into the ids, which must last
    // until the select has run.
    DIRId output = assocOutputAttr->getDIRId(), step = assocBV->getDIRId();
    DIRSelect select(qmd::prefixedTable("map"),
                     " where rztid in (select source_rztid from " + rel() +
                         " where relation_name='Attr_TO_MapOut_Rel' and target_rztid=? and source_rztid"
                         " in  (select source_rztid from " + rel() +
                         " where relation_name='BV_TO_Map' and target_rztid=?))");
    MapCols cols;
    ZQRC rc;
    for (auto [number, id] : {std::pair{1U, &output}, {2U, &step}})
        if (rc == 0)
            rc = select.addParm(number, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_CHAR, DIRId::kLength, 0,
                                id->getValue(), DIRId::kLength, nullptr);
    if (rc == 0) rc = cols.addTo(select);
    qmd::Statement cursor(qmd::controlConnection());
    if (rc == 0) rc = SQLSelect(select, cursor);
    if (rc != 0) return rc.AddComment(kMethod);
    // Without a row, a non-zero rc is a failed read and goes out as it is, while a zero rc means
    // that no map matches. If several match, the first one fetched is taken.
    if (SQLFetch(select, cursor, rc) != 1) {
        if (rc != 0) return rc;
        return qmd::failure(qmd::kNotFound, kModule, kMethod, {kClass, name});
    }
    populateProxy(cols);
    return rc;
}

ZQRC Map::getMapIdsCorrelationIds(DIRId& StepID, ZQLIST<ZQSTRING>* mapIDList,
                                  ZQLIST<ZQSTRING>* corIDList) {
    if (!mapIDList || !corIDList)
        return qmd::failure(qmd::kNotStored, kModule, "Map::getMapIdsCorrelationIds");
    qmd::Statement statement(qmd::controlConnection());
    // The correlation's subselect refers to m.rztid, so each map is joined with its own
    // correlations only. A map without one yields no row, and one with two yields two.
    ZQRC rc = statement.prepare(
        "select m.rztid,c.rztid FROM " + qmd::prefixedTable("map") + " m, " +
        qmd::prefixedTable("correlation") + " c WHERE m.rztid in (select source_rztid from " + rel() +
        " where relation_name='BV_TO_Map' and target_rztid=?) and c.rztid in (select target_rztid from " +
        rel() + " where relation_name='MAP_TO_Correlation' and source_rztid=m.rztid)");
    if (rc == 0) rc = qmd::bindChars(statement, 1, StepID.getValue(), DIRId::kLength);
    char mapId[DIRId::kLength + 1] = {}, corId[DIRId::kLength + 1] = {};
    SQLLEN mapLength = 0, corLength = 0;
    if (rc == 0) rc = statement.bindCol(1, SQL_C_CHAR, mapId, sizeof mapId, &mapLength);
    if (rc == 0) rc = statement.bindCol(2, SQL_C_CHAR, corId, sizeof corId, &corLength);
    // Rows are appended to what the lists already hold, so equal positions pair up only if both
    // lists start at the same length. Without rows both stay unchanged.
    while (rc == 0 && statement.fetch(rc) == 1) {
        if (mapLength != SQL_NULL_DATA) mapIDList->append(DIRId(ZQSTRING(mapId)).toString());
        if (corLength != SQL_NULL_DATA) corIDList->append(DIRId(ZQSTRING(corId)).toString());
    }
    return rc;
}

// --- locked getters --------------------------------------------------------------------------

Attribute* Map::sync_getInputAttribute(ZQRC& rc) {
    // The getter may load the relation at first use and so change the map, which is why the whole
    // call runs inside sync and not just the return of the pointer.
    return sync("Map::sync_getInputAttribute", rc, [&] { return getInputAttribute(rc); });
}

Attribute* Map::sync_getOutputAttribute(ZQRC& rc) {
    return sync("Map::sync_getOutputAttribute", rc, [&] { return getOutputAttribute(rc); });
}
