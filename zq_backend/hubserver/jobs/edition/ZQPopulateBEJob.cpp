#include "ZQPopulateBEJob.h"

#include "ZQJobTable.h"
#include "jobmakers.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "servercodes.h"

namespace {

constexpr const char* kValidate = "ZQPopulateBEJob::Validate";
constexpr int kKind = jobkind::kPopulateEdition;
constexpr int kStepTypeReplacing = 2;
constexpr int kRunTypeDefaultEdition = 1;

[[maybe_unused]] const bool registered = registerJobClass<ZQPopulateBEJob, POPULATE_BE>();

// The run types whose list deletes no replaced edition's rows. Run type 2
// keeps one edition: its list deletes the rows of the one it replaces (first,
// in the same unit of work, without a commit row count), or they would stay
// in the table after the edition's row is gone.
bool keepsNoEditionInList(int runType) { return runType > kStepTypeReplacing && runType <= 5; }

}  // namespace

ZQPopulateBEJob::ZQPopulateBEJob(const ZQAddress& address, const ZQSTRING& stepName, int editionNumber,
                                 std::int32_t rowLimit, const ZQSTRING& parentId, std::int32_t parentEdition,
                                 std::int32_t processStepEdition, ZQRequest* request)
    : ZQabsEditionJob(address, stepName, editionNumber, request),
      rowLimit(rowLimit),
      parentId(parentId),
      parentEdition(parentEdition),
      processStepEdition(processStepEdition) {}

ZQPopulateBEJob::~ZQPopulateBEJob() = default;

int ZQPopulateBEJob::GetJobKind() const { return kKind; }

ZQSTRING ZQPopulateBEJob::GetShortName() const { return jobShortName(kKind); }

EditionConflictRule ZQPopulateBEJob::conflictRule() const {
    return {.ownKind = kKind, .exemptKind = jobkind::kPopulateTree};
}

bool ZQPopulateBEJob::keepsEditionsOutOfList(int runType) const { return keepsNoEditionInList(runType); }

ZQRC ZQPopulateBEJob::Validate() {
    KernelTrace trace(kValidate);
    ZQRC rc = step.sync_retrieve(name);
    if (rc != 0) {
        logQMDError(rc, kValidate, srvcode::kStepNotRead, name, editionNumber, {GetShortName()});
        return rc;
    }
    if (step.getStatus() == BusinessView::Development) {
        logKernelError(rc, kValidate, srvcode::kStepInDevelopment, name, editionNumber, {GetShortName()});
        return rc;
    }
    if ((rc = checkTargetTable()) != 0) return rc;
    if ((rc = edition.Retrieve(editionNumber, ZQBusinessEdition::quietly)) != 0) {
        logQMDError(rc, kValidate, srvcode::kEditionNotRead, name, editionNumber, {GetShortName()});
        return rc;
    }
    return ZQJobTable::Instance()->CheckConflicts(this);
}

ZQRC ZQPopulateBEJob::checkTargetTable() {
    ZQRC rc;
    DataResource* table = step.sync_getTargetResource(rc);
    // Without a readable target table neither scan runs; nor when the step
    // is known to fill it alone (both scans would meet only the step).
    if (!table || DIRBase::syncQuiet([&] { return step.isKnownSoleFillerOf(table); })) return ZQRC();
    // A listing failure ends a scan without failing the validation.
    bool compare = true;
    if (step.getBVType() == kStepTypeReplacing) {
        // Steps of type 2 that share the table replace it in turn; one
        // writer of another type (before the first in development) makes
        // the running editions of the others matter.
        compare = false;
        BusinessView writer;
        for (ZQRC listed = writer.sync_listFirstByTargetDR(table); listed == 0; listed = writer.sync_listNext()) {
            if (writer.getStatus() == BusinessView::Development) break;
            if (writer.getName() != name && writer.getBVType() != kStepTypeReplacing) {
                compare = true;
                break;
            }
        }
    }
    if (!compare) return ZQRC();
    BusinessView writer;
    for (ZQRC listed = writer.sync_listFirstByTargetDR(table); listed == 0; listed = writer.sync_listNext()) {
        if (writer.getName() == name) continue;
        if (ZQRC conflict = ZQBusinessEdition::isBVConflict(&writer); conflict != 0) return conflict;
    }
    return ZQRC();
}

std::unique_ptr<ZQabsBVCommandList> ZQPopulateBEJob::GetCommandListType(const EditionList& editions, ZQRC& rc) {
    static constexpr const char* kOperation = "GetCommandListType";
    KernelTrace trace("ZQPopulateBEJob::GetCommandListType");
    const int runType = RunType();
    EditionListFacts facts{.sourceType = edition.getSourceIRType(), .atomic = step.isAtomic() != 0};
    if ((rc = programTypeOf(facts.programType, kOperation)) != 0) return nullptr;
    EditionListValues values{.editions = editions,
                             .rowLimit = static_cast<std::uint32_t>(rowLimit),
                             .commitRowCount = static_cast<std::int32_t>(step.getCommitRowCount()),
                             .runType = runType,
                             .programType = facts.programType.value_or(0),
                             .parentId = parentId,
                             .parentEdition = parentEdition};
    // The list deletes the rows of the edition it populates first.
    if (runType == kRunTypeDefaultEdition && values.editions.isEmpty()) values.editions.append(ZQBusinessEdition());
    std::unique_ptr<ZQabsBVCommandList> list = listOrReport(populateListClass(facts), values, rc, kOperation);
    if (list && rowLimit != 0 && populateListIgnoresRowLimit(facts)) {
        ZQRC warning;
        logKernelWarning(warning, method(kOperation).c_str(), srvcode::kRowLimitIgnored, name, editionNumber,
                         {GetShortName()});
    }
    return list;
}

ZQPopulateBEJob& ZQPopulateBEJob::AssignmentOperator(const ZQabsJob& other) {
    ZQabsEditionJob::AssignmentOperator(other);
    if (const auto* same = dynamic_cast<const ZQPopulateBEJob*>(&other); same && same != this) {
        rowLimit = same->rowLimit;
        parentId = same->parentId;
        parentEdition = same->parentEdition;
        processStepEdition = same->processStepEdition;
    }
    return *this;
}
