// What the tests of a step's SQL share: a step with a target table and
// source tables whose columns, maps, correlations and conditions are made
// through their classes and tied by relationship rows.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Attribute.h"
#include "AttributeLink.h"
#include "Map.h"
#include "steptesting.h"

namespace steptest {

struct ColumnSpec {
    const char* name;
    const char* type = "INTEGER";  // native type; CHAR and VARCHAR take precision
    int isNull = 1;
    int isEditionCol = 0;
    int precision = 0;
};

struct ConditionSpec {
    attLinkType kind;
    const char* name = "JOIN";  // a join's kind
    int orderNo = 0;
    std::string column1 = {};  // ids, or empty for the literal
    std::string column2 = {};
    const char* literal1 = "";
    const char* literal2 = "";
    const char* rowExpression = "";
    int useAND = 1;
};

class StepSqlDatabase : public StepDatabase {
protected:
    // Columns of the table in this order (sequence numbers 1, 2, ...); their
    // ids by name in ids[qualified + "." + name].
    void columns(DataResource& dr, const std::vector<ColumnSpec>& specs);
    // A map of the step writing the output column (id) from the input (id).
    std::string map(const BusinessView& bv, Map::MAPTYPEN kind, int seqNo, const char* expression,
                    const std::string& input, const std::string& output, const char* crelName = "");
    // A condition of the step.
    std::string condition(const BusinessView& bv, const ConditionSpec& spec);
    // The step read again from its row.
    std::unique_ptr<BusinessView> reload(const BusinessView& bv);

    std::map<std::string, std::string> ids;
    int maps = 0;
};

}  // namespace steptest
