// What the tests of a step's links written one row at a time share beyond
// the step fixture: program definitions in program groups, columns of
// tables, and the step's stored columns.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Attribute.h"
#include "ProgFunc.h"
#include "UDPGrouping.h"
#include "steptesting.h"

namespace steptest {

class StepLinkDatabase : public StepDatabase {
protected:
    // A stored program definition that runs the program; with a group type,
    // in a new program group of that type (kept by the fixture).
    std::unique_ptr<ProgFunc> definition(const char* programName, int groupType = 0);
    // A stored column of the table.
    std::unique_ptr<Attribute> addColumn(DataResource& dr, const char* name);
    // A column of the step's stored row, as text.
    std::string stepColumn(const BusinessView& bv, const char* name) {
        return column("businessview", name, idOf(bv));
    }

    std::vector<std::unique_ptr<UDPGrouping>> groups;
    int definitions = 0;
};

}  // namespace steptest
