// The keys of a stored table: a primary key and foreign keys stored and
// linked or deleted, and the flags of the writing step in Test that mark a
// key added to or removed from its existing target.
#include "DataResource.h"
#include "ForeignKey.h"
#include "PrimaryKey.h"
#include "drmodule.h"
#include "qmdfailure.h"

ZQRC DataResource::storedKeyOwner(const char* method) const {
    if (stored) return ZQRC();
    return qmd::failure(qmd::kNotStored, kDRModule, method, {kDRClass, row.tableName});
}

// Through the step's own update: its optimistic check refuses a step
// object that is older than the row, and the row gets a new stamp, so that
// an object read before the flag changed cannot write the old flag back.
ZQRC DataResource::flagTestStep(BusinessView* step, KeyFlag flag, int value) {
    if (!step || step->getStatus() != BusinessView::Test) return ZQRC();
    ZQRC rc = flag == KeyFlag::Primary ? step->setPrimaryKeyNew(value) : step->setForeignKeyNew(value);
    if (rc == 0) rc = step->update();
    return rc;
}

ZQRC DataResource::createPrimaryKey(PrimaryKey* newPrimaryKey) {
    constexpr const char* kMethod = "DataResource::createPrimaryKey";
    if (ZQRC rc = storedKeyOwner(kMethod); rc != 0) return rc;
    if (!newPrimaryKey) return qmd::failure(qmd::kNullObject, kDRModule, kMethod, {kDRClass, "PrimaryKey"});
    ZQRC rc;
    BusinessView* step = getBusinessViewOutput(rc);
    if (rc != 0) return rc;
    // The first primary key of a table whose writing step is in Test.
    if (primaryKeyRel->entries(rc) == 0 && rc == 0) rc = flagTestStep(step, KeyFlag::Primary, 1);
    if (rc == 0) rc = newPrimaryKey->setIRName(row.irName);
    if (rc == 0) rc = newPrimaryKey->setDRSchemaName(row.schemaName);
    if (rc == 0) rc = newPrimaryKey->setDRTableName(row.tableName);
    if (rc == 0) rc = newPrimaryKey->create(1);
    if (rc == 0) rc = primaryKeyRel->addDB(newPrimaryKey, 0);
    return rc;
}

ZQRC DataResource::destroyPrimaryKey() {
    constexpr const char* kMethod = "DataResource::destroyPrimaryKey";
    if (ZQRC rc = storedKeyOwner(kMethod); rc != 0) return rc;
    ZQRC rc;
    PrimaryKey* key = primaryKeyRel->getFirst(rc);
    if (rc != 0 || !key) return rc;
    DIRId keyId = key->getDIRId();
    rc = PrimaryKey::destroyId(keyId, 1);
    if (rc == 0) rc = primaryKeyRel->destroyDB(key);
    if (rc != 0) return rc;
    BusinessView* step = getBusinessViewOutput(rc);
    if (rc == 0) rc = flagTestStep(step, KeyFlag::Primary, 0);
    return rc;
}

ZQRC DataResource::createForeignKey(ForeignKey* newForeignKey, PrimaryKey* usesPrimaryKey) {
    constexpr const char* kMethod = "DataResource::createForeignKey";
    if (ZQRC rc = storedKeyOwner(kMethod); rc != 0) return rc;
    if (!newForeignKey) return qmd::failure(qmd::kNullObject, kDRModule, kMethod, {kDRClass, "ForeignKey"});
    ZQRC rc;
    (void)getBusinessViewOutput(rc);
    if (rc == 0) rc = newForeignKey->setIRName(row.irName);
    if (rc == 0) rc = newForeignKey->setDRSchemaName(row.schemaName);
    if (rc == 0) rc = newForeignKey->setDRTableName(row.tableName);
    if (rc == 0) rc = newForeignKey->create(1);
    if (rc == 0) rc = foreignKeyList->addDB(newForeignKey, 0);
    if (rc == 0) rc = newForeignKey->setPrimaryKey(usesPrimaryKey);
    return rc;
}

ZQRC DataResource::destroyForeignKey(ForeignKey* oldForeignKey) {
    constexpr const char* kMethod = "DataResource::destroyForeignKey";
    if (ZQRC rc = storedKeyOwner(kMethod); rc != 0) return rc;
    if (!oldForeignKey) return qmd::failure(qmd::kNullObject, kDRModule, kMethod, {kDRClass, "ForeignKey"});
    DIRId keyId = oldForeignKey->getDIRId();
    ZQRC rc = ForeignKey::destroyId(keyId, 1);
    if (rc == 0) rc = foreignKeyList->destroyDB(oldForeignKey);
    if (rc != 0) return rc;
    BusinessView* step = getBusinessViewOutput(rc);
    if (rc != 0 || !step || step->getStatus() != BusinessView::Test) return rc;
    // The flag stays while a foreign key of the table still waits for an ALTER.
    ForeignKey pending;
    rc = pending.listFirstByDRAlter(id);
    if (DIRBase::isNotFound(rc)) return flagTestStep(step, KeyFlag::Foreign, 0);
    return rc;
}
