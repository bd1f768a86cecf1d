#include "BVSecurity.h"

#include "BusinessView.h"
#include "SecurityGroup.h"
#include "ZQConfiguration.h"
#include "controlsql.h"
#include "qmdfailure.h"
#include "qmdtrace.h"
#include "secmodule.h"

namespace {

const bool registered = DIRBase::registerKind<BVSecurity>(DIRBase::BVSecurityType);

using rowcol::Form;

// The columns after the common head, in the order they are written and read.
enum Column { kAESview, kRead, kUpdate, kCount };
constexpr rowcol::Spec kSpecs[kCount] = {
    {.name = "AESviewAuthority", .form = Form::Integer},
    {.name = "readAuthority", .form = Form::Integer},
    {.name = "updateAuthority", .form = Form::Integer},
};

ZQSTRING table() { return ZQConfiguration::getPrefix() + ".BVSecurity"; }

}  // namespace

BVSECKVT2Cols_t::BVSECKVT2Cols_t() : RowBuffer(kSpecs) {}

BVSecurity::BVSecurity() {
    (void)registered;
    type = BVSecurityType;
    longDescription.setName("BVSecLDesc");
    businessViewList = std::make_unique<RelationCollection<BusinessView>>(this, "BV_TO_Security", 1,
                                                                          BusinessViewType, 1);
    securityGroupList = std::make_unique<RelationCollection<SecurityGroup>>(
        this, "SecGrp_TO_BVSecurity", 1, SecurityGroupType, 1);
    ++instCounter[type];
}

BVSecurity::~BVSecurity() { --instCounter[type]; }

ZQRC BVSecurity::copy(const BVSecurity* source) {
    QmdTrace trace("BVSecurity::copy(const BVSecurity * source)");
    if (source == nullptr)
        return qmd::failure(qmd::kNoLinkToCopy, kBVSModule, "BVSecurity::copy", {kBVSClass});
    AESviewAuthority = source->AESviewAuthority;
    readAuthority = source->readAuthority;
    updateAuthority = source->updateAuthority;
    return ZQRC();
}

ZQRC BVSecurity::requireValid(const char* method) const {
    if (valid != 0) return ZQRC();
    return qmd::failure(qmd::kNotStored, kBVSModule, method, {kBVSClass, name});
}

BusinessView* BVSecurity::getBusinessView(ZQRC& rc) {
    QmdTrace trace("BVSecurity::getBusinessView(ZQRC & rc)");
    rc = requireValid("BVSecurity::getBusinessView");
    return rc == 0 ? businessViewList->getFirst(rc) : nullptr;
}

SecurityGroup* BVSecurity::getSecurityGroup(ZQRC& rc) {
    QmdTrace trace("BVSecurity::getSecurityGroup(ZQRC & rc)");
    rc = requireValid("BVSecurity::getSecurityGroup");
    return rc == 0 ? securityGroupList->getFirst(rc) : nullptr;
}

ZQRC BVSecurity::setRelated(RelationCollectionBase& collection, DIRBase* related,
                            const char* method, const char* operation) {
    if (ZQRC rc = requireValid(method); rc != 0) return rc;
    if (related == nullptr)
        return qmd::failure(qmd::kNullObject, kBVSModule, method, {kBVSClass, operation});
    // Single-target: the link's earlier row of the relation goes first.
    return collection.addDB(related, 0);
}

ZQRC BVSecurity::setBusinessView(BusinessView* step) {
    QmdTrace trace("BVSecurity::setBusinessView(BusinessView * bv)");
    return setRelated(*businessViewList, step, "BVSecurity::setBusinessView", "setBusinessView");
}

ZQRC BVSecurity::setSecurityGroup(SecurityGroup* group) {
    QmdTrace trace("BVSecurity::setSecurityGroup(SecurityGroup * sg)");
    return setRelated(*securityGroupList, group, "BVSecurity::setSecurityGroup",
                      "setSecurityGroup");
}

namespace {

rowcol::Values flagValues(int AESview, int read, int update) {
    rowcol::Values v(kCount);
    v[kAESview] = long{AESview};
    v[kRead] = long{read};
    v[kUpdate] = long{update};
    return v;
}

}  // namespace

ZQRC BVSecurity::create(int isNew) {
    QmdTrace trace("BVSecurity::create(const ZQBOOL isNew)");
    valid = 0;
    DIRInsert insert(table());
    rowcol::WrittenRow written(kSpecs,
                               flagValues(AESviewAuthority, readAuthority, updateAuthority));
    (void)written.addTo(insert);  // recording the columns cannot fail
    qmd::Statement statement(qmd::controlConnection());
    ZQRC rc = SQLInsert(isNew, insert, statement);
    if (rc != 0) return rc.AddComment("BVSecurity::create");
    valid = 1;
    return rc;
}

ZQRC BVSecurity::update() {
    QmdTrace trace("BVSecurity::update()");
    if (ZQRC rc = requireValid("BVSecurity::update"); rc != 0) return rc;
    DIRInsert insert(table());
    rowcol::WrittenRow written(kSpecs,
                               flagValues(AESviewAuthority, readAuthority, updateAuthority));
    (void)written.addTo(insert);
    qmd::Statement statement(qmd::controlConnection());
    return SQLUpdate(insert, statement);
}

ZQRC BVSecurity::addBVSECAttributesSelect(DIRSelect& select, BVSECKVT2Cols_t& cols) {
    return cols.addTo(select);
}

void BVSecurity::populateProxy(const BVSECKVT2Cols_t& cols) {
    const rowcol::Values v = cols.capture();
    AESviewAuthority = static_cast<int>(rowcol::number(v[kAESview], AESviewAuthority));
    readAuthority = static_cast<int>(rowcol::number(v[kRead], readAuthority));
    updateAuthority = static_cast<int>(rowcol::number(v[kUpdate], updateAuthority));
    valid = 1;
    longDescription.unload();  // the text of this row, read on its next use
}

ZQRC BVSecurity::retrieveId(DIRId& id) {
    QmdTrace trace("BVSecurity::retrieveId(DIRId & bvsid)");
    valid = 0;
    qmd::Statement cursor(qmd::controlConnection());
    DIRSelect select(table(), "");
    BVSECKVT2Cols_t cols;
    ZQRC rc = addBVSECAttributesSelect(select, cols);
    if (rc == 0) rc = SQLSelectId(select, id, cursor);
    if (rc != 0) return rc.AddComment("BVSecurity::retrieveId");
    if (SQLFetch(select, cursor, rc) == 1) {
        populateProxy(cols);
        return rc;
    }
    if (rc != 0) return rc;
    return qmd::failure(qmd::kNotFound, kBVSModule, "BVSecurity::retrieveId",
                        {kBVSClass, id.toString()});
}

ZQRC BVSecurity::destroyId(DIRId& id, int destroyRel) {
    QmdTrace trace("BVSecurity::destroyId(DIRId & bvsid,const ZQBOOL destroyRel)");
    constexpr const char* kComment = "BVSecurity::destroyId";
    if (destroyRel != 0) {
        BVSecurity stored;
        if (ZQRC rc = stored.retrieveId(id); rc != 0) return rc.AddComment(kComment);
        if (ZQRC rc = stored.destroyRelations(id); rc != 0) return rc.AddComment(kComment);
    }
    qmd::Statement statement(qmd::controlConnection());
    return SQLDeleteId(table(), id, statement);
}
