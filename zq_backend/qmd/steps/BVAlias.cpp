#include "BVAlias.h"

#include <sqlext.h>

#include "BusinessView.h"
#include "DataResource.h"
#include "controlsql.h"
#include "generatedname.h"
#include "qmdfailure.h"
#include "qmdtrace.h"
#include "textbinding.h"

namespace {

const bool registered = DIRBase::registerKind<BVAlias>(DIRBase::BVAliasType);

constexpr const char* kModule = "QMDPALIA";
constexpr const char* kDisplayName = "Business View Alias";
// The form some of the alias's failures have always carried.
constexpr const char* kMisspeltName = "Busness View Alias";

ZQSTRING table() { return qmd::prefixedTable("BVAlias"); }

// Each part of a qualified name passes the generated-name check.
ZQRC checkQualified(const ZQSTRING& schema, const ZQSTRING& tableName, const char* method) {
    if (!schema.empty())
        if (ZQRC rc = qmd::checkGeneratedName(schema, method); rc != 0) return rc;
    return qmd::checkGeneratedName(tableName, method);
}

}  // namespace

BVAlias::BVAlias() {
    (void)registered;
    type = BVAliasType;
    longDescription.setName("BVAliasDesc");
    ++instCounter[type];
}

BVAlias::~BVAlias() { --instCounter[type]; }

ZQRC BVAlias::load(DIRSelect& select, ZQOdbcCursor& cursor, bool& found) {
    ZQRC rc;
    found = SQLFetch(select, cursor, rc) == 1;
    if (found) {
        stored = 1;
        longDescription.unload();
        stepRel.unload();
    }
    return rc;
}

ZQRC BVAlias::retrieve(const ZQSTRING& nameParm) {
    QmdTrace trace("BVAlias::retrieve");
    qmd::Statement cursor(qmd::controlConnection());
    DIRSelect select(table(), "WHERE   name = ?");
    WideParameter wanted(nameParm);
    ZQRC rc = select.addParm(1, wanted, SQL_VARCHAR, kNameBytes);
    if (rc == 0) rc = SQLSelect(select, cursor);
    if (rc != 0) return rc.AddComment("Called from BVAlias::retrieve");
    bool found = false;
    if (rc = load(select, cursor, found); rc != 0) return rc;
    if (!found) return qmd::failure(qmd::kNotFound, kModule, "BVAlias::retrieve", {kDisplayName, nameParm});
    return rc;
}

ZQRC BVAlias::retrieveId(DIRId& idParm) {
    constexpr const char* kMethod = "BVAlias::retrieveId";
    QmdTrace trace(kMethod);
    const DIRId wanted = idParm;
    qmd::Statement cursor(qmd::controlConnection());
    DIRSelect select(table(), "");
    ZQRC rc = SQLSelectId(select, idParm, cursor);
    if (rc != 0) return rc.AddComment(kMethod);
    bool found = false;
    if (rc = load(select, cursor, found); rc != 0) return rc;
    if (!found) return qmd::failure(qmd::kNotFound, kModule, kMethod, {"BVAlias", wanted.toString()});
    return rc;
}

ZQRC BVAlias::create(int isNew) {
    QmdTrace trace("BVAlias::create");
    DIRInsert insert(table());
    qmd::Statement statement(qmd::controlConnection());
    ZQRC rc = SQLInsert(isNew, insert, statement);
    if (rc != 0) return qmd::duplicateKey(rc, kModule, "BVAlias::create", {kMisspeltName, name});
    stored = 1;
    return rc;
}

ZQRC BVAlias::update() {
    constexpr const char* kMethod = "BVAlias::update";
    QmdTrace trace(kMethod);
    if (!stored) return qmd::failure(qmd::kNotStored, kModule, kMethod, {kMisspeltName, name});
    DIRInsert insert(table());
    qmd::Statement statement(qmd::controlConnection());
    return qmd::duplicateKey(SQLUpdate(insert, statement), kModule, kMethod, {kDisplayName, name});
}

ZQRC BVAlias::destroyId(DIRId& id, int destroyRel) {
    QmdTrace trace("BVAlias::destroyId");
    BVAlias alias;
    if (destroyRel) {
        ZQRC rc = alias.retrieveId(id);
        if (rc == 0) rc = alias.destroyRelations(id);
        if (rc != 0) return rc.AddComment("BVAlias::destroyId");
    }
    // The description goes with the alias: an object stored later under
    // this id must not find it.
    alias.id = id;
    if (ZQRC rc = alias.longDescription.removeDB(); rc != 0) return rc.AddComment("BVAlias::destroyId");
    qmd::Statement statement(qmd::controlConnection());
    return SQLDeleteId(table(), id, statement);
}

BusinessView* BVAlias::getBusinessView(ZQRC& rc) {
    rc = ZQRC();
    if (!stored) {
        rc = qmd::failure(qmd::kNotStored, kModule, "BVAlias::getBusinessView", {kDisplayName, name});
        return nullptr;
    }
    return stepRel.getFirst(rc);
}

ZQSTRING BVAlias::getCreateStmt(ZQRC& rc) {
    constexpr const char* kMethod = "BVAlias::getCreateStmt";
    QmdTrace trace(kMethod);
    if (!stored) {
        rc = qmd::failure(qmd::kNotStored, kModule, kMethod, {kDisplayName, name});
        return ZQSTRING();
    }
    BusinessView* step = getBusinessView(rc);
    if (rc != 0) return ZQSTRING();
    if (!step) {
        rc = qmd::failure(qmd::kAliasWithoutStep, kModule, kMethod);
        return ZQSTRING();
    }
    DataResource* target = step->getTargetResource(rc);
    if (rc != 0) return ZQSTRING();
    if (!target) {
        rc = qmd::failure(qmd::kStepWithoutTarget, kModule, kMethod);
        return ZQSTRING();
    }
    if (rc = qmd::checkGeneratedObjectName(name, kMethod); rc != 0) return ZQSTRING();
    if (rc = checkQualified(target->getSchemaName(), target->getTableName(), kMethod); rc != 0)
        return ZQSTRING();
    return "CREATE VIEW " + name + " AS SELECT * FROM " + target->getName();
}

ZQSTRING BVAlias::getDropStmt(ZQRC& rc) {
    if (ZQRC refused = qmd::checkGeneratedObjectName(name, "BVAlias::getDropStmt"); refused != 0) {
        rc = refused;
        return ZQSTRING();
    }
    return "DROP VIEW " + name;
}

ZQSTRING BVAlias::sync_getCreateStmt(ZQRC& rc) {
    return sync("BVAlias::sync_getCreateStmt", rc, [&] { return getCreateStmt(rc); });
}

ZQSTRING BVAlias::sync_getDropStmt(ZQRC& rc) {
    return sync("BVAlias::sync_getDropStmt", rc, [&] { return getDropStmt(rc); });
}
