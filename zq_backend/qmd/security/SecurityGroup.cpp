// The record of a security group and its row: create, update, the loads and
// destroyId.
#include "SecurityGroup.h"

#include <algorithm>

#include "BusinessView.h"
#include "ZQConfiguration.h"
#include "controlsql.h"
#include "qmdfailure.h"
#include "qmdtrace.h"
#include "secmodule.h"
#include "sgcolumns.h"
#include "storedtext.h"

namespace {

const bool registered = DIRBase::registerKind<SecurityGroup>(DIRBase::SecurityGroupType);

using rowcol::Form;

constexpr rowcol::Spec kSpecs[sgcol::kCount] = {
    {.name = "ZQdefault", .form = Form::Small},
    {.name = "contact", .form = Form::Text, .width = SecurityGroup::kContactUnits},
};

}  // namespace

namespace sgcol {

std::span<const rowcol::Spec> specs() { return kSpecs; }

ZQSTRING table() { return ZQConfiguration::getPrefix() + ".SecurityGroup"; }

}  // namespace sgcol

SecurityGroup::SecurityGroup() {
    (void)registered;
    type = SecurityGroupType;
    longDescription.setName("SECGROUPLDesc");
    buildCollections();
    ++instCounter[type];
}

SecurityGroup::~SecurityGroup() {
    --instCounter[type];
}

void SecurityGroup::buildCollections() {
    // Destroyed first, so that the new ones register in the same order.
    userList.reset();
    sourceIRList.reset();
    targetIRList.reset();
    userFunctionList.reset();
    bvSecurityList.reset();
    subjectList.reset();
    updateStepList.reset();
    notifyStepList.reset();
    processList.reset();
    userList =
        std::make_unique<RelationCollection<ZQUser>>(this, "User_TO_SecGr_Rel", 1, ZQUserType, 0);
    sourceIRList = std::make_unique<RelationCollection<InformationResource>>(
        this, "IR_TO_SecGR_Rel", 1, InformationResourceType, 0);
    targetIRList = std::make_unique<RelationCollection<InformationResource>>(
        this, "IR_TO_SecGrTar_Rel", 1, InformationResourceType, 0);
    userFunctionList = std::make_unique<RelationCollection<UserFunction>>(
        this, "UserFun_TO_SecGr_Rel", 1, UserFunctionType, 0);
    bvSecurityList = std::make_unique<RelationCollection<BVSecurity>>(this, "SecGrp_TO_BVSecurity",
                                                                      0, BVSecurityType, 0);
    subjectList =
        std::make_unique<RelationCollection<Subject>>(this, "COLL_TO_SG", 1, SubjectType, 0);
    updateStepList = std::make_unique<RelationCollection<BusinessView>>(this, "BV_TO_UpdateSG", 1,
                                                                        BusinessViewType, 0);
    notifyStepList = std::make_unique<RelationCollection<BusinessView>>(this, "BV_NOTIFY_GROUPS", 1,
                                                                        BusinessViewType, 0);
    processList =
        std::make_unique<RelationCollection<Process>>(this, "Process_TO_SG", 1, ProcessType, 0);
}

ZQRC SecurityGroup::setContact(const ZQSTRING& newContact) {
    if (newContact.size() > kContactUnits || !qmd::isStorableText(newContact)) return qmd::failure(qmd::kTooLong, kSGModule);
    contact = newContact;
    return ZQRC();
}

ZQRC SecurityGroup::setZQdefault(int value) {
    ZQdefault = value;
    return ZQRC();
}

void SecurityGroup::takeRow(const rowcol::RowBuffer& cols) {
    const rowcol::Values v = cols.capture();
    // The column is a smallint: its value widened with its sign.
    ZQdefault = static_cast<int>(rowcol::number(v[sgcol::ZQdefault], ZQdefault));
    contact = rowcol::text(v[sgcol::contact], contact);
    valid = 1;
    longDescription.unload();  // the text of this row, read on its next use
}

ZQRC SecurityGroup::loadOne(DIRSelect& select, ZQOdbcCursor& cursor, const rowcol::RowBuffer& cols,
                            bool& found) {
    ZQRC rc;
    found = SQLFetch(select, cursor, rc) == 1;
    if (found) takeRow(cols);
    return rc;
}

// --- store -------------------------------------------------------------------------

namespace {

// The row's own values for create and update.
rowcol::Values rowValues(int zqDefault, const ZQSTRING& contact) {
    rowcol::Values v(sgcol::kCount);
    v[sgcol::ZQdefault] = long{zqDefault};  // bound as a smallint: its low 16 bits
    v[sgcol::contact] = contact;
    return v;
}

}  // namespace

