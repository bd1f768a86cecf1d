// What the tests of the program group creators and of the catalogue run
// share, beside the driver's fixture: the group of a type, stored
// parameters changed as an earlier release left them, instances on steps
// with a SELECT statement, the parameters of an owner as lines, the
// columns that hold a parameter's value, and the catalogue's rows without
// their stamps.
#pragma once

#include <string>
#include <vector>

#include "drivertesting.h"

namespace grouptest {

class GroupCatalogue : public drivertest::DriverCatalogue {
protected:
    UDPGrouping* groupOf(gType type) { return groups.byType(type); }
    AgentSite* runSite() { return defaultSite.get(); }

    // The definition of that program name, loaded.
    std::unique_ptr<ProgFunc> programNamed(const char* programName);
    // owner's parameter of that order, loaded; changed by the test and
    // stored again with ProgParm::update.
    ProgParm& parmOf(UDPBaseFunc& owner, int order);
    // Stores owner's parameter of that order with the data type.
    void setType(UDPBaseFunc& owner, int order, parmType type);
    // A step program instance of definition on a new step whose SELECT
    // statement is select.
    AggreFunc& instanceWithSelect(ProgFunc& definition, const char* stepName, const char* select);
    // "order|name|description|data|type" of each parameter of owner, by order.
    std::vector<std::string> parmsOf(UDPBaseFunc& owner);
    // The stored value columns of owner's parameter of that order:
    // "parmData|parmDataLong|a password is stored (0/1)".
    std::string valueColumns(UDPBaseFunc& owner, int order);
    // Every row of the parameter, relationship and type tables, and the
    // definitions with their texts and links; the update stamps of the
    // definitions are left out (the creators rewrite some definitions on
    // every run).
    std::vector<std::string> catalogue();

    std::vector<std::unique_ptr<ProgParm>> loadedParms;
};

}  // namespace grouptest
