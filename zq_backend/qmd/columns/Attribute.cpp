// The object: its collections, setters, getters and related objects.
#include "Attribute.h"

#include "AttributeLink.h"
#include "DataResource.h"
#include "Map.h"
#include "attributecolumns.h"
#include "attrmodule.h"
#include "qmdfailure.h"
#include "qmdtrace.h"
#include "storedtext.h"

namespace {

// Runs while the program's static objects are set up, so the kind is registered before main
// creates columns by kind. The constructor mentions the constant merely to count as a use of it.
const bool registered = DIRBase::registerKind<Attribute>(DIRBase::AttributeType);

constexpr std::size_t kBusinessNameLimit = 80;

// Assigns and raises the changed mark when the value differs (texts exactly).
template <class T>
ZQRC assignMarked(T& field, const T& value, int& changed) {
    // The comparison has to come before the assignment, or the two would be equal. The mark is
    // raised here but not lowered: a scale going from 5 to 7 and back to 5 stays marked as
    // changed.
    if (field != value) changed = 1;
    field = value;
    return ZQRC();
}

// A text of at most limit characters, else 3110 with the method (or none)
// and the field unchanged.
ZQRC assignLimited(ZQSTRING& field, const ZQSTRING& value, std::size_t limit, const char* method,
                   int& changed) {
    // A text of exactly limit characters passes, so with limit 40 the first length refused is 41.
    // A text that isStorableText rejects gives the same 3110, so that code does not prove the
    // value was too long.
    if (value.size() > limit || !qmd::isStorableText(value)) return qmd::failure(qmd::kTooLong, kAttrModule, method);
    return assignMarked(field, value, changed);
}

// Builds the failure and nothing more; the setters have stored the name by the time they call it.
ZQRC ampersand(const char* method) {
    return qmd::failure(qmd::kAmpersandInName, kAttrModule, method, {"&"});
}

// What a relation accessor hands out: what, or null with 3104 when the
// column is not stored; rc is set either way.
template <class T>
T* ifStored(int stored, T* what, const char* method, ZQRC& rc) {
    // Taking the address of the collection beforehand is harmless for a column not stored, since
    // the collections exist from the constructor on and nothing is read until one is used.
    rc = stored ? ZQRC() : qmd::failure(qmd::kNotStored, kAttrModule, method);
    return stored ? what : nullptr;
}

// The first object of a collection, read afresh; null on a failure in rc.
template <class T>
T* firstOf(RelationCollection<T>* collection, ZQRC& rc) {
    // A null collection comes from ifStored, which has already put 3104 into rc, so rc is left
    // alone.
    if (!collection) return nullptr;
    T* first = collection->getFirst(rc);
    return rc == 0 ? first : nullptr;
}

}  // namespace

Attribute::Attribute() {
    (void)registered;
    // The kind must be set before the counter below is indexed with it.
    type = AttributeType;
    longDescription.setName("ATTRLDesc");
    buildCollections(false);
    ++instCounter[type];
}

Attribute::~Attribute() {
    dropCollections();
    closeTypeInfo();
    closeListing();
    // Copying is deleted, so an object counted by the constructor is taken off once, here.
    --instCounter[type];
}

// The column is the target of every relation's rows. The constructor's
// map-output relation takes any number of maps; a listing's next row has
// it single-target.
void Attribute::buildCollections(bool afterListing) {
    // The last argument is the single-target flag. Map input keeps 0 in both forms, as a column
    // may feed many maps; map output alone depends on afterListing.
    mapInputList.emplace(this, "Attr_TO_MapIn_Rel", 1, MapType, 0);
    dataResourceRel.emplace(this, "DR_TO_Attr_Rel", 1, DataResourceType, 1);
    mapOutputList.emplace(this, "Attr_TO_MapOut_Rel", 1, MapType, afterListing ? 1 : 0);
    attributeLink1Rel.emplace(this, "AttLink1_TO_Attr_Rel", 1, AttributeLinkType, 1);
    attributeLink2Rel.emplace(this, "AttLink2_TO_Attr_Rel", 1, AttributeLinkType, 1);
    primaryKeyMapRel.emplace(this, "Attr_TO_PKeyMap_Rel", 1, KeyMapType, 1);
    foreignKeyMapRel.emplace(this, "Attr_TO_FKeyMap_Rel", 1, KeyMapType, 1);
}

// Each collection takes the objects it fetched with it and leaves the
// object's registry.
void Attribute::dropCollections() {
    // Pointers to related objects obtained earlier are dead after this.
    mapInputList.reset();
    dataResourceRel.reset();
    mapOutputList.reset();
    attributeLink1Rel.reset();
    attributeLink2Rel.reset();
    primaryKeyMapRel.reset();
    foreignKeyMapRel.reset();
}

