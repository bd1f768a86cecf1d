// What the control-database tests of schedules and calendars share: a fresh
// complete schema per test, step rows, relationship rows, counts, and a
// trigger that refuses one kind of row on either back end.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "QmdDatabase.h"

namespace schedtest {

std::string text(const ZQSTRING& s);

class ScheduleDatabase : public testing::Test {
protected:
    // The test classes of the persistence base claim kind 1 for themselves;
    // here a step is the library's BusinessView.
    void SetUp() override;

    // A step row of that state ("Development", "Test", "Production").
    void writeStep(const char* id, const char* status);
    void relate(const char* relation, const std::string& source, const std::string& target);
    // The number a query over "prefix.table ..." answers.
    long long count(const char* table, const std::string& rest = "");
    // A trigger that refuses, with an error, every `event` ("INSERT" or
    // "DELETE") of a relationship row whose `side` ("source_rztid" or
    // "target_rztid") is the id of a row of `table` named `name`; committed.
    void refuseLinks(const char* event, const char* side, const char* table, const char* name);

    qmdtest::QmdDatabase db{qmdtest::QmdDatabase::Schema::Complete};
};

}  // namespace schedtest
