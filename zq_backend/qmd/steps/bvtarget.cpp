// The step's target and sources: the lookups, the atomic flag that follows
// from them, the kernel's step kind and the getters and setters that work
// on the target table.
#include "BusinessView.h"
#include "DataResource.h"
#include "InformationResource.h"
#include "bvmodule.h"
#include "qmdfailure.h"

namespace {

constexpr std::uint32_t kNotCreatedByWarehouse = 0x10000;

// The table's owner; null with 0 when it has none.
InformationResource* ownerOf(DataResource* table, ZQRC& rc) {
    return table ? table->getInformationResource(rc) : nullptr;
}

// Whether two warehouse sources are one database that a step can write in
// one unit of work.
bool sameDatabase(const InformationResource& a, const InformationResource& b) {
    return a.getSubdbType() == b.getSubdbType() && a.getDbName() == b.getDbName() &&
           a.getHostName() == b.getHostName() && a.getUseODBCConnectString() == 0 &&
           b.getUseODBCConnectString() == 0;
}

}  // namespace

DataResource* BusinessView::getTargetResource(ZQRC& rc) {
    rc = ZQRC();
    if (!valid) {
        rc = qmd::failure(qmd::kNotStored, kBVModule, "BusinessView::getTargetResource", {kBVClass, name});
        return nullptr;
    }
    return rel->output.getFirst(rc);
}

InformationResource* BusinessView::getTargetIR(ZQRC& rc) {
    InformationResource* own = rel->targetIR.getFirst(rc);
    if (own || rc != 0) return own;
    DataResource* target = getTargetResource(rc);
    if (rc != 0) return nullptr;
    if (target) return target->getInformationResource(rc);
    // A step without a target table may write tables through its program.
    DataResource* managed = rel->managed.getFirst(rc);
    if (!managed) {
        rc = qmd::failure(qmd::kNoTargetSource, kBVModule, "BusinessView::getTargetIR");
        return nullptr;
    }
    return rc == 0 ? managed->getInformationResource(rc) : nullptr;
}

InformationResource* BusinessView::getSourceIR(ZQRC& rc) {
    InformationResource* own = rel->sourceIR.getFirst(rc);
    if (own || rc != 0) return own;
    InformationResource* owner = ownerOf(rel->inputs.getFirst(rc), rc);
    if (!owner && rc == 0) rc = qmd::failure(qmd::kNoSourceSource, kBVModule, "BusinessView::getSourceIR");
    return owner;
}

ZQRC BusinessView::computeAtomicFlag(int& atomic, const char* comment) {
    ZQRC rc;
    InformationResource* target = getTargetIR(rc);
    if (rc != 0 && rc != qmd::kNoTargetSource) return rc.AddComment(comment);
    InformationResource* source = getSourceIR(rc);
    if (rc != 0 && rc != qmd::kNoSourceSource) return rc.AddComment(comment);
    atomic = target && source && row.commitRowCount == 0 && sameDatabase(*target, *source) ? 0 : 1;
    return ZQRC();
}

ZQRC BusinessView::adjustAtomicFlag() {
    constexpr const char* kComment = "BusinessView::adjustAtomicFlag";
    int atomic = row.atomicFlag;
    if (ZQRC rc = computeAtomicFlag(atomic, kComment); rc != 0) return rc;
    if (atomic == row.atomicFlag) return ZQRC();
    row.atomicFlag = atomic;
    // The update's own result: 3119 when another writer came first (the
    // object then holds the new flag, the row the old one).
    return update();
}

std::uint32_t BusinessView::getBVTypeKernel() {
    const std::uint32_t kind = getBVType();
    ZQRC rc;
    DataResource* target = getTargetResource(rc);
    if (rc != 0) return kind;
    if (!target || target->getCreateTarTab() == 0) return kind | kNotCreatedByWarehouse;
    return target->getMaxEditions() > 0 && kind == 2 ? 0 : kind;
}

template <class Get>
auto BusinessView::fromTarget(Get get, decltype(get(std::declval<DataResource&>())) fallback) {
    if (!valid) return fallback;
    ZQRC rc;
    DataResource* target = getTargetResource(rc);
    return rc == 0 && target ? get(*target) : fallback;
}

int BusinessView::getCreateTarTab() {
    return fromTarget([](DataResource& t) { return t.getCreateTarTab(); }, 0);
}
int BusinessView::getAutoGenCreateStmt() {
    return fromTarget([](DataResource& t) { return t.getAutoGenCreateStmt(); }, 0);
}
int BusinessView::getMaxEditions() {
    return fromTarget([](DataResource& t) { return t.getMaxEditions(); }, 0);
}
int BusinessView::getGrantToPublic() {
    return fromTarget([](DataResource& t) { return t.getGrantToPublic(); }, 0);
}
int BusinessView::isPersistent() {
    return fromTarget([](DataResource& t) { return t.isPersistent(); }, 1);
}
long BusinessView::getLastColSeqNmCreate() {
    return fromTarget([](DataResource& t) { return t.getLastColSeqNmCreate(); }, 0L);
}
long BusinessView::getLastColSeqNmAlter() {
    return fromTarget([](DataResource& t) { return t.getLastColSeqNmAlter(); }, 0L);
}

namespace {

// Sets the number on the step's target and writes the target's row with
// the numbers it holds (update 1: the numbers are the ones being changed).
template <class Set>
ZQRC writeToTarget(int valid, DataResource* target, const ZQRC& lookup, Set set) {
    if (!valid) return ZQRC();
    if (lookup != 0 || !target) return lookup;
    if (ZQRC rc = set(*target); rc != 0) return rc;
    return target->update(1);
}

}  // namespace

ZQRC BusinessView::setLastColSeqNmCreate(long value) {
    ZQRC rc;
    DataResource* target = valid ? getTargetResource(rc) : nullptr;
    return writeToTarget(valid, target, rc, [&](DataResource& t) { return t.setLastColSeqNmCreate(value); });
}

ZQRC BusinessView::setLastColSeqNmAlter(long value) {
    ZQRC rc;
    DataResource* target = valid ? getTargetResource(rc) : nullptr;
    return writeToTarget(valid, target, rc, [&](DataResource& t) { return t.setLastColSeqNmAlter(value); });
}