// The collections start afresh, as a next row's: built anew once (the
// map-output relation becomes single-target), emptied after that, which
// is the same and spares their making for every row.
void Attribute::resetForNextRow() {
    longDescription.unload();
    // The flag of the map-output relation tells whether the constructor's collections are still in
    // place. The first next row finds 0 and rebuilds them with 1; the rows after it find 1 and
    // take the cheaper path below. Building them with any other flag would make the rebuild happen
    // on every row.
    if (mapOutputList->isSingleTarget() == 0) {
        dropCollections();
        buildCollections(true);
        return;
    }
    for (RelationCollectionBase* c : collections) c->unload();
}

// --- setters ---------------------------------------------------------------------------

ZQRC Attribute::setName(const ZQSTRING& parm) {
    // No length is checked, unlike in setBusinessName.
    QmdTrace trace("Attribute::setName(const ZQSTRING & parm)");
    (void)assignMarked(row.largeName, parm, changed);
    return parm.contains(u"&") ? ampersand("Attribute::setName") : ZQRC();
}

ZQRC Attribute::setBusinessName(const ZQSTRING& parm) {
    QmdTrace trace("Attribute::setBusinessName(const ZQSTRING & parm)");
    if (parm.size() > kBusinessNameLimit || !qmd::isStorableText(parm)) return qmd::failure(qmd::kTooLong, kAttrModule);
    // The business name lives in the inherited name member, while getName returns row.largeName.
    // Mixing up the two would overwrite the name that is part of the column's key.
    name = parm;
    return ZQRC();
}

ZQRC Attribute::setDRName(const ZQSTRING& parm) {
    QmdTrace trace("Attribute::setDRName(const ZQSTRING & parm)");
    // A stored column of a flat file keeps the whole text as its table name;
    // a read that fails counts as no flat file.
    ZQRC ignored;
    // A column not stored has no relations to follow, so it skips the read and its text is split
    // as for an ordinary table.
    const InformationResource* owner = stored ? owningResource(ignored) : nullptr;
    // With "data.csv" a flat file keeps "data.csv" as its table and no schema, while another kind
    // gets schema "data" and table "csv". getDRName gives back "data.csv" in both cases.
    attrcol::splitQualified(parm, owner && owner->getDbType() == IR_DBTYPE_FLATFILE,
                            row.largeDRSchemaName, row.largeDRTableName);
    return parm.contains(u"&") ? ampersand("Attribute::setDRName") : ZQRC();
}

ZQRC Attribute::setIRName(const ZQSTRING& input) {
    QmdTrace trace("Attribute::setIRName(const ZQSTRING & input)");
    return assignMarked(row.IRName, input, changed);
}

ZQRC Attribute::setLargeDRSchemaName(const ZQSTRING& input) {
    QmdTrace trace("Attribute::setLargeDRSchemaName(const ZQSTRING & input)");
    row.largeDRSchemaName = input;
    return ZQRC();
}

ZQRC Attribute::setLargeDRTableName(const ZQSTRING& input) {
    QmdTrace trace("Attribute::setLargeDRTableName(const ZQSTRING & input)");
    row.largeDRTableName = input;
    return ZQRC();
}

ZQRC Attribute::setNativeDataType(const ZQSTRING& v) {
    QmdTrace trace("Attribute::setNativeDataType(const ZQSTRING & iNativeDT)");
    // The null method leaves the failure without a method name, as in setODBCDataType; the three
    // limited setters after them name themselves.
    return assignLimited(row.nativeDataType, v, 40, nullptr, changed);
}

ZQRC Attribute::setODBCDataType(const ZQSTRING& v) {
    QmdTrace trace("Attribute::setODBCDataType(const ZQSTRING & inputODBC)");
    return assignLimited(row.ODBCDataType, v, 40, nullptr, changed);
}

ZQRC Attribute::setColType(const ZQSTRING& v) {
    QmdTrace trace("Attribute::setColType(const ZQSTRING & inputColType)");
    return assignLimited(row.colType, v, 1, "Attribute::setColType", changed);
}

ZQRC Attribute::setElmntName(const ZQSTRING& v) {
    QmdTrace trace("Attribute::setElmntName(const ZQSTRING & iElmntName)");
    return assignLimited(row.elmntName, v, 8, "Attribute::setElmntName", changed);
}

ZQRC Attribute::setTransName(const ZQSTRING& v) {
    QmdTrace trace("Attribute::setTransName(const ZQSTRING & iName)");
    return assignLimited(row.transName, v, 80, "Attribute::setTransName", changed);
}

