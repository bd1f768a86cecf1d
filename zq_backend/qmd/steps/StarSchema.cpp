// The star schema: its fields, row, graphics data, deletion and relations.
#include "StarSchema.h"

#include <sqlext.h>

#include "AttributeLink.h"
#include "DataResource.h"
#include "InformationResource.h"
#include "controlsql.h"
#include "qmdfailure.h"
#include "starschemacolumns.h"
#include "storedtext.h"

namespace {

const bool registered = DIRBase::registerKind<StarSchema>(DIRBase::StarSchemaType);

constexpr const char* kClass = "StarSchema";
constexpr std::size_t kContactMax = 64;
constexpr std::size_t kHostMax = 110;

}  // namespace

namespace starschemacol {
ZQSTRING table() { return qmd::prefixedTable("StarSchema"); }
}  // namespace starschemacol

StarSchema::StarSchema() {
    (void)registered;
    type = StarSchemaType;
    longDescription.setName("StarSchemaDesc");
    graphicsData.setName("graphicsData");
    graphicsData.setOwner(this);
    ++instCounter[type];
}

StarSchema::~StarSchema() {
    --instCounter[type];
}

ZQRC StarSchema::notValid(const char* method) const {
    return qmd::failure(qmd::kNotStored, kStarModule, method, {kClass, name});
}

ZQRC StarSchema::setContact(const ZQSTRING& input) {
    if (input.size() > kContactMax || !qmd::isStorableText(input)) return qmd::failure(qmd::kTooLong, kStarModule, "StarSchema::setContact");
    contact = input;
    return ZQRC();
}

ZQRC StarSchema::setHostDatabaseName(const ZQSTRING& input) {
    if (input.size() > kHostMax || !qmd::isStorableText(input))
        return qmd::failure(qmd::kTooLong, kStarModule, "StarSchema::setHostDatabaseName");
    hostDatabaseName = input;
    return ZQRC();
}

ZQRC StarSchema::validateAttributes() const {
    if (name.empty()) return qmd::failure(qmd::kNoNameGiven, kStarModule, "StarSchema::validateAttributes");
    return ZQRC();
}

void StarSchema::populateProxy(const StarSchemaTableColumns& data) {
    contact = data.contact.isNull() ? ZQSTRING() : data.contact.value();
    hostDatabaseName = data.host.isNull() ? ZQSTRING() : data.host.value();
    valid = 1;
    graphicsData.unload();
}

// --- the row ---------------------------------------------------------------------------------

ZQRC StarSchema::writeRow(bool creating, int isNew) {
    DIRInsert insert(starschemacol::table());
    WideParameter contactText(contact), hostText(hostDatabaseName);
    (void)insert.add("contact", contactText, SQL_VARCHAR, kContactMax);  // recording cannot fail
    (void)insert.add("hostdbname", hostText, SQL_VARCHAR, kHostMax);
    qmd::Statement statement(qmd::controlConnection());
    return creating ? SQLInsert(isNew, insert, statement) : SQLUpdate(insert, statement);
}

ZQRC StarSchema::create(bool isNew) {
    constexpr const char* kMethod = "StarSchema::create";
    ZQRC rc = writeRow(true, isNew ? 1 : 0);
    if (rc != 0) return qmd::duplicateKey(rc, kStarModule, kMethod, {kClass, name});
    if (rc = graphicsData.store(); rc != 0) return rc.AddComment("StarSchema::create - graphicsData");
    valid = 1;
    return rc;
}

ZQRC StarSchema::update() {
    if (!valid) return notValid("StarSchema::update");
    ZQRC rc = writeRow(false, 0);
    if (rc != 0) return rc;
    if (rc = graphicsData.store(); rc != 0) rc.AddComment("StarSchema::update - graphicsData");
    return rc;
}

ZQRC StarSchema::retrieveBy(DIRSelect& select, const char* method, const ZQSTRING& asked) {
    qmd::Statement cursor(qmd::controlConnection());
    StarSchemaTableColumns cols;
    cols.addTo(select);
    ZQRC rc = SQLSelect(select, cursor);
    if (rc != 0) return rc.AddComment(method);
    if (SQLFetch(select, cursor, rc) != 1) {
        if (rc != 0) return rc;
        return qmd::failure(qmd::kNotFound, kStarModule, method, {kClass, asked});
    }
    populateProxy(cols);
    longDescription.unload();
    return rc;
}

