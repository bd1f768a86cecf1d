// The schedules of a step or of a process in run order: ascending by start
// date and then by run time. The object is its own cursor for the open
// lists; populateListOrder fills a list of new objects instead.
#include <sqlext.h>

#include "BVSchedule.h"
#include "BusinessView.h"
#include "Process.h"
#include "ZQConfiguration.h"
#include "controlsql.h"
#include "qmdfailure.h"
#include "schedmodule.h"

namespace {

constexpr const char* kStepSchedules = "BV_TO_Schedule";
constexpr const char* kProcessSchedules = "Process_TO_BVSchedul";

ZQRC noOwner(const char* method) {
    return qmd::failure(qmd::kNullObject, kScheduleModule, method);
}

}  // namespace

ZQRC BVSchedule::runOrderSelect(const char* relation, const DIRId& owner, DIRId& boundId,
                                BVS_KVT_str& row, std::unique_ptr<DIRSelect>& select) {
    ZQOdbcConnect& c = qmd::controlConnection();
    ZQSTRING r;
    if (ZQRC rc = qmd::controlTable(c, "relationship", r); rc != 0) return rc;
    const ZQSTRING order = c.dialect().columnList(
        {"year", "monthofyear", "dayofmonth", "dayofweek", "hour", "minute", "second"});
    select = std::make_unique<DIRSelect>(
        ZQConfiguration::getPrefix() + ".BVSchedule",
        " where rztid in (select target_rztid from " + r + " where relation_name='" + relation +
            "' and source_rztid = ?) ORDER BY " + order);
    boundId = owner;
    (void)select->addParm(1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_CHAR, DIRId::kLength, 0,
                          boundId.getValue(), DIRId::kLength, nullptr);
    return buildSelect(*select, row);
}

void BVSchedule::closeList() {
    list.close();  // the statement first: it binds the row buffer
    listRow.reset();
}

ZQRC BVSchedule::openList(const char* relation, DIRBase* owner, const char* method,
                          const char* comment) {
    if (!owner) return noOwner(method);
    if (!listRow) listRow = std::make_unique<BVS_KVT_str>();
    std::unique_ptr<DIRSelect> select;
    ZQRC rc = runOrderSelect(relation, owner->getDIRId(), listParm, *listRow, select);
    if (rc == 0) rc = list.open(std::move(select));
    if (rc != 0) return rc.AddComment(comment);
    if (list.next(*this, rc) == 1) {
        populate(*listRow);
        longDescription.unload();
        return rc;
    }
    if (rc != 0) return rc;  // the list stays, for the caller to go on or drop
    closeList();
    // The fields keep what they held: populate did not run.
    return qmd::failure(qmd::kNotFound, kScheduleModule, method, {kScheduleClass, name});
}

ZQRC BVSchedule::listFirstbyBV(BusinessView* inputBV) {
    return openList(kStepSchedules, inputBV, "BVSchedule::listFirstBV", "BVSchedule::listFirstbvBV");
}

ZQRC BVSchedule::listFirstbyProcess(Process* inputProcess) {
    return openList(kProcessSchedules, inputProcess, "BVSchedule::listFirstByProcess",
                    "BVSchedule::listFirstbyProcess");
}

ZQRC BVSchedule::listNext() {
    constexpr const char* kMethod = "BVSchedule::listNext";
    if (!list.isOpen()) return qmd::failure(qmd::kNoListing, kScheduleModule, kMethod);
    if (!listRow) return qmd::failure(qmd::kNoListCursorBuffer, kScheduleModule, kMethod);
    // The step, calendar and process of the previous row are read again for this one.
    for (RelationCollectionBase* c : collections) c->unload();
    longDescription.unload();
    ZQRC rc;
    if (list.next(*this, rc) == 1) {
        populate(*listRow);
        return rc;
    }
    if (rc != 0) return rc;
    closeList();
    return qmd::failure(qmd::kNotFound, kScheduleModule, "BVSchedule::ListNext");
}

ZQRC BVSchedule::populateListOrder(ZQLIST<BVSchedule*>* bvsList, BusinessView* inputBV) {
    constexpr const char* kMethod = "BVSchedule::populateListOrder";
    if (!bvsList || !inputBV) return noOwner(kMethod);
    BVS_KVT_str row;
    DIRId boundId;
    std::unique_ptr<DIRSelect> select;
    qmd::Statement cursor(qmd::controlConnection());
    ZQRC rc = runOrderSelect(kStepSchedules, inputBV->getDIRId(), boundId, row, select);
    if (rc == 0) rc = SQLSelect(*select, cursor);
    if (rc != 0) return rc.AddComment("BVSchedule::listFirstbvBV");
    for (;;) {
        auto schedule = std::make_unique<BVSchedule>();
        if (schedule->SQLFetch(*select, cursor, rc) != 1) return rc;  // the schedules read stay
        schedule->populate(row);
        bvsList->append(schedule.release());
    }
}
