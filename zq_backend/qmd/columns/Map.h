// Map: a column map of a step (object kind 8), one row of the control table
// prefix.MAP with its expression ("MAPexpression") and four relations, all
// with the map as source: its step (BV_TO_Map), its input column
// (Attr_TO_MapIn_Rel), its output column (Attr_TO_MapOut_Rel) and the
// correlation of its source table (MAP_TO_Correlation). An "Attribute" map
// takes its value from the input column, a "Literal" or "Token" map from its
// expression; seqNo is its place in the step's select list.
//
// Not thread-safe; threaded callers hold DIRBase::semaphore.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "DIRBase.h"
#include "ListFrame.h"
#include "RelationCollection.h"
#include "ZQLIST.h"
#include "ZQRC.h"
#include "ZQSTRING.h"

class Attribute;
class BusinessView;
class DataResource;
class DRCorrelation;
struct MapCols;

class Map : public DIRBase {
public:
    // The kind of a map, stored in typeOfMap as "Token", "Literal",
    // "Attribute" or "None".
    enum MAPTYPEN { Token = 0, Literal = 1, AttributeMap = 2, None = 3 };

    Map();
    ~Map() override;
    // The map's own values and its expression; the copy is a new object
    // (no id, no name) with empty transformation and correlation names and
    // relations of its own.
    Map(const Map& other);
    // The same values; this map keeps its object part, names and relations.
    Map& operator=(const Map& other);
    // Maps sort by their sequence number (a step's select-list order).
    bool operator<(const Map& other) const { return seqNo < other.seqNo; }

    static ZQSTRING typeOfMapToString(MAPTYPEN kind);
    // Exact and case-sensitive; any other text is None.
    static MAPTYPEN typeOfMapFromString(const ZQSTRING& text);

    // --- fields ------------------------------------------------------------------
    ZQRC setTypeOfMap(const MAPTYPEN& kind);
    ZQRC setSeqNo(int n);
    ZQRC setAttr1Flags(unsigned long flags);
    ZQRC setAttr2Flags(unsigned long flags);
    ZQRC setBVName(const ZQSTRING& text);
    // At most 80 characters, else 3110 and the name is unchanged.
    ZQRC setTransName(const ZQSTRING& text);
    ZQRC setIAttrCRELName(const ZQSTRING& text);
    // An empty text leaves the expression as it was.
    ZQRC setExpression(const ZQSTRING& text);
    // Read on first use; on failure empty, with the failure in rc.
    ZQSTRING getExpression(ZQRC& rc);

    int isStored() const { return isvalid; }
    // A map whose row a step's bulk insert wrote under newId for the step
    // stepName, by updater at updated: stored as create leaves a map, so
    // that its next update finds the row.
    void markCreated(const DIRId& newId, const ZQSTRING& stepName, const ZQSTRING& updater,
                     const TimeStamp& updated) {
        id = newId;
        BVName = stepName;
        updatedBy = updater;
        updateTs = updated;
        state = Inserted;
        isvalid = 1;
    }
    MAPTYPEN getTypeOfMap() const { return typeOfMap; }
    std::int32_t getSeqNo() const { return seqNo; }
    std::uint32_t getAttr1Flags() const { return attr1Flags; }
    std::uint32_t getAttr2Flags() const { return attr2Flags; }
    ZQSTRING getBVName() const { return BVName; }
    ZQSTRING getTransName() const { return transName; }
    ZQSTRING getIAttrCRELName() const { return iAttrCRELName; }

