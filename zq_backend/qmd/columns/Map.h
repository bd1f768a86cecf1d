// Map: a column map of a step (object kind 8), one row of the control table
// prefix.MAP, registered for retrieval by kind. So far it loads its row by
// id, as the relation collections of columns read their maps; the rest of
// the map (its relations, expression, storing and listings) comes with the
// column maps' own work.
//
// Not thread-safe; threaded callers hold DIRBase::semaphore.
#pragma once

#include <cstdint>

#include "DIRBase.h"
#include "ZQRC.h"
#include "ZQSTRING.h"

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

    int isStored() const { return isvalid; }
    MAPTYPEN getTypeOfMap() const { return typeOfMap; }
    std::int32_t getSeqNo() const { return seqNo; }
    std::uint32_t getAttr1Flags() const { return attr1Flags; }
    std::uint32_t getAttr2Flags() const { return attr2Flags; }
    ZQSTRING getBVName() const { return BVName; }
    ZQSTRING getTransName() const { return transName; }
    ZQSTRING getIAttrCRELName() const { return iAttrCRELName; }

private:
    MAPTYPEN typeOfMap = None;
    int isvalid = 0;
    std::int32_t seqNo = 0;
    std::uint32_t attr1Flags = 0;
    std::uint32_t attr2Flags = 0;
    ZQSTRING BVName;
    ZQSTRING transName;
    ZQSTRING iAttrCRELName;
};
