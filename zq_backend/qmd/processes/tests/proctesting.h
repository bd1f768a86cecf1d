// What the control-database tests of processes and subjects share: a fresh
// complete schema per test with the set-up program's common tables (the
// run history a rename writes into), stored processes, subjects, steps,
// security groups and users, relationship rows, counts, and the logged-on
// user reset after each test.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "BusinessView.h"
#include "Process.h"
#include "QmdDatabase.h"
#include "SecurityGroup.h"
#include "Subject.h"
#include "ZQUser.h"
#include "qmdfailure.h"

namespace proctest {

std::string text(const ZQSTRING& s);
// The object's id as text.
std::string idOf(const DIRBase& object);

class ProcessDatabase : public testing::Test {
protected:
    // The test classes of the persistence base claim kind 1 for themselves;
    // here a step is the library's BusinessView.
    void SetUp() override;
    void TearDown() override;

    // Stored objects of the name.
    std::unique_ptr<Process> process(const char* name, int scheduleActivated = 0);
    std::unique_ptr<Subject> subject(const char* name);
    // A step row of the id (named "step <id>", unless named) in that state,
    // loaded into a BusinessView.
    std::unique_ptr<BusinessView> step(const char* id, const char* status = "Development",
                                       const char* named = nullptr);
    std::unique_ptr<SecurityGroup> group(const char* name);
    // A stored user whose name and user id are userid.
    std::unique_ptr<ZQUser> user(const char* userid);
    void relate(const char* relation, const std::string& source, const std::string& target);
    // The relationship rows of the relation; an empty id matches any.
    long long rows(const char* relation, const std::string& source = "",
                   const std::string& target = "");
    // The number a query over "prefix.table ..." answers.
    long long count(const char* table, const std::string& rest = "");
    void exec(const std::string& sql);

    qmdtest::QmdDatabase db{qmdtest::QmdDatabase::Schema::Complete};
};

// The names a list delivers, from its listFirst result on; the code that
// ended it in end.
template <class T>
std::vector<std::string> walk(T& object, ZQRC first, ZQRC* end = nullptr) {
    std::vector<std::string> names;
    ZQRC rc = first;
    while (rc == 0) {
        names.push_back(text(object.getName()));
        rc = object.listNext();
    }
    if (end) *end = rc;
    return names;
}

}  // namespace proctest
