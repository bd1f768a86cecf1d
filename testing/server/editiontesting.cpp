/*
 * Writes editions and their target tables for tests, and resets the server's process-wide state
 * around each test. The free functions do the storing, so that fixtures of other class trees can
 * use them too; the fixture's methods pass its own database and warehouse list to them.
 */
#include "editiontesting.h"

namespace servertest {

void EditionDatabase::SetUp() {
    ReportingDatabase::SetUp();
    resetServerState();
}

// Resets the state while the base fixture's database and logger queue still exist, then lets the
// base take them down.
void EditionDatabase::TearDown() {
    resetServerState();
    ReportingDatabase::TearDown();
}

// Step and process are independent: when both are given, the process's type and name are set after
// the step's. A failed Create() is only an EXPECT, so the edition is returned all the same.
ZQBusinessEdition storeEdition(const BusinessView* step, const EditionSpec& spec, const DataResource* target,
                               const Process* process) {
    ZQBusinessEdition e;
    if (step) e.SetBusinessView(*step);
    if (process) {
        e.setBVType(ZQBusinessEdition::kProcessBVType);
        e.setStepGroupType(ZQBusinessEdition::kProcessStepGroupType);
        e.setProcessName(process->getName());
    }
    if (target) e.setTargetTableID(target->getDIRId().toString());
    e.setStatus(spec.status);
    TimeStamp scheduled, completed;
    // Shifts the new stamp by seconds; a negative offset gives a time in the past.
    scheduled.set_Stamp(scheduled.get_Stamp() + spec.scheduledIn);
    completed.set_Stamp(completed.get_Stamp() + spec.completedIn);
    e.setScheduleTS(scheduled);
    e.setCompletedTS(completed);
    EXPECT_EQ(e.Create(), 0);
    return e;
}

// The warehouse is created before its table, and adjust runs before the table is stored, so its
// changes are part of the first write. The caller owns the returned table, while the warehouse
// goes into warehouses.
std::unique_ptr<DataResource> makeTargetTable(qmdtest::QmdDatabase& db, BusinessView& step,
                                              std::vector<std::unique_ptr<InformationResource>>& warehouses,
                                              const std::function<void(DataResource&)>& adjust) {
    auto ir = std::make_unique<InformationResource>();
    const std::string name = "WH " + step.getName().toAscii();
    EXPECT_EQ(ir->setName(name), 0);
    EXPECT_EQ(ir->setDbType(IR_DBTYPE_KVT_FAMILY), 0);
    EXPECT_EQ(ir->setSubdbType(IR_SDBTYPE_NQW), 0);
    EXPECT_EQ(ir->setDbName("WHDB"), 0);
    EXPECT_EQ(ir->setisWarehouse(1), 0);
    EXPECT_EQ(ir->create(1), 0) << name;
    auto table = std::make_unique<DataResource>();
    EXPECT_EQ(table->setName("DWH." + step.getName().toAscii()), 0);
    if (adjust) adjust(*table);
    EXPECT_EQ(ir->createDataResource(table.get()), 0);
    EXPECT_EQ(step.setTargetResource(table.get()), 0);
    EXPECT_EQ(db.connection().commit(), 0);
    warehouses.push_back(std::move(ir));
    return table;
}

ZQBusinessEdition EditionDatabase::stored(const BusinessView* step, const EditionSpec& spec,
                                          const DataResource* target, const Process* process) {
    return storeEdition(step, spec, target, process);
}

std::unique_ptr<DataResource> EditionDatabase::targetOf(BusinessView& step) {
    return makeTargetTable(db, step, warehouses_);
}

long long EditionDatabase::editions(const std::string& where) {
    // The condition goes into the SQL as it stands, without the word WHERE.
    return number("SELECT COUNT(*) FROM " + table("edition") + (where.empty() ? "" : " WHERE " + where));
}

std::vector<int> EditionDatabase::reported() {
    std::vector<int> codes;
    for (const ZQLogMessage& m : logger->drain()) codes.push_back(m.GetRC().GetCode());
    return codes;
}

}  // namespace servertest
