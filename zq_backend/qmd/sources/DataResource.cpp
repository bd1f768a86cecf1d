// The object: its collections, the file-type and creation-type texts and
// the file-type walk.
#include "DataResource.h"
#include "drlistrow.h"

#include "BusinessView.h"
#include "drmodule.h"
#include "qmdfailure.h"

namespace {

// The registration is a side effect of initializing this constant, so it needs no DataResource
// object to exist. The value itself is not used for anything; the constructor merely names it.
const bool registered = DIRBase::registerKind<DataResource>(DIRBase::DataResourceType);

constexpr std::size_t kSortedColumnsCapacity = 64;

}  // namespace

// The sorted list is made once per object and is not among the collections that resetForNextRow
// rebuilds. It does not own its entries, so after a reset they must not be read until
// getSortedAttributeList has refilled the list.
DataResource::DataResource()
    : sortedAttributeList(std::make_unique<ZQPSORTEDLIST<Attribute>>(kSortedColumnsCapacity)) {
    (void)registered;
    // The type has to be set before the count at the end of the constructor, which uses it as
    // index. The destructor lowers the same slot, so the type must not change during the object's
    // life.
    type = DataResourceType;
    longDescription.setName("DRLDesc");
    createStmt.setName("DRcreate");
    createStmt.setOwner(this);
    alterStmt.setName("DRalter");
    alterStmt.setOwner(this);
    buildCollections();
    sapParam.setName("SAP parameters");
    sapParam.setOwner(this);
    ++instCounter[type];
}

DataResource::~DataResource() {
    // Dropped explicitly, the collections go while the rest of the object, which they were given
    // as owner, is still whole.
    dropCollections();
    --instCounter[type];
}

// In the order the relations are described; none is single-target: a table
// has any number of writing steps.
void DataResource::buildCollections() {
    // The third argument is 0 where the relation's name starts with DR, as here, and 1 where the
    // table is named second, as in "IR_TO_DR_Rel".
    attributeList = std::make_unique<RelationCollection<Attribute>>(this, "DR_TO_Attr_Rel", 0,
                                                                    AttributeType, 0);
    informationResourceRel = std::make_unique<RelationCollection<InformationResource>>(
        this, "IR_TO_DR_Rel", 1, InformationResourceType, 1);
    businessViewInputList = std::make_unique<RelationCollection<BusinessView>>(
        this, "BV_TO_Input_DR", 1, BusinessViewType, 0);
    starSchemaList = std::make_unique<RelationCollection<StarSchema>>(this, "StarSchema_TO_DR", 1,
                                                                      StarSchemaType, 0);
    businessViewOutputList = std::make_unique<RelationCollection<BusinessView>>(
        this, "BV_TO_Output_DR", 1, BusinessViewType, 0);
    udpManagedRel = std::make_unique<RelationCollection<BusinessView>>(this, "BV_TO_UDPManagedDR", 1,
                                                                       BusinessViewType, 0);
    primaryKeyRel = std::make_unique<RelationCollection<PrimaryKey>>(this, "DR_TO_PrimaryKey_Rel", 0,
                                                                     PrimaryKeyType, 1);
    foreignKeyList = std::make_unique<RelationCollection<ForeignKey>>(this, "DR_TO_ForeignKey_Rel", 0,
                                                                      ForeignKeyType, 0);
    // Five collections hold BusinessView objects and differ only in the relation name. This name
    // and "BV_TO_UDPManagedDR" are one letter apart, so a slip would still compile.
    udpManagedCascadeRel = std::make_unique<RelationCollection<BusinessView>>(
        this, "BV_TO_UDPManagedDRC", 1, BusinessViewType, 0);
    processRel = std::make_unique<RelationCollection<Process>>(this, "Process_TO_DR", 1, ProcessType, 0);
    correlationRel = std::make_unique<RelationCollection<DRCorrelation>>(this, "DR_TO_Correlation", 0,
                                                                         DRCorrelationType, 0);
    hiddenRel = std::make_unique<RelationCollection<BusinessView>>(this, "BV_TO_Hidden_DR", 1,
                                                                   BusinessViewType, 0);
}

// Each collection takes the objects it fetched with it.
void DataResource::dropCollections() {
    // The members stay null until buildCollections runs, and pointers handed out earlier, for
    // example by getForeignKeyList, dangle from here on.
    attributeList.reset();
    informationResourceRel.reset();
    businessViewInputList.reset();
    starSchemaList.reset();
    businessViewOutputList.reset();
    udpManagedRel.reset();
    udpManagedCascadeRel.reset();
    primaryKeyRel.reset();
    foreignKeyList.reset();
    processRel.reset();
    correlationRel.reset();
    hiddenRel.reset();
}

void DataResource::resetForNextRow() {
    longDescription.unload();
    createStmt.unload();
    alterStmt.unload();
    dropCollections();
    buildCollections();
}

// No quotes are added: schema SALES and table ORDERS give SALES.ORDERS, and a schema with an empty
// table name gives "SALES.".
ZQSTRING DataResource::getName() const {
    if (row.schemaName.empty()) return row.tableName;
    return row.schemaName + "." + row.tableName;
}

// A stored number outside the states is reported, and counts as Development.
BusinessView::statusEnum DataResource::getHighestStatus(ZQRC& rc) const {
    // The number is checked before the cast. On success rc is not assigned, so a failure already
    // in it remains.
    if (bvenum::isStatus(row.highestStatus)) return static_cast<BusinessView::statusEnum>(row.highestStatus);
    rc = qmd::failure(qmd::kUnknownStatus, kDRModule, "DataResource::getHighestStatus",
                      {kDRClass, getName(), ZQSTRING::number(static_cast<long>(row.highestStatus))});
    // Only rc tells this fallback from a stored Development.
    return BusinessView::Development;
}

// --- the enumerations ----------------------------------------------------------------

ZQSTRING DataResource::fTypeToString(fType value) { return enumTable::enumToString(zqenum::fType, value, 1); }

DataResource::fType DataResource::fTypeFromString(const ZQSTRING& text) {
    const long value = enumTable::enumFromString(zqenum::fType, text, 1);
    // A negative result means that no text matched.
    return value < 0 ? NotSet : static_cast<fType>(value);
}

ZQSTRING DataResource::createTypeToString(createType value) {
    return enumTable::enumToString(zqenum::createType, value, 1);
}

DataResource::createType DataResource::createTypeFromString(const ZQSTRING& text) {
    const long value = enumTable::enumFromString(zqenum::createType, text, 1);
    // Unlike fType, createType has no enumerator for 0, so a caller's switch needs a default
    // branch for an unknown text.
    return static_cast<createType>(value < 0 ? 0 : value);
}

// The position is kept in the object, so two walks on the same object disturb each other, and this
// call has to come before listNextfType.
ZQSTRING DataResource::listFirstfType() { return enumTable::listFirst(zqenum::fType, fTypeIterator); }

ZQSTRING DataResource::listNextfType() { return enumTable::listNext(zqenum::fType, fTypeIterator); }
