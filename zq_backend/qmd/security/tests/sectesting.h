// What the control-database tests of the security classes share: a fresh
// complete schema per test, users, groups, user functions and sources made
// through the classes, relationship rows written around them, and the
// logged-on user reset after each test.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BVSecurity.h"
#include "BusinessView.h"
#include "InformationResource.h"
#include "QmdDatabase.h"
#include "SecurityGroup.h"
#include "UserFunction.h"
#include "ZQUser.h"
#include "qmdfailure.h"

namespace sectest {

std::string text(const ZQSTRING& s);
// The object's id as text.
std::string idOf(const DIRBase& object);

class SecurityDatabase : public testing::Test {
protected:
    // The test classes of the persistence base claim kind 1 for themselves;
    // here a step is the library's BusinessView.
    void SetUp() override;
    // Nobody stays logged on into the next test.
    void TearDown() override;

    // Stored objects of the name (a user: of the log-on id).
    std::unique_ptr<ZQUser> user(const char* userid);
    std::unique_ptr<SecurityGroup> group(const char* name);
    std::unique_ptr<UserFunction> function(const char* name);
    std::unique_ptr<InformationResource> resource(const char* name, int isWarehouse = 0);
    // A step row of the id, loaded into a BusinessView.
    std::unique_ptr<BusinessView> step(const char* id);
    void logOn(ZQUser& u);
    void relate(const char* relation, const std::string& source, const std::string& target);
    // The relationship rows of the relation; an empty id matches any.
    long long rows(const char* relation, const std::string& source = "",
                   const std::string& target = "");
    // The rows of a table with the id.
    long long rowsWithId(const char* table, const std::string& id);

    qmdtest::QmdDatabase db{qmdtest::QmdDatabase::Schema::Complete};
};

// The names of the groups a list delivers, from its listFirst result on;
// the code that ended it in end.
std::vector<std::string> walk(SecurityGroup& g, ZQRC first, ZQRC* end = nullptr);

}  // namespace sectest
