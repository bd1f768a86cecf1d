// Map: a column map of a step (object kind 8), one row of the control table
// prefix.MAP, registered for retrieval by kind. So far it loads its row by
// id, lists the maps that read a column, and deletes a map with its
// relation rows and expression; the rest of the map (storing, its setters
// and the other listings) comes with the column maps' own work.
//
// Not thread-safe; threaded callers hold DIRBase::semaphore.
#pragma once

#include <cstdint>
#include <memory>

#include "DIRBase.h"
#include "RelationCollection.h"
#include "ZQRC.h"
#include "ZQSTRING.h"

class Attribute;
class BusinessView;
class DRCorrelation;
struct MapCols;

class Map : public DIRBase {
public:
    // The kind of a map, stored in typeOfMap as "Token", "Literal",
    // "Attribute" or "None".
    enum MAPTYPEN { Token = 0, Literal = 1, AttributeMap = 2, None = 3 };

    Map();
    ~Map() override;
    Map(const Map&) = delete;
    Map& operator=(const Map&) = delete;

    // The map of the id; 3142 when there is none. A type text that names no
    // kind loads as None.
    ZQRC retrieveId(DIRId& ID);
    // Deletes the map's row (none is no failure); with destroyRel first its
    // relation rows and its expression (3142 when the map is not there).
    static ZQRC destroyId(DIRId& ID, int destroyRel);

    // The maps that read the column (its input), the first loaded here;
    // 3142 when none. listNext loads the next map; 3142 ends the listing.
    ZQRC listFirstInputAttr(DIRId& inputAttrID);
    ZQRC listNext();

    int isStored() const { return isvalid; }
    MAPTYPEN getTypeOfMap() const { return typeOfMap; }
    std::int32_t getSeqNo() const { return seqNo; }
    std::uint32_t getAttr1Flags() const { return attr1Flags; }
    std::uint32_t getAttr2Flags() const { return attr2Flags; }
    ZQSTRING getBVName() const { return BVName; }
    ZQSTRING getTransName() const { return transName; }
    ZQSTRING getIAttrCRELName() const { return iAttrCRELName; }

    // The map is the source of the rows of all four relations.
    RelationCollection<BusinessView>* getBusinessViewList() { return &stepRel; }
    RelationCollection<Attribute>* getInputAttributeList() { return &inputRel; }
    RelationCollection<Attribute>* getOutputAttributeList() { return &outputRel; }
    RelationCollection<DRCorrelation>* getCorrelationList() { return &correlationRel; }

private:
    // The row's own columns into the object (maplists.cpp shares it).
    void populateProxy(const MapCols& cols);
    void closeListing();

    MAPTYPEN typeOfMap = None;
    int isvalid = 0;
    std::int32_t seqNo = 0;
    std::uint32_t attr1Flags = 0;
    std::uint32_t attr2Flags = 0;
    ZQSTRING BVName;
    ZQSTRING transName;
    ZQSTRING iAttrCRELName;
    DIRString expression;  // "MAPexpression"

    RelationCollection<BusinessView> stepRel{this, "BV_TO_Map", 0, BusinessViewType, 1};
    RelationCollection<Attribute> inputRel{this, "Attr_TO_MapIn_Rel", 0, AttributeType, 1};
    RelationCollection<Attribute> outputRel{this, "Attr_TO_MapOut_Rel", 0, AttributeType, 1};
    RelationCollection<DRCorrelation> correlationRel{this, "MAP_TO_Correlation", 0,
                                                     DRCorrelationType, 1};

    // The open listing; its end frees all three.
    std::unique_ptr<ZQOdbcCursor> listCursor;
    std::unique_ptr<MapCols> listCols;
    std::unique_ptr<DIRSelect> listSelect;
};
