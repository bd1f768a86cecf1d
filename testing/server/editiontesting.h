// Test support of the edition tests: a reporting control database (with a
// queue of the test in the logger's place) on which editions are written
// through ZQBusinessEdition, and the process-wide state of the server
// (numbering, kernel and its scheduler, client registry) fresh per test.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DataResource.h"
#include "InformationResource.h"
#include "ZQBusinessEdition.h"
#include "servertesting.h"

namespace servertest {

// What a test edition is, beside its step: times as seconds from now.
struct EditionSpec {
    int status = ZQBusinessEdition::kSuccessful;
    long scheduledIn = 0;
    long completedIn = 0;
};

// A new edition of the step (of the process when step is null), written by
// Create with the next number, on the target table when one is given.
ZQBusinessEdition storeEdition(const BusinessView* step, const EditionSpec& spec, const DataResource* target = nullptr,
                               const Process* process = nullptr);
// The step's target table, a table of a new warehouse source (kept in
// warehouses), made now; adjust (when given) sets the table before it is
// stored. Committed.
std::unique_ptr<DataResource> makeTargetTable(qmdtest::QmdDatabase& db, BusinessView& step,
                                              std::vector<std::unique_ptr<InformationResource>>& warehouses,
                                              const std::function<void(DataResource&)>& adjust = {});

class EditionDatabase : public ReportingDatabase {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new edition of the step (of the process when step is null), written
    // by Create with the next number, on the target table when one is given.
    ZQBusinessEdition stored(const BusinessView* step, const EditionSpec& spec, const DataResource* target = nullptr,
                             const Process* process = nullptr);
    // The step's target table (a table of a warehouse source), made now.
    std::unique_ptr<DataResource> targetOf(BusinessView& step);
    // The number of edition rows that the condition selects ("" all).
    long long editions(const std::string& where = "");
    // The codes of the reports that reached the logger since the last call.
    std::vector<int> reported();

private:
    std::vector<std::unique_ptr<InformationResource>> warehouses_;
};

}  // namespace servertest
