// What the tests of parameter tokens share: the program catalogue's
// database with the set-up program's edition, statistics and log tables,
// stored steps with their resources and tables, run-history rows, and
// program instances made from definitions of one kind and delimiter.
#pragma once

#include <memory>
#include <type_traits>
#include <string>
#include <vector>

#include "AggreFunc.h"
#include "DataResource.h"
#include "InformationResource.h"
#include "TimeStamp.h"
#include "TrigFunc.h"
#include "progtesting.h"

namespace tokentest {

// One parameter of a definition: its value and data type.
struct Parm {
    std::string value;
    parmType type = CHARACTER;
    int orderNo = 0;  // 0: the one after the previous parameter's
};

// An edition row of a step.
struct Edition {
    long number = 0;
    int status = 4;
    std::string scheduleTs = "2003-07-04 13:05:09";     // empty: NULL
    std::string completedTs = "2003-07-04 14:00:00";    // empty: NULL
    std::string agentSite{};  // empty: NULL
    long retries = 0;
    long bvType = 0;
    long stepGroupType = 0;
    std::string processName{};  // empty: NULL
};

class TokenDatabase : public progtest::ProgramDatabase {
protected:
    void SetUp() override;

    // A stored step of the name, with the stored SELECT statement.
    std::unique_ptr<BusinessView> namedStep(const char* stepName, const char* select = "");
    // A stored database resource with a connect user and password.
    std::unique_ptr<InformationResource> resource(const char* irName, const char* dbName, const char* user,
                                                  const char* password);
    // A table "schema.table" of the resource.
    std::unique_ptr<DataResource> table(InformationResource& ir, const char* qualified);
    void link(const char* relation, const DIRBase& source, const DIRBase& target);
    void edition(const BusinessView& step, const Edition& row);
    void statistics(const char* stepName, long total, long last);
    void logRow(const char* stepName, long edition, long rc2, const char* message, const char* ts);
    std::string tableName(const char* name);
    ZQRC run(const std::string& sql);

    // A new definition of the kind with these parameters, and its
    // instance on the step (relation BV_TO_AggregFunc or BV_TO_TrigFunc).
    template <class Instance>
    std::unique_ptr<Instance> program(BusinessView& step, int kind, const char* delimiter,
                                      const std::vector<Parm>& values, const char* programName = "PROG");

    // getTokenizedParm of the text for a run of step in edition 17 whose
    // parent is parent (none: null) in edition 9.
    std::string substitute(UDPInstance& instance, const std::string& text, BusinessView& step,
                           BusinessView* parent, ZQRC& rc);

    TimeStamp runTs;
    std::vector<std::unique_ptr<ProgFunc>> definitions;
    std::vector<std::unique_ptr<ProgType>> types;
};

template <class Instance>
std::unique_ptr<Instance> TokenDatabase::program(BusinessView& step, int kind, const char* delimiter,
                                                 const std::vector<Parm>& values, const char* programName) {
    auto& definition = *definitions.emplace_back(std::make_unique<ProgFunc>());
    makeDefinition(definition, ("definition " + std::to_string(definitions.size())).c_str());
    EXPECT_EQ(definition.setProgramName(programName), 0);
    EXPECT_EQ(definition.update(), 0);
    list.clear();
    int orderNo = 1;
    for (const Parm& p : values) {
        if (p.orderNo != 0) orderNo = p.orderNo;
        addParm(("p" + std::to_string(orderNo)).c_str(), orderNo, p.type, ZQSTRING(p.value));
        ++orderNo;
    }
    if (!values.empty()) {
        EXPECT_EQ(definition.setProgParmList(&list), 0);
    }
    types.push_back(type(("type " + std::to_string(types.size())).c_str(), kind, delimiter));
    EXPECT_EQ(definition.setProgTypeObj(types.back().get()), 0);
    auto instance = std::make_unique<Instance>();
    DIRId stepId = step.getDIRId();
    EXPECT_EQ(instance->create(&definition, stepId, 0), 0);
    const bool stepProgram = std::is_same_v<Instance, AggreFunc>;
    relate(stepProgram ? "BV_TO_AggregFunc" : "BV_TO_TrigFunc", stepId, instance->getDIRId());
    DIRId id = instance->getDIRId();
    auto loaded = std::make_unique<Instance>();
    EXPECT_EQ(loaded->retrieveId(id), 0);
    return loaded;
}

// The run of the fixture: a step "child" that reads SRC.T1 and
// SRC.T2 (the second through two correlations) of a source with a user id
// and password, writes TGT.OUT of a target with a user id and password,
// whose current edition 17 (state 4) and statistics row are stored, and
// that a step "feeder" (edition 5) feeds; its parent step "parent" logged
// return code 8 for its edition 9.
class RunWorld : public TokenDatabase {
protected:
    void SetUp() override;

    static constexpr const char* kSourcePassword = "sPw-7781";
    static constexpr const char* kTargetPassword = "tPw-4492";

    std::unique_ptr<InformationResource> source, target;
    std::unique_ptr<DataResource> t1, t2, out;
    std::unique_ptr<BusinessView> child, parent, feeder;
};

}  // namespace tokentest
