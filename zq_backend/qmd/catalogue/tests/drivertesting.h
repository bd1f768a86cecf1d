// What the tests of the catalogue driver's own programs and of their
// refresh share: a control database with the program types, the system
// keywords, a default agent site and the fifteen groups made; the run's
// steps; a dump of the stored definitions; definitions as an earlier
// release left them, and step program instances made from them.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "AggreFunc.h"
#include "DataResource.h"
#include "InformationResource.h"
#include "driverprograms.h"
#include "progtesting.h"

namespace drivertest {

// A definition as an earlier release may have stored it.
struct Earlier {
    std::string name;
    std::string description = "earlier description";
    std::string programName = "earlier.exe";
    std::string beanClass = "EarlierBean";
    int makerDefined = 1;
    std::vector<int> orders = {};  // parameters p<n> with data v<n>
};

class DriverCatalogue : public progtest::ProgramDatabase {
protected:
    void SetUp() override;

    ZQRC write(qmd::DriverFamily family);
    // Every family in the run's order.
    ZQRC writeAll();

    // Row n (1 to 26) of the driver's table and its display name as shipped.
    static const qmd::DriverProgram& row(int n);
    static ZQSTRING nameOf(int n);

    // Every definition in the order stored, each followed by its
    // parameters, group, type and agent sites; no ids or stamps.
    std::vector<std::string> definitions();

    // A stored definition with these values, linked to nothing.
    std::unique_ptr<ProgFunc> earlier(const Earlier& e);
    // The definition stored under the display name of row n.
    std::unique_ptr<ProgFunc> definitionOf(int n);
    // A step program instance of definition on a new step with that id.
    AggreFunc& instanceOf(ProgFunc& definition, const char* stepId);
    // Sets the data of owner's parameter of that order and stores it.
    void setData(UDPBaseFunc& owner, int order, const char* data);
    // "order=data" of each parameter of owner, by order number.
    std::vector<std::string> dataOf(UDPBaseFunc& owner);
    // A stored source with a table of that qualified name.
    void sourceWithTable(const char* source, const char* table);

    std::unique_ptr<AgentSite> defaultSite;
    qmd::BuiltinGroups groups;
    qmd::DriverRun run;
    std::vector<std::unique_ptr<ProgType>> types;
    std::vector<std::unique_ptr<BusinessView>> steps;
    std::vector<std::unique_ptr<AggreFunc>> instances;
};

}  // namespace drivertest