ZQRC StarSchema::retrieveId(DIRId& ID) {
    valid = 0;
    DIRSelect select(starschemacol::table(), " WHERE rztid = ?");
    (void)select.addParm(1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_CHAR, DIRId::kLength, 0, ID.getValue(),
                         DIRId::kLength, nullptr);
    return retrieveBy(select, "StarSchema::retrieveId", ID.toString());
}

// A name not found leaves the object as it was.
ZQRC StarSchema::retrieve(const ZQSTRING& wanted) {
    DIRSelect select(starschemacol::table(), " WHERE name = ?");
    WideParameter nameText(wanted);
    (void)select.addParm(1, nameText, SQL_VARCHAR, DIRBase::kNameBytes);
    return retrieveBy(select, "StarSchema::retrieve", wanted);
}

ZQRC StarSchema::destroyId(DIRId& ID, bool destroyRel) {
    constexpr const char* kMethod = "StarSchema::destroyId";
    StarSchema doomed;
    if (destroyRel) {
        ZQRC rc = doomed.retrieveId(ID);
        if (rc == 0) rc = doomed.isInUse();
        if (rc == 0) rc = doomed.graphicsData.removeDB();
        if (rc == 0) rc = doomed.destroyRelations(ID);
        if (rc != 0) return rc.AddComment(kMethod);
    }
    return doomed.destroyRowAndDescription(starschemacol::table(), ID, kMethod);
}

ZQRC StarSchema::isInUse() {
    if (!valid) return qmd::failure(qmd::kNotStored, kStarModule, "StarSchema::isInUse");
    ZQRC rc;
    if (dataResourceList.entries(rc) > 0)
        return qmd::failure(qmd::kObjectInUse, kStarModule, "StarSchema::isInUse");
    return rc;
}

// --- relations -------------------------------------------------------------------------------

ZQRC StarSchema::addDataResource(DataResource* dr) {
    return valid ? dataResourceList.addDB(dr, 0) : notValid("StarSchema::addDataResource");
}

ZQRC StarSchema::removeDataResource(DataResource* dr) {
    return valid ? dataResourceList.destroyDB(dr) : notValid("StarSchema::removeDataResource");
}

ZQRC StarSchema::addAttributeLink(AttributeLink* al) {
    return valid ? attributeLinkList.addDB(al, 0) : notValid("StarSchema::addAttributeLink");
}

ZQRC StarSchema::removeAttributeLink(AttributeLink* al) {
    return valid ? attributeLinkList.destroyDB(al) : notValid("StarSchema::removeAttributeLink");
}

ZQRC StarSchema::addInformationResource(InformationResource* ir) {
    return valid ? informationResourceList.addDB(ir, 0) : notValid("StarSchema::addInformationResource");
}

ZQRC StarSchema::removeInformationResource(InformationResource* ir) {
    return valid ? informationResourceList.destroyDB(ir) : notValid("StarSchema::removeInformationResource");
}

InformationResource* StarSchema::getInformationResource(ZQRC& rc) {
    rc = ZQRC();
    if (!valid) {
        rc = notValid("StarSchema::getInformationResource");
        return nullptr;
    }
    return informationResourceList.getFirst(rc);
}

RelationCollection<DataResource>* StarSchema::getDataResourceList(ZQRC& rc) {
    rc = valid ? ZQRC() : notValid("StarSchema::getDataResourceList");
    return valid ? &dataResourceList : nullptr;
}

RelationCollection<AttributeLink>* StarSchema::getAttributeLinkList(ZQRC& rc) {
    rc = valid ? ZQRC() : notValid("StarSchema::getAttributeLinkList");
    return valid ? &attributeLinkList : nullptr;
}

long StarSchema::getDRCount(ZQRC& rc) { return dataResourceList.entries(rc); }

// --- graphics data ---------------------------------------------------------------------------

long StarSchema::getGraphicsDataLength(ZQRC& rc) { return graphicsData.getLength(rc); }

const void* StarSchema::getGraphicsData(ZQRC& rc) { return graphicsData.getData(rc); }

ZQRC StarSchema::setGraphicsData(long length, const void* newGraphicsData) {
    graphicsData.setData(length, newGraphicsData);
    return ZQRC();
}
