// What the catalogue's tests share: a parameter list that owns its
// parameters as the builders' callers do, its rows as text, and a text
// catalogue of the test's own.
#pragma once

#include <string>
#include <vector>

#include "OwnedList.h"
#include "ProgParm.h"
#include "ScratchFolder.h"
#include "parmlistbuilder.h"

namespace cattest {

using ParmList = OwnedList<ProgParm>;

std::string text(const ZQSTRING& s);
// "order|name|short description|default data|data type", one entry a parameter.
std::vector<std::string> rows(ParmList& list);
// The rows a builder's table gives, its head first.
std::vector<qmd::ParmRow> rowsOf(const qmd::ParmListTable& table);

// A text catalogue "kvttklt.msg" that the process reads while the object
// lives ($ZQ_MSG_DIR names its folder); the shipped one again afterwards.
class TestCatalogue {
public:
    explicit TestCatalogue(const std::string& lines);
    ~TestCatalogue();
    TestCatalogue(const TestCatalogue&) = delete;
    TestCatalogue& operator=(const TestCatalogue&) = delete;

private:
    zqtest::ScratchFolder folder_{"zqcatalogue"};
};

}  // namespace cattest
