/*
 * Turns parameter lists and builder tables into plain values for comparison, and points the
 * process at a message file written for one test.
 */
#include "parmlisttesting.h"

#include <cstdlib>

namespace cattest {

std::string text(const ZQSTRING& s) { return s.toAscii(); }

std::vector<std::string> rows(ParmList& list) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < list.entries(); ++i) {
        ProgParm& p = *list.at(i);
        out.push_back(std::to_string(p.getOrderNo()) + "|" + text(p.getName()) + "|" +
                      text(p.getShortDescription()) + "|" + text(p.getParmData()) + "|" +
                      text(ProgParm::parmTypeToString(p.getParmDataType())));
    }
    return out;
}

std::vector<qmd::ParmRow> rowsOf(const qmd::ParmListTable& table) {
    std::vector<qmd::ParmRow> all(table.head.begin(), table.head.end());
    all.insert(all.end(), table.rows.begin(), table.rows.end());
    return all;
}

// The file is written before the variable names its folder, and a value already set is
// overwritten.
TestCatalogue::TestCatalogue(const std::string& lines) {
    folder_.write("kvttklt.msg", lines);
    setenv("ZQ_MSG_DIR", folder_.path().c_str(), 1);
}

// The variable goes before folder_, because members are destroyed after this body.
TestCatalogue::~TestCatalogue() { unsetenv("ZQ_MSG_DIR"); }

}  // namespace cattest
