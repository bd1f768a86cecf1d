/*
 * Clears from an existing step, process, star schema or program the dependent rows that its
 * definition in the tag file will create anew. Dependent objects are destroyed by id or through
 * their owner, while plain relation rows go a whole collection at a time under the owner's id.
 * Wherever members are walked, their ids are gathered first and the deletions start only after the
 * walk has ended. Each function casts the object it is given without a check, so the caller must
 * pass the matching class.
 */
#include "mergeprep.h"

#include <vector>

#include "AggreFunc.h"
#include "AttributeLink.h"
#include "BVAlias.h"
#include "BVSchedule.h"
#include "BusinessView.h"
#include "DRCorrelation.h"
#include "DataResource.h"
#include "Map.h"
#include "Process.h"
#include "ProgFunc.h"
#include "ProgParm.h"
#include "RelationCollectionBase.h"
#include "RelationElement.h"
#include "StarSchema.h"
#include "rulefailures.h"
#include "tagcodes.h"

namespace {

// The population type of a step whose program republishes it: re-imported
// whatever its status.
constexpr int kRepublishedStep = 12;


// The ids of a collection's members, read before any of them is destroyed.
std::vector<DIRId> memberIds(RelationCollectionBase& collection) {
    std::vector<DIRId> ids;
    ZQRC rc;
    for (RelationElement* e = collection.getFirstElement(rc); e != nullptr; e = collection.getNextElement(rc))
        ids.push_back(e->getId());
    // A null element ends the loop both at the end of the list and on a read error. Only rc tells
    // them apart, and without this check a partial id list would pass for the whole one.
    throwUnlessEnd(rc);
    return ids;
}

// The collection's base type does not say what its members are, so C must name their class: the
// ids are destroyed through C's own destroyId.
template <class C>
void destroyMembers(RelationCollectionBase& collection) {
    for (DIRId id : memberIds(collection)) throwIfFailed(C::destroyId(id, 1));
    collection.unload();
}

// The step is asked first whether it has an instance, so getAggreFunc is called only when there is
// one. rc is reused, so it is checked after each call.
void removeProgramInstance(BusinessView& step) {
    ZQRC rc;
    const int hasInstance = step.hasUDP(rc);
    throwIfFailed(rc);
    if (hasInstance == 0) return;
    AggreFunc* instance = step.getAggreFunc(rc);
    throwIfFailed(rc);
    throwIfFailed(step.destroyAggreFunc(instance));
}

// The relation rows the file will make again, by collection.
constexpr const char* kStepRelations[] = {
    "BV_POSTCASCADE_TO_BV", "BV_POSTCAS_TO_BVFAIL", "BV_TO_Input_DR", "BV_TO_Output_DR",
    "BV_TO_UDPManagedDR",   "BV_TO_UDPManagedDRC",  "BV_TO_OLAPCube",
};

void destroyCorrelations(BusinessView& step) {
    DRCorrelation listing;
    std::vector<DIRId> ids;
    ZQRC rc = listing.listFirstByBV(&step);
    // The listing is a single object that moves from row to row, so each id is copied out before
    // listNext replaces it.
    for (; rc == 0; rc = listing.listNext()) ids.push_back(listing.getDIRId());
    throwUnlessEnd(rc);
    for (DIRId id : ids) throwIfFailed(DRCorrelation::destroyId(id, 1));
}

}  // namespace

void prepareStepMerge(DIRBase& object, const ZQSTRING& stepName, bool schedulesExported) {
    auto& step = static_cast<BusinessView&>(object);
    if (!step.isInDevelopment()) {
        // This comes before the first removal, so a refused step keeps all its dependent rows.
        if (step.getStepType() != kRepublishedStep)
            throw tagFailure(tagcode::kStepNotChangeable, tagcode::kListModule, "Euit_List::get", {stepName});
        throwIfFailed(step.setStatus(BusinessView::Development));
    }
    destroyMembers<BVAlias>(*step.getBVAliasList());
    // Schedules that the file does not carry would not be created again, so they are left in
    // place.
    if (schedulesExported) destroyMembers<BVSchedule>(*step.getBVScheduleList());
    destroyMembers<Map>(*step.getMapList());
    destroyMembers<AttributeLink>(*step.getAttributeLinkList());
    removeProgramInstance(step);
    DIRId id = step.getDIRId();
    for (const char* relation : kStepRelations) {
        RelationCollectionBase* collection = step.getCollection(relation, 0);
        // The step's id limits the deletion to this step's rows; a relation for which the step
        // gives no collection is skipped.
        if (collection != nullptr) throwIfFailed(collection->destroyDBAll(id));
    }
    throwIfFailed(step.removeAllHiddenDRs());
    destroyCorrelations(step);
}

void prepareProcessMerge(DIRBase& object, bool schedulesExported) {
    auto& process = static_cast<Process&>(object);
    if (schedulesExported) {
        BVSchedule listing;
        std::vector<DIRId> ids;
        ZQRC rc = listing.listFirstbyProcess(&process);
        for (; rc == 0; rc = listing.listNext()) ids.push_back(listing.getDIRId());
        throwUnlessEnd(rc);
        for (DIRId id : ids) {
            // Unlike a step's schedules, which are destroyed by id, each one here is read into a
            // fresh object and deleted through the process.
            BVSchedule schedule;
            throwIfFailed(schedule.retrieveId(id));
            throwIfFailed(process.deleteBVSchedule(&schedule));
        }
    }
    DIRId id = process.getDIRId();
    for (const char* relation : {"Process_TO_PRPOSTCAS", "Process_TO_PRPOSTCAF"}) {
        RelationCollectionBase* collection = process.getCollection(relation, 0);
        if (collection != nullptr) throwIfFailed(collection->destroyDBAll(id));
    }
}

void prepareStarSchemaMerge(DIRBase& object) {
    auto& starSchema = static_cast<StarSchema&>(object);
    ZQRC rc;
    RelationCollection<DataResource>* tables = starSchema.getDataResourceList(rc);
    throwIfFailed(rc);
    DIRId id = starSchema.getDIRId();
    // A null list means there is nothing to remove and is no failure, as rc has been checked
    // before.
    if (tables != nullptr) throwIfFailed(tables->destroyDBAll(id));
    // Its links come again with the file, named there only by ids of the
    // exporting database: kept, they would be doubled.
    RelationCollection<AttributeLink>* links = starSchema.getAttributeLinkList(rc);
    throwIfFailed(rc);
    if (links != nullptr) destroyMembers<AttributeLink>(*links);
}

void prepareProgramMerge(DIRBase& object) {
    // The program's parameters come again with the file; a failure to remove
    // them leaves the old ones, which the import then updates.
    ProgParm parameters;
    (void)parameters.removeProgParm(static_cast<ProgFunc*>(&object));
}
