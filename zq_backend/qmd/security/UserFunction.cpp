#include "UserFunction.h"

#include <algorithm>

#include "ZQConfiguration.h"
#include "ZQOdbcCursor.h"
#include "controlsql.h"
#include "qmdfailure.h"
#include "qmdtrace.h"
#include "secmodule.h"

namespace {

const bool registered = DIRBase::registerKind<UserFunction>(DIRBase::UserFunctionType);

ZQSTRING table() { return ZQConfiguration::getPrefix() + ".UserFunction"; }

// Fetches the first row of a prepared select into the object; 3142 with
// the tokens when none came.
ZQRC loadOne(DIRBase& object, DIRSelect& select, ZQOdbcCursor& cursor, const char* method,
             const ZQSTRING& wanted);

}  // namespace

UserFunction::UserFunction() {
    (void)registered;
    type = UserFunctionType;
    longDescription.setName("UserFunction");
    buildCollection();
    ++instCounter[type];
}

UserFunction::~UserFunction() {
    --instCounter[type];
}

void UserFunction::buildCollection() {
    securityGroupList.reset();  // leaves the registry before the new one joins it
    securityGroupList = std::make_unique<RelationCollection<SecurityGroup>>(
        this, "UserFun_TO_SecGr_Rel", 0, SecurityGroupType, 0);
}

ZQRC UserFunction::retrieve(const ZQSTRING& nameparm) {
    QmdTrace trace("UserFunction::retrieve(const ZQSTRING & nameparm)");
    constexpr const char* kMethod = "UserFunction::retrieve";
    longDescription.unload();
    qmd::Statement cursor(qmd::controlConnection());
    DIRSelect select(table(), "WHERE   name = ?");
    WideParameter wanted(nameparm);
    (void)select.addParm(1, wanted, SQL_VARCHAR, std::max<SQLULEN>(kNameBytes, nameparm.size()));
    if (ZQRC rc = SQLSelect(select, cursor); rc != 0)
        return rc.AddComment("Called from UserFunction::retrieve");
    return loadOne(*this, select, cursor, kMethod, nameparm);
}

ZQRC UserFunction::retrieveId(DIRId& ufnid) {
    QmdTrace trace("UserFunction::retrieveId(DIRId & ufnid)");
    longDescription.unload();
    qmd::Statement cursor(qmd::controlConnection());
    DIRSelect select(table(), "");
    if (ZQRC rc = SQLSelectId(select, ufnid, cursor); rc != 0) return rc;
    return loadOne(*this, select, cursor, "UserFunction::retrieveId", ufnid.toString());
}

namespace {

ZQRC loadOne(DIRBase& object, DIRSelect& select, ZQOdbcCursor& cursor, const char* method,
             const ZQSTRING& wanted) {
    ZQRC rc;
    if (object.SQLFetch(select, cursor, rc) == 1 || rc != 0) return rc;
    return qmd::failure(qmd::kNotFound, kUFModule, method, {kUFClass, wanted});
}

}  // namespace

ZQRC UserFunction::create(int isNew) {
    QmdTrace trace("UserFunction::create(int isNew)");
    DIRInsert insert(table());
    qmd::Statement statement(qmd::controlConnection());
    return qmd::duplicateKey(SQLInsert(isNew, insert, statement), kUFModule, "UserFunction::create",
                             {kUFClass, name});
}

ZQRC UserFunction::update() {
    QmdTrace trace("UserFunction::update()");
    DIRInsert insert(table());
    qmd::Statement statement(qmd::controlConnection());
    return SQLUpdate(insert, statement);
}

ZQRC UserFunction::destroyId(DIRId& id, int destroyRel) {
    QmdTrace trace("UserFunction::destroyId(DIRId & id,int destroyRel)");
    constexpr const char* kComment = "UserFunction::destroyId";
    if (destroyRel != 0) {
        UserFunction stored;
        if (ZQRC rc = stored.retrieveId(id); rc != 0) return rc.AddComment(kComment);
        if (ZQRC rc = stored.destroyRelations(id); rc != 0) return rc.AddComment(kComment);
    }
    qmd::Statement statement(qmd::controlConnection());
    return SQLDeleteId(table(), id, statement);
}

ZQRC UserFunction::fetchListed(const char* method) {
    longDescription.unload();
    ZQRC rc;
    if (list.next(*this, rc) == 1 || rc != 0) return rc;
    return qmd::failure(qmd::kNotFound, kUFModule, method);
}

ZQRC UserFunction::listFirst() {
    QmdTrace trace("UserFunction::listFirst()");
    buildCollection();
    // A list still open would not start from its first row.
    if (ZQRC rc = list.open(std::make_unique<DIRSelect>(table(), "")); rc != 0)
        return rc.AddComment("Called from UserFunction::listFirst");
    const ZQRC rc = fetchListed("UserFunction::listFirst");
    if (rc != 0) list.close();  // a list without its first row is no list
    return rc;
}

ZQRC UserFunction::listNext() {
    QmdTrace trace("UserFunction::listNext()");
    constexpr const char* kMethod = "UserFunction::listNext";
    longDescription.unload();
    if (ZQRC rc = list.checkOpen(kUFModule, kMethod); rc != 0) return rc;
    buildCollection();
    return fetchListed(kMethod);
}
