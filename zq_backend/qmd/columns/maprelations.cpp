// Map: its step, input column, output column and correlation, each read on
// demand from its single-target relation, and the column links it writes.
#include "Attribute.h"
#include "BusinessView.h"
#include "DRCorrelation.h"
#include "Map.h"
#include "qmdfailure.h"

namespace {

constexpr const char* kModule = "QMDPMAP";
constexpr const char* kClass = "Map";

// The related object of a stored map; 3104 (with the method text given)
// while the map is not stored.
template <class T>
T* related(RelationCollection<T>& relation, int stored, const ZQSTRING& name, const char* method,
           ZQRC& rc) {
    if (!stored) {
        rc = qmd::failure(qmd::kNotStored, kModule, method, {kClass, name});
        return nullptr;
    }
    return relation.getFirst(rc);
}

}  // namespace

BusinessView* Map::getBusinessView(ZQRC& rc) {
    return related(stepRel, isvalid, name, "Map::getBusinessView", rc);
}

Attribute* Map::getInputAttribute(ZQRC& rc) {
    return related(inputRel, isvalid, name, "Map::getinputAttribute", rc);
}

Attribute* Map::getOutputAttribute(ZQRC& rc) {
    return related(outputRel, isvalid, name, "Map::getOutpputAttribute", rc);
}

DRCorrelation* Map::getCorrelationObject(ZQRC& rc) {
    return related(correlationRel, isvalid, name, "Map::getCorrelationName", rc);
}

DIRId Map::getCorrelationObjectId(ZQRC& rc) {
    DRCorrelation* correlation = related(correlationRel, isvalid, name, "Map::getCorrelationObjectId", rc);
    return correlation ? correlation->getDIRId() : DIRId();
}

namespace {

// Writes the link of a stored map to a column: 3104, 3106 before anything.
ZQRC linkColumn(RelationCollection<Attribute>& relation, int stored, const ZQSTRING& name,
                Attribute* attr, const char* method, const char* operation, bool remove) {
    if (!stored) return qmd::failure(qmd::kNotStored, kModule, method, {kClass, name});
    if (!attr) return qmd::failure(qmd::kNullObject, kModule, method, {kClass, operation});
    return remove ? relation.destroyDB(attr) : relation.addDB(attr, 0);
}

}  // namespace

// The relation is single-target: the map's earlier column of it goes.
ZQRC Map::setInputAttribute(Attribute* attr) {
    return linkColumn(inputRel, isvalid, name, attr, "Map::setInputAttribute", "setInputAttribute", false);
}

ZQRC Map::setOutputAttribute(Attribute* attr) {
    return linkColumn(outputRel, isvalid, name, attr, "Map::setOutputAttribute", "setOutputAttribute", false);
}

ZQRC Map::removeInputAttribute(Attribute* attr) {
    return linkColumn(inputRel, isvalid, name, attr, "Map::removeInputAttribute", "removeInputAttribute", true);
}