ZQRC SecurityGroup::create(int isNew) {
    QmdTrace trace("SecurityGroup::create(const ZQBOOL isNew)");
    DIRInsert insert(sgcol::table());
    rowcol::WrittenRow written(sgcol::specs(), rowValues(ZQdefault, contact));
    (void)written.addTo(insert);  // recording the columns cannot fail
    qmd::Statement statement(qmd::controlConnection());
    const ZQRC rc = SQLInsert(isNew, insert, statement);
    if (rc != 0) return qmd::duplicateKey(rc, kSGModule, "SecurityGroup::create", {kSGClass, name});
    // Stored only now: members of a group without a row would be rows that
    // point at nothing.
    valid = 1;
    return rc;
}

ZQRC SecurityGroup::update() {
    QmdTrace trace("SecurityGroup::update()");
    if (valid == 0)
        return qmd::failure(qmd::kNotStored, kSGModule, "SecurityGroup::update", {kSGClass, name});
    DIRInsert insert(sgcol::table());
    rowcol::WrittenRow written(sgcol::specs(), rowValues(ZQdefault, contact));
    (void)written.addTo(insert);
    qmd::Statement statement(qmd::controlConnection());
    ZQRC rc = SQLUpdate(insert, statement);
    if (rc != 0) rc.AddComment("SecurityGroup::update");
    return rc;
}

ZQRC SecurityGroup::retrieveWhere(DIRSelect& select, rowcol::RowBuffer& cols, const char* method,
                                  const FailureTokens& notFound) {
    qmd::Statement cursor(qmd::controlConnection());
    ZQRC rc = cols.addTo(select);
    if (rc == 0) rc = SQLSelect(select, cursor);
    if (rc != 0) return rc.AddComment(ZQSTRING("Called from ") + method);
    bool found = false;
    rc = loadOne(select, cursor, cols, found);
    if (rc != 0 || found) return rc;
    return qmd::failure(qmd::kNotFound, kSGModule, method, notFound);
}

ZQRC SecurityGroup::retrieve(const ZQSTRING& nameparm) {
    QmdTrace trace("SecurityGroup::retrieve(const ZQSTRING & nameparm)");
    DIRSelect select(sgcol::table(), "WHERE   name = ?");
    WideParameter wanted(nameparm);
    (void)select.addParm(1, wanted, SQL_VARCHAR, std::max<SQLULEN>(kNameBytes, nameparm.size()));
    SGCols cols;
    return retrieveWhere(select, cols, "SecurityGroup::retrieve", {kSGClass, nameparm});
}

ZQRC SecurityGroup::retrieveDefault() {
    QmdTrace trace("SecurityGroup::retrieveDefault()");
    DIRSelect select(sgcol::table(), "WHERE   ZQdefault = 1");
    SGCols cols;
    return retrieveWhere(select, cols, "SecurityGroup::retrieve", {});
}

ZQRC SecurityGroup::retrieveId(DIRId& id) {
    QmdTrace trace("SecurityGroup::retrieveId(DIRId & sgid)");
    constexpr const char* kMethod = "SecurityGroup::retrieveId";
    qmd::Statement cursor(qmd::controlConnection());
    DIRSelect select(sgcol::table(), "");
    SGCols cols;
    ZQRC rc = cols.addTo(select);
    if (rc == 0) rc = SQLSelectId(select, id, cursor);
    if (rc != 0) return rc.AddComment("Called from SecurityGroup::retrieveId");
    bool found = false;
    rc = loadOne(select, cursor, cols, found);
    if (rc != 0 || found) return rc;
    return qmd::failure(qmd::kNotFound, kSGModule, kMethod, {kSGClass, id.toString()});
}

ZQRC SecurityGroup::destroyId(DIRId& id, int destroyRel) {
    QmdTrace trace("SecurityGroup::destroyId(DIRId & sgid,const ZQBOOL destroyRel)");
    constexpr const char* kComment = "SecurityGroup::destroyId";
    SecurityGroup stored;
    if (ZQRC rc = stored.retrieveId(id); rc != 0) return rc.AddComment(kComment);
    if (destroyRel != 0) {
        if (ZQRC rc = stored.isInUse(); rc != 0) return rc.AddComment(kComment);
        if (ZQRC rc = stored.destroyRelations(id); rc != 0) return rc.AddComment(kComment);
    }
    qmd::Statement statement(qmd::controlConnection());
    return SQLDeleteId(sgcol::table(), id, statement);
}
