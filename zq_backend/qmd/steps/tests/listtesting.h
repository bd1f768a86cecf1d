// What the tests of the step lists, candidates and authority share: a
// logged-on user with security groups, the user function that grants work
// with step definitions, and the names a list walks to its end.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ProgFunc.h"
#include "UserFunction.h"
#include "ZQUser.h"
#include "steptesting.h"

namespace steptest {

using Names = std::vector<std::string>;

class StepListDatabase : public StepDatabase {
protected:
    void TearDown() override;

    // A stored user of the log-on id, logged on in the process.
    ZQUser& logOn(const char* userid = "someone");
    // The user is a member of the group (User_TO_SecGr_Rel).
    void member(const ZQUser& user, const SecurityGroup& group);
    // The group holds the user function "UFBVDefinitions" (stored on first use).
    void mayDefine(const SecurityGroup& group);
    // The group may write to the warehouse (IR_TO_SecGrTar_Rel).
    void writesTo(const SecurityGroup& group, const InformationResource& ir);
    // The step's target warehouse (BV_TO_TargetIR) and update group (BV_TO_UpdateSG).
    void targetOf(const BusinessView& bv, const InformationResource& ir);
    void updatedBy(const BusinessView& bv, const SecurityGroup& group);
    // A stored program definition, kept by the fixture.
    ProgFunc& program(const char* name);
    // The step runs an instance of the program (BV_TO_AggregFunc).
    void runs(const BusinessView& bv, ProgFunc& definition);

    // The names of the list's steps, in its order, from the opening's code
    // to the end; end receives the code that ended the walk.
    static Names walk(BusinessView& bv, ZQRC rc, ZQRC* end = nullptr);
    static Names sorted(Names names);

private:
    std::unique_ptr<ZQUser> user;
    std::unique_ptr<UserFunction> definitions;
    std::vector<std::unique_ptr<ProgFunc>> programs;
    int instances = 0;
};

}  // namespace steptest