// This setter and the numeric ones down to setSeqNo check no range, so a negative number is kept
// as given.
ZQRC Attribute::setScale(std::int32_t v) {
    QmdTrace trace("Attribute::setScale(const ZQINT iscale)");
    return assignMarked(row.scale, v, changed);
}
ZQRC Attribute::setPrecDigits(std::int32_t v) {
    QmdTrace trace("Attribute::setPrecDigits(const ZQINT iprecDigits)");
    return assignMarked(row.precDigits, v, changed);
}
ZQRC Attribute::setColLength(std::int32_t v) {
    QmdTrace trace("Attribute::setColLength(const ZQINT icolLength)");
    return assignMarked(row.colLength, v, changed);
}
ZQRC Attribute::setIsText(std::int32_t v) {
    QmdTrace trace("Attribute::setIsText(const ZQBOOL iIsText)");
    return assignMarked(row.isText, v, changed);
}
ZQRC Attribute::setIsNull(std::int32_t v) {
    QmdTrace trace("Attribute::setIsNull(const ZQBOOL iIsNull)");
    return assignMarked(row.isNull, v, changed);
}
ZQRC Attribute::setOffset(std::int32_t v) {
    QmdTrace trace("Attribute::setOffset(const ZQINT ioffset)");
    return assignMarked(row.offset, v, changed);
}
ZQRC Attribute::setSegLevel(std::int32_t v) {
    QmdTrace trace("Attribute::setSegLevel(const ZQINT isegLevel)");
    return assignMarked(row.segLevel, v, changed);
}
ZQRC Attribute::setUomType(std::int32_t v) {
    QmdTrace trace("Attribute::setUomType(const ZQINT  iUomType)");
    return assignMarked(row.uomType, v, changed);
}
ZQRC Attribute::setUomValue(std::int32_t v) {
    QmdTrace trace("Attribute::setUomValue(const ZQINT iUomValue)");
    return assignMarked(row.uomValue, v, changed);
}
ZQRC Attribute::setSeqNo(std::int32_t v) {
    QmdTrace trace("Attribute::setSeqNo(const ZQINT iSeqNo)");
    return assignMarked(row.seqNo, v, changed);
}

ZQRC Attribute::setOrdinalNo(std::int32_t input) {
    QmdTrace trace("Attribute::setOrdinalNo(const ZQINT input)");
    // Assigned directly, so a caller that looks at isChanged does not learn of a new ordinal.
    row.ordinalNo = input;
    return ZQRC();
}

ZQRC Attribute::setIsEditionCol(std::int32_t iEdCol) {
    QmdTrace trace("Attribute::setIsEditionCol(const ZQBOOL iEdCol)");
    row.isEditionCol = iEdCol;
    return ZQRC();
}

ZQSTRING Attribute::getDRName() const {
    QmdTrace trace("Attribute::getDRName()");
    // Without this case a table "T" with no schema would come out as ".T".
    if (row.largeDRSchemaName.empty()) return row.largeDRTableName;
    return row.largeDRSchemaName + "." + row.largeDRTableName;
}

// --- related objects ---------------------------------------------------------------------

RelationCollection<Map>* Attribute::getMapInputList(ZQRC& rc) {
    // The collection stays the property of this column. The first next row of a listing rebuilds
    // the collections, so the pointer must be fetched again after it.
    QmdTrace trace("Attribute::getMapInputList(ZQRC &rc)");
    return ifStored(stored, &*mapInputList, "Attribute::getMapInputList", rc);
}

RelationCollection<Map>* Attribute::getMapOutputList(ZQRC& rc) {
    QmdTrace trace("Attribute::getMapOutputList(ZQRC &rc)");
    return ifStored(stored, &*mapOutputList, "Attribute::getMapOutputList", rc);
}

DataResource* Attribute::getDataResource(ZQRC& rc) {
    QmdTrace trace("Attribute::getDataResource(ZQRC & rc)");
    // ifStored sets rc before firstOf runs, and both work on the same variable, so the caller sees
    // 3104 for a column not stored and otherwise the result of the read.
    return firstOf(ifStored(stored, &*dataResourceRel, "Attribute::getDataResource", rc), rc);
}

Map* Attribute::getMapOutput(ZQRC& rc) {
    QmdTrace trace("Attribute::getMapOutput(ZQRC & rc)");
    // A column that several maps write still gives one map here; getMapOutputList reaches the
    // others.
    return firstOf(ifStored(stored, &*mapOutputList, "Attribute::getMapOutput", rc), rc);
}

AttributeLink* Attribute::getAttributeLink1(ZQRC& rc) {
    return firstOf(ifStored(stored, &*attributeLink1Rel, "Attribute::getAttributeLink1", rc), rc);
}

AttributeLink* Attribute::getAttributeLink2(ZQRC& rc) {
    return firstOf(ifStored(stored, &*attributeLink2Rel, "Attribute::getAttributeLink2", rc), rc);
}

InformationResource* Attribute::owningResource(ZQRC& rc) {
    // Goes from the column to its table and from there to the source or target. The second read
    // runs only when there is a table, so a failure of the first stays in rc.
    DataResource* table = getDataResource(rc);
    return table ? table->getInformationResource(rc) : nullptr;
}
