// The cascades of a step as the process editor shows them: each kind in a
// list of its own (on success only, on failure only, unconditionally: both
// rows), in both directions, each without the steps of the system
// processes (process types 2 and 3). A step started on both is only in
// the unconditional list of its direction.
#include <string>

#include "BusinessView.h"
#include "ZQConfiguration.h"
#include "qmdfailure.h"

namespace {

constexpr const char* kSuccess = "BV_POSTCASCADE_TO_BV";
constexpr const char* kFailure = "BV_POSTCAS_TO_BVFAIL";

// The steps at the listed end of the step's rows of the relation (the step
// at the given end, parameter 1), kept or dropped (op) by the rows of the
// other relation for the same pair (other, parameter 2), less the steps of
// the system processes.
ZQSTRING editorCondition(const char* listed, const char* given, const char* relation, const char* op,
                         const ZQSTRING& other) {
    const ZQSTRING prefix = ZQConfiguration::getPrefix();
    return ZQSTRING(" WHERE rztid in (select ") + listed + "_rztid from " + prefix + ".RELATIONSHIP WHERE " + given +
           "_rztid = ? and relation_name = '" + relation + "' and " + listed + "_rztid " + op + " (" + other +
           ")) and  rztid NOT in (select target_rztid from " + prefix +
           ".relationship where relation_name='Process_TO_BV' and source_rztid in (select rztid from " + prefix +
           ".process where (processtype = 2 or processtype = 3)))";
}

// The targets of the step's rows of the relation (the step as source).
ZQSTRING targetsOf(const char* relation) {
    return "select target_rztid from " + ZQConfiguration::getPrefix() +
           ".relationship where source_rztid=? and relation_name='" + relation + "'";
}

// The sources of the rows of the relation to the step.
ZQSTRING sourcesOf(const char* relation) {
    return "select source_rztid from " + ZQConfiguration::getPrefix() + ".relationship where target_rztid=? and " +
           "relation_name='" + relation + "'";
}

}  // namespace

ZQRC BusinessView::listFirstByPostCascadeGUI(BusinessView* parentBV) {
    const ZQSTRING failures = "select target_rztid from " + ZQConfiguration::getPrefix() +
                              ".relationship where relation_name='" + kFailure + "' and source_rztid=?";
    return listByObject(parentBV, qmd::kNoDefinitionToList, "listFirstByPostCascadeGUI", "BusinessView * parentBV",
                        editorCondition("target", "source", kSuccess, "NOT IN", failures), 2);
}

ZQRC BusinessView::listFirstByPostCascadeFromGUI(BusinessView* parentBV) {
    return listByObject(parentBV, qmd::kNoDefinitionToList, "listFirstByPostCascadeFromGUI",
                        "BusinessView * parentBV",
                        editorCondition("source", "target", kSuccess, "NOT IN", sourcesOf(kFailure)), 2);
}

ZQRC BusinessView::listFirstByPostCascadeFailGUI(BusinessView* parentBV) {
    return listByObject(parentBV, qmd::kNoDefinitionToList, "listFirstByPostCascadeFailGUI",
                        "BusinessView * parentBV",
                        editorCondition("target", "source", kFailure, "not in", targetsOf(kSuccess)), 2);
}

ZQRC BusinessView::listFirstByPostCascadeFromFailGUI(BusinessView* parentBV) {
    const ZQSTRING successes = "select source_rztid from " + ZQConfiguration::getPrefix() +
                               ".RELATIONSHIP WHERE target_rztid = ? and relation_name = '" + kSuccess + "'";
    return listByObject(parentBV, qmd::kNoDefinitionToList, "listFirstByPostCascadeFromFailGUI",
                        "BusinessView * parentBV",
                        editorCondition("source", "target", kFailure, "NOT IN", successes), 2);
}

ZQRC BusinessView::listFirstByPostCascadeUnconditionalGUI(BusinessView* parentBV) {
    return listByObject(parentBV, qmd::kNoDefinitionToList, "listFirstByPostCascadeUnconditionalGUI",
                        "BusinessView * parentBV",
                        editorCondition("target", "source", kFailure, "in", targetsOf(kSuccess)), 2);
}

ZQRC BusinessView::listFirstByPostCascadeFromUnconditionalGUI(BusinessView* parentBV) {
    return listByObject(parentBV, qmd::kNoDefinitionToList, "listFirstByPostCascadeFromUnconditionalGUI",
                        "BusinessView * parentBV",
                        editorCondition("source", "target", kFailure, "in", sourcesOf(kSuccess)), 2);
}
