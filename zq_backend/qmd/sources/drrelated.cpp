// The objects related to a stored table: its owner, the step that writes it,
// its primary key and the collections of its steps, star schemas and
// columns. What they hand out belongs to the table.
#include "DataResource.h"
#include "PrimaryKey.h"
#include "drmodule.h"
#include "qmdfailure.h"

namespace {

// What an accessor hands out: what, or null with 3104 when the table is
// not stored; rc is set either way.
template <class T>
T* ifStored(int stored, T* what, const char* method, const ZQSTRING& table, ZQRC& rc) {
    rc = stored ? ZQRC() : qmd::failure(qmd::kNotStored, kDRModule, method, {kDRClass, table});
    return stored ? what : nullptr;
}

// The first object of a collection, read afresh; null on a failure in rc.
template <class T>
T* firstOf(RelationCollection<T>* collection, ZQRC& rc) {
    if (!collection) return nullptr;
    T* first = collection->getFirst(rc);
    if (rc != 0) {
        rc.AddComment("RelationCollectionBase::GetFirstBase");
        return nullptr;
    }
    return first;
}

}  // namespace

InformationResource* DataResource::getInformationResource(ZQRC& rc) {
    return firstOf(ifStored(stored, informationResourceRel.get(), "DataResource::getInformationResource",
                            row.tableName, rc),
                   rc);
}

PrimaryKey* DataResource::getPrimaryKey(ZQRC& rc) {
    rc = ZQRC();  // read whether stored or not, as the key list is
    return firstOf(primaryKeyRel.get(), rc);
}

BusinessView* DataResource::getBusinessViewOutput(ZQRC& rc) {
    return firstOf(ifStored(stored, businessViewOutputList.get(), "DataResource::getBusinessViewOutput",
                            row.tableName, rc),
                   rc);
}

RelationCollection<BusinessView>* DataResource::getBusinessViewInputList(ZQRC& rc) {
    return ifStored(stored, businessViewInputList.get(), "DataResource::getBusinessViewInputList",
                    row.tableName, rc);
}

RelationCollection<BusinessView>* DataResource::getBusinessViewOutputList(ZQRC& rc) {
    return ifStored(stored, businessViewOutputList.get(), "DataResource::getBusinessViewOutputList",
                    row.tableName, rc);
}

RelationCollection<StarSchema>* DataResource::getStarSchemaList(ZQRC& rc) {
    return ifStored(stored, starSchemaList.get(), "DataResource::getStarSchemaList", row.tableName, rc);
}

RelationCollection<Attribute>* DataResource::getAttributeList(ZQRC& rc) {
    return ifStored(stored, attributeList.get(), "DataResource::getAttributeList", row.tableName, rc);
}