    // --- persistence ---------------------------------------------------------------
    // Stores the row (isNew: under a new id) and the expression, BVName set
    // from iBVName first. 3117 for a map of kind None (nothing written);
    // 3105 when the step already holds a map of the name and seqNo.
    ZQRC create(const ZQSTRING& iBVName, int isNew);
    // Rewrites the row and the expression, then gives the other maps of the
    // same step name that write the same output column this map's seqNo.
    // 3104 when the map is not stored or has no step. bvNameChanged is not
    // consulted.
    ZQRC update(int bvNameChanged);
    // The map of the id; 3142 when there is none. A type text that names no
    // kind loads as None.
    ZQRC retrieveId(DIRId& ID);
    // Deletes the map's row and long description (none is no failure); with
    // destroyRel first its relation rows and its expression (3142 when the
    // map is not there).
    static ZQRC destroyId(DIRId& ID, int destroyRel);
    // This map becomes a copy of src's stored fields (same id), its long
    // texts changed so that the next create or update writes them; 3165
    // without src. A failed read of src's texts is returned after the copy.
    ZQRC copy(Map* src);
    // 3745 without an output column; 3744 for an "Attribute" map without an
    // input column.
    ZQRC validate();

    // --- relations (3104 while not stored) --------------------------------------------
    // The related object, read on demand and owned by the map; null when
    // there is none or on failure (in rc).
    BusinessView* getBusinessView(ZQRC& rc);
    Attribute* getInputAttribute(ZQRC& rc);
    Attribute* getOutputAttribute(ZQRC& rc);
    DRCorrelation* getCorrelationObject(ZQRC& rc);
    // The correlation's id; the unset id when there is none or on failure.
    DIRId getCorrelationObjectId(ZQRC& rc);
    // Replace the map's input (output) column at once; 3106 without one.
    ZQRC setInputAttribute(Attribute* attr);
    ZQRC setOutputAttribute(Attribute* attr);
    ZQRC removeInputAttribute(Attribute* attr);

    // --- listings ----------------------------------------------------------------------
    // Each loads the first map of its listing into this object (3142 when
    // there is none, and no listing stays open); listNext loads the next,
    // 3142 ends the listing, 3116 without one. A new listing abandons the
    // open one.
    // The step's maps by seqNo; 3104 without a step.
    ZQRC listFirstSeqOrder(BusinessView* assocBV);
    // The step's Attribute and Literal maps that read the table: by an input
    // column of it (the table a source of the step), or by naming the table
    // in their expression (literally, case-sensitively); by seqNo. 3104
    // without a step or table.
    ZQRC listFirstBVDR(BusinessView* assocBV, DataResource* srcRes);
    // The maps that read (write) the column.
    ZQRC listFirstInputAttr(DIRId& inputAttrID);
    ZQRC listFirstOutputAttr(DIRId& outputAttrID);
    // Every map of any step that writes an output column of a listed map
    // (the listed ones included); 3104 without a list, 3142 for an empty one.
    ZQRC listFirstOtherBVMaps(ZQLIST<Map*>* mapsrcL);
    ZQRC listNext();

    // The step's maps by seqNo (with a correlation id other than
    // "0000000000" and the unset id: the correlation's maps only), each
    // with its input column in inputAttribute (Attribute maps) and its
    // output column in outputAttribute: the columns' own map-order listings
    // move beside the map listing. The map listing's end (3142) or failure
    // is returned first, and the column listings stay where they are.
    // Continue with listNextSeqOrderInfo with the same arguments.
    ZQRC listFirstSeqOrderInfo(BusinessView* assocBV, Attribute& inputAttribute,
                               Attribute& outputAttribute);
    ZQRC listFirstSeqOrderInfo(BusinessView* assocBV, DIRId correlationId, Attribute& inputAttribute,
                               Attribute& outputAttribute);
    ZQRC listNextSeqOrderInfo(BusinessView* assocBV, Attribute& inputAttribute,
                              Attribute& outputAttribute);
    ZQRC listNextSeqOrderInfo(BusinessView* assocBV, DIRId correlationId, Attribute& inputAttribute,
                              Attribute& outputAttribute);

    // The step's map that writes the column into this object (the open
    // listing stays); 3142 when none (the map is then not stored), 3104
    // without a step or column.
    ZQRC retrieveBVOutputAttr(BusinessView* assocBV, Attribute* assocOutputAttr);
    // Appends the (map id, correlation id) pairs of the step's maps that
    // have a correlation to the two lists; 3104 without a list.
    static ZQRC getMapIdsCorrelationIds(DIRId& StepID, ZQLIST<ZQSTRING>* mapIDList,
                                        ZQLIST<ZQSTRING>* corIDList);

