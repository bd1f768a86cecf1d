// The cascades of a step as the process editor shows them: on success only
// and on failure only, each without the steps of the system processes
// (process types 2 and 3). A step started on both is in neither list.
#include <string>

#include "BusinessView.h"
#include "ZQConfiguration.h"
#include "bvmodule.h"
#include "qmdfailure.h"

namespace {

// The targets of the step's rows of the outer relation (parameter 1) with
// no row of the other one for the same pair (parameter 2).
ZQSTRING editorCondition(const char* outer, const char* other) {
    const ZQSTRING prefix = ZQConfiguration::getPrefix();
    return " WHERE rztid in (select target_rztid from " + prefix + ".RELATIONSHIP WHERE source_rztid = ? and " +
           "relation_name = '" + outer + "' and target_rztid NOT IN (select target_rztid from " + prefix +
           ".relationship where relation_name='" + other + "' and source_rztid=?)) and  rztid NOT in " +
           "(select target_rztid from " + prefix + ".relationship where relation_name='Process_TO_BV' and " +
           "source_rztid in (select rztid from " + prefix + ".process where (processtype = 2 or processtype = 3)))";
}

}  // namespace

ZQRC BusinessView::listFirstByPostCascadeGUI(BusinessView* parentBV) {
    const char* const kMember = "listFirstByPostCascadeGUI";
    const std::string method = std::string("BusinessView::") + kMember;
    if (!parentBV) return qmd::failure(qmd::kNoDefinitionToList, kBVModule, method.c_str());
    const std::string signature = method + "(BusinessView * parentBV)";
    const DIRId parent = parentBV->getDIRId();
    return openList({.method = method.c_str(),
                     .signature = signature.c_str(),
                     .where = editorCondition("BV_POSTCASCADE_TO_BV", "BV_POSTCAS_TO_BVFAIL"),
                     .ids = {parent, parent}});
}

ZQRC BusinessView::listFirstByPostCascadeFailGUI(BusinessView* parentBV) {
    const char* const kMember = "listFirstByPostCascadeFailGUI";
    const std::string method = std::string("BusinessView::") + kMember;
    if (!parentBV) return qmd::failure(qmd::kNoDefinitionToList, kBVModule, method.c_str());
    const std::string signature = method + "(BusinessView * parentBV)";
    const DIRId parent = parentBV->getDIRId();
    return openList({.method = method.c_str(),
                     .signature = signature.c_str(),
                     .where = editorCondition("BV_POSTCAS_TO_BVFAIL", "BV_POSTCASCADE_TO_BV"),
                     .ids = {parent, parent}});
}
