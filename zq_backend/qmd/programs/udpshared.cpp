// What program definitions and instances share beyond the row: replacing
// the parameter list, the order-number check, a list's move to its next row
// and deletion by id.
#include "Savepoint.h"
#include "UDPBaseFunc.h"
#include "controlsql.h"
#include "qmdfailure.h"

ZQRC UDPBaseFunc::replaceParms(ZQLIST<ProgParm*>* newList) {
    ZQOdbcConnect& c = qmd::controlConnection();
    // A failure after the old parameters went would leave the program with
    // none: the savepoint undoes the whole replacement.
    Savepoint unit(c);
    ZQRC rc = unit.start();
    if (rc != 0) return rc;
    const int stored = parmRel->entries(rc);
    if (rc != 0) return rc;
    // The new list may be this program's own parameters: their long values
    // are read before the removal deletes them.
    if (newList) rc = ProgParm::readLongValues(newList);
    if (rc != 0) return rc;
    ProgParm worker;
    if (stored != 0) rc = worker.removeProgParm(this);
    if (rc == 0 && newList && newList->entries() != 0) rc = worker.createProgParms(newList, this);
    if (rc == 0) rc = unit.release();
    return rc;
}

ZQRC UDPBaseFunc::checkParmOrder(const char* module, const char* method) {
    ProgParm parm;
    ZQRC rc = parm.listFirstByRef(this);
    bool first = true;
    std::int32_t previous = 0;
    for (; rc == 0; rc = parm.listNext()) {
        if (!first && parm.getOrderNo() == previous)
            return qmd::failure(qmd::kParmOrderRepeated, module, method, {name});
        previous = parm.getOrderNo();
        first = false;
    }
    return isNotFound(rc) ? ZQRC() : rc;
}

void UDPBaseFunc::forgetRelations() {
    longDescription.unload();
    for (RelationCollectionBase* c : collections) c->unload();
}

ZQRC UDPBaseFunc::destroyProgram(DIRId& ID, UDPBaseFunc* loaded, const char* method) {
    ZQOdbcConnect& c = qmd::controlConnection();
    // All or nothing: a failure half-way leaves neither a row without its
    // parameters nor parameters without their program.
    Savepoint unit(c);
    ZQRC rc = unit.start();
    if (rc == 0 && loaded) {
        const int parms = loaded->parmRel->entries(rc);
        if (rc == 0 && parms != 0) rc = ProgParm().removeProgParm(loaded);
        if (rc == 0) rc = loaded->destroyRelations(ID);
        if (rc != 0) rc.AddComment(method);
    }
    if (rc == 0) {
        qmd::Statement statement(c);
        rc = SQLDeleteId(qmd::prefixedTable("ProgFunc2"), ID, statement);
    }
    if (rc == 0) rc = unit.release();
    return rc;
}
