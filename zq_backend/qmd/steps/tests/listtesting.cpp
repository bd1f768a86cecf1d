/*
 * Sets up who is logged on, what the user's groups may do and which programs steps run, mostly as
 * relationship rows between stored objects. Those rows carry ids, so both ends must exist before a
 * helper ties them. walk turns an opened list into names that a test can compare.
 */
#include "listtesting.h"

#include <algorithm>
#include <string>

#include "AggreFunc.h"

namespace steptest {

// The logged-on user is static state of ZQUser, so it would otherwise carry over into the next
// test in the same process.
void StepListDatabase::TearDown() { EXPECT_EQ(ZQUser::setLoggedOnUser(nullptr), 0); }

ZQUser& StepListDatabase::logOn(const char* userid) {
    user = std::make_unique<ZQUser>();
    EXPECT_EQ(user->setName(ZQSTRING("user ") + userid), 0);
    EXPECT_EQ(user->setUserid(userid), 0);
    EXPECT_EQ(user->create(1), 0) << userid;
    EXPECT_EQ(ZQUser::setLoggedOnUser(user.get()), 0);
    return *user;
}

void StepListDatabase::member(const ZQUser& u, const SecurityGroup& group) {
    relate("User_TO_SecGr_Rel", idOf(u), idOf(group));
}

void StepListDatabase::mayDefine(const SecurityGroup& group) {
    if (!definitions) {
        definitions = std::make_unique<UserFunction>();
        EXPECT_EQ(definitions->setName("UFBVDefinitions"), 0);
        EXPECT_EQ(definitions->create(1), 0);
    }
    relate("UserFun_TO_SecGr_Rel", idOf(*definitions), idOf(group));
}

void StepListDatabase::writesTo(const SecurityGroup& group, const InformationResource& ir) {
    relate("IR_TO_SecGrTar_Rel", idOf(ir), idOf(group));
}

void StepListDatabase::targetOf(const BusinessView& bv, const InformationResource& ir) {
    relate("BV_TO_TargetIR", idOf(bv), idOf(ir));
}

void StepListDatabase::updatedBy(const BusinessView& bv, const SecurityGroup& group) {
    relate("BV_TO_UpdateSG", idOf(bv), idOf(group));
}

ProgFunc& StepListDatabase::program(const char* name) {
    // Held by pointer so that a reference returned earlier stays valid when the vector grows.
    programs.push_back(std::make_unique<ProgFunc>());
    EXPECT_EQ(programs.back()->setName(name), 0);
    EXPECT_EQ(programs.back()->create(1), 0) << name;
    return *programs.back();
}

void StepListDatabase::runs(const BusinessView& bv, ProgFunc& definition) {
    AggreFunc instance;
    EXPECT_EQ(instance.setName(("instance " + std::to_string(++instances)).c_str()), 0);
    DIRId step = bv.getDIRId();
    EXPECT_EQ(instance.create(&definition, step, 1), 0);
    relate("BV_TO_AggregFunc", idOf(bv), idOf(instance));
}

Names StepListDatabase::walk(BusinessView& bv, ZQRC rc, ZQRC* end) {
    Names names;
    // rc is the code of the opening call, with bv already on the first step when it is 0; a
    // nonzero code gives no names and goes to end unchanged.
    for (; rc == 0; rc = bv.listNext()) names.push_back(text(bv.getName()));
    if (end) *end = rc;
    return names;
}

Names StepListDatabase::sorted(Names names) {
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace steptest