    // --- upkeep (nothing commits; a statement that finds nothing is success) ----------
    // A source table leaves the step: deletes the step's maps that read it
    // (as listFirstBVDR lists them), the listed maps' output columns with
    // their DR_TO_Attr_Rel rows, every map of any step that writes one of
    // those columns, and the relation rows, expressions and long
    // descriptions of the listed and the other maps. 3104 without a step or
    // table, or without a map in the list, before anything is deleted.
    static ZQRC removeTargetMapsBVDR(BusinessView* assocBV, DataResource* srcRes, ZQLIST<Map*>* mapsrcL);
    // A correlation goes: its maps with their relation rows and texts.
    static ZQRC removeTargetMapsCOR(DIRId correlationId);
    // The step loses its target table: its maps lose their output columns.
    static ZQRC unlinkTargetMaps(BusinessView* assocBV);
    // This map's output column link (none is success); 3104 while not stored.
    ZQRC removeOutputAttribute();
    // Links the map to the stored correlation, replacing an earlier one
    // (3142 for no such correlation); removes that link (none is success).
    ZQRC setCorrelationName(DIRId icorrelId);
    ZQRC removeCorrelationName();

    // getInputAttribute (getOutputAttribute) under DIRBase::semaphore; when
    // the lock cannot be taken, null with its failure in rc.
    Attribute* sync_getInputAttribute(ZQRC& rc);
    Attribute* sync_getOutputAttribute(ZQRC& rc);

    // The map is the source of the rows of all four relations.
    RelationCollection<BusinessView>* getBusinessViewList() { return &stepRel; }
    RelationCollection<Attribute>* getInputAttributeList() { return &inputRel; }
    RelationCollection<Attribute>* getOutputAttributeList() { return &outputRel; }
    RelationCollection<DRCorrelation>* getCorrelationList() { return &correlationRel; }

private:
    // The row's own columns into the object (maplists.cpp shares it).
    void populateProxy(const MapCols& cols);
    // Opens the listing over prefix.Map with the condition and its
    // parameters in order and loads the first map; method is the comment of
    // a failure, endMethod that of the 3142 when there is no map.
    ZQRC openListing(const ZQSTRING& where, std::vector<qmd::ListParameter> parameters, const char* method,
                     const char* endMethod);
    ZQRC fetchNext(const char* method, const char* endMethod);
    // The listed row into the object when rc is success.
    ZQRC loadListed(ZQRC rc);
    // The Info listings' input and output columns, opened or moved on.
    ZQRC advanceColumns(BusinessView* assocBV, DIRId& correlationId, Attribute& inputAttribute,
                        Attribute& outputAttribute, bool first, const char* method);
    // What the copy constructor and assignment take over.
    void copyValues(const Map& other);
    // 3117 for a map of kind None.
    ZQRC verify_attributes() const;
    // The row through the insert or update, with the comment of method.
    ZQRC writeRow(int isNew, bool creating, const char* method);
    // The other maps of the step name and output column take seqNo.
    ZQRC updateOtherMaps();

    MAPTYPEN typeOfMap = None;
    int isvalid = 0;
    DIRString expression;  // "MAPexpression"
    std::int32_t seqNo = 0;
    std::uint32_t attr1Flags = 0;
    std::uint32_t attr2Flags = 0;
    ZQSTRING BVName;
    ZQSTRING transName;
    ZQSTRING iAttrCRELName;
    int inputListOpen = 0;  // the Info listing's input column listing is open

    RelationCollection<BusinessView> stepRel{this, "BV_TO_Map", 0, BusinessViewType, 1};
    RelationCollection<Attribute> inputRel{this, "Attr_TO_MapIn_Rel", 0, AttributeType, 1};
    RelationCollection<Attribute> outputRel{this, "Attr_TO_MapOut_Rel", 0, AttributeType, 1};
    RelationCollection<DRCorrelation> correlationRel{this, "MAP_TO_Correlation", 0,
                                                     DRCorrelationType, 1};

    qmd::ListFrame<MapCols> listing;
};
