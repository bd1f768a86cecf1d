// The deep copies of a step: the copy core, then what each of them adds (a
// new target table with its columns, keys and maps; the maps alone; the
// subject), then the copy's atomic flag. Each is one unit inside the
// caller's unit of work: a copy that fails after writing anything leaves
// nothing of itself in the control database. Nothing commits.
#include "Attribute.h"
#include "BusinessView.h"
#include "DataResource.h"
#include "InformationResource.h"
#include "ForeignKey.h"
#include "PrimaryKey.h"
#include "Savepoint.h"
#include "Subject.h"
#include "bvmodule.h"
#include "controlsql.h"
#include "qmdfailure.h"
#include "qmdtrace.h"

namespace {

constexpr const char* kDeepCopy = "BusinessView::deepCopy";

ZQRC deepCopyFailure(int code, const FailureTokens& tokens = {}) {
    return qmd::failure(code, kBVModule, kDeepCopy, tokens);
}

}  // namespace

ZQRC BusinessView::deepCopy(BusinessView* src, const ZQSTRING& newTargetDRName, InformationResource* newIR,
                            const ZQSTRING& newBVName) {
    QmdTrace trace(
        "BusinessView::deepCopy(BusinessView * src,const ZQSTRING & newTargetDRName,InformationResource * "
        "newIR,const ZQSTRING & newBVName)");
    if (!src || newTargetDRName.empty() || newBVName.empty() || !newIR) return deepCopyFailure(qmd::kNoCopySource);
    if (!src->isStored()) return deepCopyFailure(qmd::kCopySourceNotStored);
    ZQRC rc;
    DataResource* oldTable = src->getTargetResource(rc);
    if (rc != 0) return rc.AddComment(kDeepCopy);
    if (!oldTable) return deepCopyFailure(qmd::kNoTargetSource);
    InformationResource* oldIR = src->getTargetIR(rc);
    if (rc != 0) return rc.AddComment(kDeepCopy);
    if (!oldIR) return deepCopyFailure(qmd::kNoTargetSource);
    if (newTargetDRName == oldTable->getName() && newIR->getDIRId() == oldIR->getDIRId())
        return deepCopyFailure(qmd::kCopyOntoItself, {newTargetDRName});
    const ZQRC copied =
        copyAsOneUnit(src, newBVName, [&] { return copyTarget(src, *oldTable, newTargetDRName, newIR); });
    if (copied != 0) {
        // The undone table goes from the warehouse's list in memory too: the
        // list is read again from the rows (its own failure would not be news).
        ZQRC read;
        if (RelationCollection<DataResource>* tables = newIR->getDataResourceList(read)) (void)tables->load();
    }
    return copied;
}

ZQRC BusinessView::deepCopyNoTargetKeepMaps(BusinessView* src, const ZQSTRING& newBVName) {
    QmdTrace trace("BusinessView::deepCopyNoTargetKeepMaps(BusinessView * src,const ZQSTRING & newBVName)");
    if (!src || newBVName.empty()) return deepCopyFailure(qmd::kNoCopySource);
    if (!src->isStored()) return deepCopyFailure(qmd::kCopySourceNotStored);
    return copyAsOneUnit(src, newBVName, [&] { return copyMapsOf(src, ZQSTRING(), ZQSTRING(), false); });
}

ZQRC BusinessView::deepCopyNoTarget(BusinessView* src, const ZQSTRING& newBVName, Subject* newSubject) {
    QmdTrace trace("BusinessView::deepCopyNoTarget(BusinessView * src,const ZQSTRING & newBVName,Subject * newSubject)");
    if (!src || newBVName.empty() || !newSubject) return deepCopyFailure(qmd::kNoCopySource);
    if (!src->isStored()) return deepCopyFailure(qmd::kCopySourceNotStored);
    ZQRC rc;
    DataResource* oldTable = src->getTargetResource(rc);
    if (rc != 0) return rc.AddComment(kDeepCopy);
    if (oldTable) return deepCopyFailure(qmd::kNoTargetSource);
    return copyAsOneUnit(src, newBVName, [&] { return newSubject->addBusinessView(this); });
}

template <class Add>
ZQRC BusinessView::copyAsOneUnit(BusinessView* src, const ZQSTRING& newBVName, Add add) {
    Savepoint unit(qmd::controlConnection());
    ZQRC rc = unit.start();
    if (rc != 0) return rc.AddComment(kDeepCopy);
    if (rc = commonCopy(src, newBVName); rc != 0) return rc.AddComment(kDeepCopy);
    if (rc = add(); rc != 0) {
        rc = deleteCopiedBV(rc);
        (void)unit.rollback();  // the failure reported is the one that stopped the copy
        return rc;
    }
    // The flag's own failure comes back as it is, and undoes the copy too.
    if (rc = adjustAtomicFlag(); rc != 0) return rc;
    return unit.release();
}

ZQRC BusinessView::copyTarget(BusinessView* src, DataResource& oldTable, const ZQSTRING& newTargetDRName,
                              InformationResource* newIR) {
    DataResource table;  // the copy's collections reach the stored table through its rows
    ZQRC rc = table.copy(&oldTable, newTargetDRName);
    if (rc == 0) rc = newIR->createDataResource(&table);
    if (rc == 0) rc = setTargetResource(&table);
    if (rc == 0) rc = setTargetIR(newIR);
    if (rc != 0) return rc;
    // Without columns to copy both names stay empty for the keys and maps.
    ZQSTRING irname, drname;
    RelationCollection<Attribute>* oldColumns = oldTable.getAttributeList(rc);
    const int columns = rc == 0 && oldColumns ? oldColumns->entries(rc) : 0;
    if (rc != 0) return rc;
    if (columns > 0) {
        irname = table.getIRName();
        drname = table.getName();
        DIRId from = oldTable.getDIRId();
        DIRId to = table.getDIRId();
        if (rc = CopyAttributes(irname, drname, from, to); rc != 0) return rc;
    }
    PrimaryKey* key = oldTable.getPrimaryKey(rc);
    if (rc == 0 && key) rc = copyPrimaryKeys(&oldTable, &table, irname, drname);
    const int foreignKeys = rc == 0 ? oldTable.getForeignKeyList()->entries(rc) : 0;
    if (rc == 0 && foreignKeys > 0) rc = copyForeignKeys(&oldTable, &table, irname, drname);
    if (rc == 0) rc = copyMapsOf(src, irname, drname, true);
    return rc;
}

ZQRC BusinessView::copyMapsOf(BusinessView* src, const ZQSTRING& irname, const ZQSTRING& drname, bool copyTarget) {
    ZQRC rc;
    const int maps = src->rel->maps.entries(rc);
    if (rc != 0 || maps == 0) return rc;
    const ZQSTRING newName = name;
    const ZQSTRING oldName = src->getName();
    DIRId srcId = src->getDIRId();
    DIRId newId = id;
    return CopyMaps(newName, oldName, irname, drname, srcId, newId, copyTarget);
}
