// The OLAP cube: its row, graphics data, use check, deletion and listings.
#include "OLAPCube.h"

#include <sqlext.h>

#include "BusinessView.h"
#include "controlsql.h"
#include "qmdfailure.h"
#include "storedtext.h"

namespace {

const bool registered = DIRBase::registerKind<OLAPCube>(DIRBase::OLAPCubeType);

constexpr const char* kModule = "QMDPOLAP";
constexpr const char* kClass = "OLAPCube";
constexpr std::size_t kContactMax = 64;

ZQSTRING cubeTable() { return qmd::prefixedTable("OLAPCube"); }

}  // namespace

// A listing's row buffer: the one own column.
struct OLAPCube::ListRow {
    WideColumn contact{kContactMax};
};

OLAPCube::OLAPCube() {
    (void)registered;
    type = OLAPCubeType;
    longDescription.setName("OLAPCubeDesc");
    graphicsData.setName("graphicsData");
    graphicsData.setOwner(this);
    ++instCounter[type];
}

OLAPCube::~OLAPCube() {
    --instCounter[type];
}

ZQRC OLAPCube::setContact(const ZQSTRING& input) {
    if (input.size() > kContactMax || !qmd::isStorableText(input)) return qmd::failure(qmd::kTooLong, kModule, "OLAPCube::setContact");
    contact = input;
    return ZQRC();
}

ZQRC OLAPCube::validateAttributes() const {
    if (name.empty()) return qmd::failure(qmd::kNoNameGiven, kModule, "OLAPCube::validateAttributes");
    return ZQRC();
}

void OLAPCube::populateProxy(const WideColumn& contactColumn) {
    contact = contactColumn.isNull() ? ZQSTRING() : contactColumn.value();
    valid = 1;
    graphicsData.unload();
}

ZQRC OLAPCube::writeRow(bool creating, int isNew) {
    DIRInsert insert(cubeTable());
    WideParameter contactText(contact);
    (void)insert.add("contact", contactText, SQL_VARCHAR, kContactMax);  // recording cannot fail
    qmd::Statement statement(qmd::controlConnection());
    return creating ? SQLInsert(isNew, insert, statement) : SQLUpdate(insert, statement);
}

ZQRC OLAPCube::create(bool isNew) {
    ZQRC rc = writeRow(true, isNew ? 1 : 0);
    if (rc != 0) return qmd::duplicateKey(rc, kModule, "OLAPCube::create", {kClass, name});
    if (rc = graphicsData.store(); rc != 0) return rc.AddComment("OLAPCube::create - graphicsData");
    valid = 1;
    return rc;
}

ZQRC OLAPCube::update() {
    if (!valid) return qmd::failure(qmd::kNotStored, kModule, "OLAPCube::update", {kClass, name});
    ZQRC rc = writeRow(false, 0);
    if (rc != 0) return rc;
    if (rc = graphicsData.store(); rc != 0) rc.AddComment("OLAPCube::update - graphicsData");
    return rc;
}

ZQRC OLAPCube::retrieveBy(DIRSelect& select, const char* method, const ZQSTRING& asked) {
    qmd::Statement cursor(qmd::controlConnection());
    WideColumn contactColumn(kContactMax);
    (void)select.addCol("contact", contactColumn);
    ZQRC rc = SQLSelect(select, cursor);
    if (rc != 0) return rc.AddComment(method);
    if (SQLFetch(select, cursor, rc) != 1) {
        if (rc != 0) return rc;
        return qmd::failure(qmd::kNotFound, kModule, method, {kClass, asked});
    }
    populateProxy(contactColumn);
    longDescription.unload();
    return rc;
}

ZQRC OLAPCube::retrieveId(DIRId& ID) {
    valid = 0;
    DIRSelect select(cubeTable(), " WHERE rztid = ?");
    (void)select.addParm(1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_CHAR, DIRId::kLength, 0, ID.getValue(),
                         DIRId::kLength, nullptr);
    return retrieveBy(select, "OLAPCube::retrieveId", ID.toString());
}

// A name not found leaves the object as it was; of several cubes of the
// name, the one with the lowest id.
ZQRC OLAPCube::retrieve(const ZQSTRING& wanted) {
    DIRSelect select(cubeTable(), " WHERE name = ? order by rztid");
    WideParameter nameText(wanted);
    (void)select.addParm(1, nameText, SQL_VARCHAR, DIRBase::kNameBytes);
    return retrieveBy(select, "OLAPCube::retrieve", wanted);
}

ZQRC OLAPCube::destroyId(DIRId& ID, bool destroyRel) {
    constexpr const char* kMethod = "OLAPCube::destroyId";
    OLAPCube doomed;
    if (destroyRel) {
        ZQRC rc = doomed.retrieveId(ID);
        if (rc == 0) rc = doomed.isInUse();
        if (rc == 0) rc = doomed.graphicsData.removeDB();
        if (rc == 0) rc = doomed.destroyRelations(ID);
        if (rc != 0) return rc.AddComment(kMethod);
    }
    return doomed.destroyRowAndDescription(cubeTable(), ID, kMethod);
}

ZQRC OLAPCube::isInUse() {
    if (!valid) return qmd::failure(qmd::kNotStored, kModule, "OLAPCube::isInUse");
    ZQRC rc;
    if (stepList.entries(rc) > 0) return qmd::failure(qmd::kObjectInUse, kModule, "OLAPCube::isInUse");
    return rc;
}

RelationCollection<BusinessView>* OLAPCube::getBusinessViewList(ZQRC& rc) {
    rc = valid ? ZQRC() : qmd::failure(qmd::kNotStored, kModule, "OLAPCube::getBusinessViewList", {kClass, name});
    return valid ? &stepList : nullptr;
}

long OLAPCube::getGraphicsDataLength(ZQRC& rc) { return graphicsData.getLength(rc); }

const void* OLAPCube::getGraphicsData(ZQRC& rc) { return graphicsData.getData(rc); }

ZQRC OLAPCube::setGraphicsData(long length, const void* newGraphicsData) {
    graphicsData.setData(length, newGraphicsData);
    return ZQRC();
}

// --- listings --------------------------------------------------------------------------------

ZQRC OLAPCube::openList(const ZQSTRING& where, DIRId* parameter, const char* method) {
    std::vector<qmd::ListParameter> parameters;
    if (parameter) parameters.emplace_back(*parameter);
    return loadListed(listing.first(
        *this, cubeTable(), where, std::move(parameters),
        [](ListRow& row, DIRSelect& select) { return select.addCol("contact", row.contact); },
        {.module = kModule, .method = method, .tokens = {kClass, name}}, method));
}

ZQRC OLAPCube::loadListed(ZQRC rc) {
    if (rc == 0) populateProxy(listing.row().contact);
    return rc;
}

ZQRC OLAPCube::listFirst() { return openList("", nullptr, "OLAPCube::listFirst"); }

ZQRC OLAPCube::listFirstByBV(DIRId& stepId) {
    return openList(" where rztid in (select target_rztid from " + qmd::prefixedTable("relationship") +
                        " where relation_name='BV_TO_OLAPCube' and source_rztid=?) ",
                    &stepId, "OLAPCube::listFirstByBV");
}

// The previous row's texts and steps are read afresh for the next.
ZQRC OLAPCube::listNext() {
    constexpr const char* kMethod = "OLAPCube::listNext";
    if (ZQRC rc = listing.checkOpen(kModule, kMethod); rc != 0) return rc;
    longDescription.unload();
    stepList.unload();
    return loadListed(listing.next(*this, {.module = kModule, .method = kMethod}));
}
