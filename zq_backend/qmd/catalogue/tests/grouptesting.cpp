/*
 * Loads definitions and parameters from the test catalogue, changes stored ones, and turns stored
 * rows into text lines that a test can compare. Objects returned by reference are held through
 * unique_ptr in vectors of the fixture, so a reference stays good when a later call adds another
 * object. Lookups report a failure with EXPECT and carry on, so the caller gets an object even
 * when nothing matched.
 */
#include "grouptesting.h"

#include "cataloguetesting.h"
#include "queries.h"

namespace grouptest {

using progtest::text;

std::unique_ptr<ProgFunc> GroupCatalogue::programNamed(const char* programName) {
    auto stored = std::make_unique<ProgFunc>();
    EXPECT_EQ(stored->retrieveByProgramName(programName), 0) << programName;
    return stored;
}

// Each call walks the owner's list with a new object, so two parameters can be held at once. The
// walk stops at the order sought or at the first non-zero code, which the expectation then
// reports.
ProgParm& GroupCatalogue::parmOf(UDPBaseFunc& owner, int order) {
    loadedParms.push_back(std::make_unique<ProgParm>());
    ProgParm& parm = *loadedParms.back();
    ZQRC rc = parm.listFirstByRef(&owner);
    while (rc == 0 && parm.getOrderNo() != order) rc = parm.listNext();
    EXPECT_EQ(rc, 0) << "no parameter " << order;
    return parm;
}

void GroupCatalogue::setType(UDPBaseFunc& owner, int order, parmType type) {
    ProgParm& parm = parmOf(owner, order);
    // A failed ASSERT leaves only this function; the calling test runs on.
    ASSERT_EQ(parm.setParmDataType(type), 0);
    ASSERT_EQ(parm.update(), 0);
}

AggreFunc& GroupCatalogue::instanceWithSelect(ProgFunc& definition, const char* stepName,
                                              const char* select) {
    auto bv = std::make_unique<BusinessView>();
    EXPECT_EQ(bv->setName(stepName), 0);
    bv->setBVType(2);
    bv->setSelectStmt(select);
    EXPECT_EQ(bv->create(1), 0) << stepName;
    auto made = std::make_unique<AggreFunc>();
    // The step must be stored by now, since its id goes into both the instance and the relation
    // row.
    DIRId id = bv->getDIRId();
    EXPECT_EQ(made->create(&definition, id, 0), 0);
    relate("BV_TO_AggregFunc", id, made->getDIRId());
    steps.push_back(std::move(bv));
    instances.push_back(std::move(made));
    return *instances.back();
}

std::vector<std::string> GroupCatalogue::parmsOf(UDPBaseFunc& owner) {
    std::vector<std::string> out;
    ProgParm parm;
    for (ZQRC rc = parm.listFirstByRef(&owner); rc == 0; rc = parm.listNext())
        out.push_back(std::to_string(parm.getOrderNo()) + "|" + text(parm.getName()) + "|" +
                      text(parm.getShortDescription()) + "|" + text(parm.getParmData()) + "|" +
                      text(ProgParm::parmTypeToString(parm.getParmDataType())));
    return out;
}

std::string GroupCatalogue::valueColumns(UDPBaseFunc& owner, int order) {
    const std::string id = progtest::idOf(parmOf(owner, order));
    const auto rows = zqtest::queryRows(
        db.connection(),
        "SELECT parmData, parmDataLong, CASE WHEN COALESCE(length(BinaryPassword), 0) > 0 "
        "THEN 1 ELSE 0 END FROM " +
            db.table("progparm") + " WHERE rztid = '" + ZQSTRING(id) + "'");
    // A short value "abc" with an empty long column and a NULL password gives "abc||0", because
    // COALESCE turns the NULL length into 0.
    return rows.size() == 1 ? rows[0][0] + "|" + rows[0][1] + "|" + rows[0][2] : "no row";
}

std::vector<std::string> GroupCatalogue::catalogue() {
    std::vector<std::string> out =
        cattest::storedRows(db, {"progparm", "relationship", "progtype"});
    for (std::string& line : definitions()) out.push_back(std::move(line));
    return out;
}

}  // namespace grouptest
