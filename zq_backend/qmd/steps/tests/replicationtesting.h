// What the tests of replication steps share: a step that copies the table
// S.SRC of the source warehouse into T.TGT of the target warehouse, made a
// replication step by a program instance whose parameters the test gives,
// and its agent site.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "AggreFunc.h"
#include "ProgFunc.h"
#include "ProgParm.h"
#include "sqltesting.h"

namespace steptest {

// The staging-table program's 21 parameters of the golden step: control
// server "ctlsrv01x" at level 0201, a step that is not complete, condensed,
// registered as the internal staging table and with unit-of-work columns.
std::vector<std::string> stagingParms();
// The 16 parameters of the other replication programs.
std::vector<std::string> otherParms();

class ReplicationDatabase : public StepSqlDatabase {
protected:
    void SetUp() override;

    // Makes the step's program instance from a new definition of the
    // program whose parameters 1, 2, ... hold the values (4 a password).
    void program(const char* programName, const std::vector<std::string>& values);
    // Sets the parameter of the order number, in the definition and the
    // instance alike.
    void setParm(int orderNo, const std::string& value);
    // A new stored agent site of the operating system, linked to the step.
    AgentSite& runOn(ostype os);
    // A map of the step like StepSqlDatabase::map, with the flags of its
    // first input column.
    std::string flaggedMap(Map::MAPTYPEN kind, int seqNo, const char* expression, const std::string& input,
                           const std::string& output, unsigned long flags);

    std::unique_ptr<InformationResource> srcIR, tgtIR;
    std::unique_ptr<DataResource> src, tgt;
    std::unique_ptr<BusinessView> bv;

private:
    std::vector<std::unique_ptr<ProgFunc>> definitions;
    std::vector<std::unique_ptr<AggreFunc>> instances;
    std::vector<std::unique_ptr<ProgParm>> parms;
    std::vector<std::unique_ptr<AgentSite>> sites;
};

}  // namespace steptest
