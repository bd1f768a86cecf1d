/*
 * Supplies what differs when an edition is populated again: the checks, the conflict rule and the
 * choice of command list. The base class's Run drives the work and calls back into
 * GetCommandListType, keepsEditionsOutOfList and collectFailed. Validate must come first, as it
 * loads the step and edition they use.
 */
#include "ZQReplaceBEJob.h"

#include "ZQJobTable.h"
#include "jobmakers.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "servercodes.h"

namespace {

constexpr const char* kValidate = "ZQReplaceBEJob::Validate";
constexpr int kKind = jobkind::kReplaceEdition;
constexpr int kRunTypeWithoutEditions = 3;

[[maybe_unused]] const bool registered = registerJobClass<ZQReplaceBEJob, REPLACE_BE>();

}  // namespace

ZQReplaceBEJob::ZQReplaceBEJob(const ZQAddress& address, const ZQSTRING& stepName, int editionNumber,
                               ZQRequest* request)
    : ZQabsEditionJob(address, stepName, editionNumber, request) {}

ZQReplaceBEJob::~ZQReplaceBEJob() = default;

int ZQReplaceBEJob::GetJobKind() const { return kKind; }

ZQSTRING ZQReplaceBEJob::GetShortName() const { return jobShortName(kKind); }

EditionConflictRule ZQReplaceBEJob::conflictRule() const {
    return {.ownKind = kKind, .exemptKind = jobkind::kReplaceTree};
}

// Run type 4 still passes its editions to the list and marks them, whereas the populate job keeps
// types 3 to 5 out.
bool ZQReplaceBEJob::keepsEditionsOutOfList(int runType) const { return runType == kRunTypeWithoutEditions; }

// Called by the base Run, which then returns this same rc, so whatever the logging adds to it
// reaches the caller.
void ZQReplaceBEJob::collectFailed(ZQRC& rc) {
    logQMDError(rc, method("Run").c_str(), srvcode::kOldEditionsNotRead, name, editionNumber, {GetShortName()});
}

ZQRC ZQReplaceBEJob::Validate() {
    KernelTrace trace(kValidate);
    ZQRC rc = step.sync_retrieve(name);
    if (rc != 0) {
        logQMDError(rc, kValidate, srvcode::kStepNotRead, name, editionNumber, {GetShortName()});
        return rc;
    }
    if ((rc = edition.Retrieve(editionNumber, ZQBusinessEdition::quietly)) != 0) {
        logQMDError(rc, kValidate, srvcode::kEditionNotRead, name, editionNumber, {GetShortName()});
        return rc;
    }
    return ZQJobTable::Instance()->CheckConflicts(this);
}

std::unique_ptr<ZQabsBVCommandList> ZQReplaceBEJob::GetCommandListType(const EditionList& editions, ZQRC& rc) {
    static constexpr const char* kOperation = "GetCommandListType";
    KernelTrace trace("ZQReplaceBEJob::GetCommandListType");
    // Source and target are compared by name alone; their types go in as separate facts.
    EditionListFacts facts{.sourceType = edition.getSourceIRType(),
                           .targetType = edition.getTargetIRType(),
                           .sameSourceAndTarget = edition.getSourceIRName() == edition.getTargetIRName()};
    // A step without a program is no error: the type stays empty. On a read error the null list
    // makes Run return rc.
    if ((rc = programTypeOf(facts.programType, kOperation)) != 0) return nullptr;
    // A missing program type becomes 0 for the list, while the facts keep it empty for choosing
    // the class.
    const EditionListValues values{
        .editions = editions, .runType = RunType(), .programType = facts.programType.value_or(0)};
    return listOrReport(replaceListClass(facts), values, rc, kOperation);
}

ZQReplaceBEJob& ZQReplaceBEJob::AssignmentOperator(const ZQabsJob& other) {
    ZQabsEditionJob::AssignmentOperator(other);
    return *this;
}
