// The steps by their place in the data flow: those writing into the tables
// of a target, and the ends of the flow, the steps whose output no step
// reads. A consumed table is one that some step reads (BV_TO_Input_DR).
// None of these lists applies security rules.
#include "BusinessView.h"
#include "InformationResource.h"
#include "Subject.h"
#include "ZQConfiguration.h"
#include "bvmodule.h"
#include "qmdfailure.h"

namespace {

ZQSTRING relationship() { return ZQConfiguration::getPrefix() + ".relationship"; }

// The tables of the target (parameter: its id).
ZQSTRING targetTables() {
    return "(select target_rztid from " + relationship() +
           " where source_rztid = ? and relation_name = 'IR_TO_DR_Rel')";
}

// The steps writing a consumed table.
ZQSTRING writingConsumed() {
    const ZQSTRING r = relationship();
    return "(select source_rztid from " + r + " where relation_name = 'BV_TO_Output_DR' and target_rztid in " +
           "(select target_rztid from " + r + " where relation_name = 'BV_TO_Input_DR'))";
}

// The relationship table joins the step table (after it in the FROM list)
// on its source: each qualifying row of it is one row of the list. The
// list's own columns are all the step table's.
ZQSTRING joinedRows(const char* relations) {
    return " , " + relationship() + " rel WHERE rel.source_rztid = rztid and rel." + relations +
           " and rel.target_rztid in " + targetTables();
}

// The ends of the flow in a target: writers of its tables that write no
// consumed table.
ZQSTRING ends() {
    return joinedRows("relation_name = 'BV_TO_Output_DR'") + " and rztid not in " + writingConsumed();
}

ZQRC noTarget(const char* method) { return qmd::failure(qmd::kNoDefinitionToList, kBVModule, method); }

}  // namespace

ZQRC BusinessView::listFirstTargetIR(InformationResource* targetir) {
    constexpr const char* kMethod = "BusinessView::listFirstTargetIR";
    if (!targetir) return noTarget(kMethod);
    // A step comes once for each of its rows to the target's tables; by
    // name, so that a caller's walk is the same on every back end.
    return openList({.method = kMethod,
                     .signature = "BusinessView::listFirstTargetIR(InformationResource * targetir)",
                     .where = joinedRows("relation_name in ('BV_TO_Output_DR', 'BV_TO_UDPManagedDR')") +
                              " order by name",
                     .ids = {targetir->getDIRId()}});
}

ZQRC BusinessView::listFirstTop(InformationResource* targetir) {
    constexpr const char* kMethod = "BusinessView::listFirstTop";
    if (!targetir) return noTarget(kMethod);
    return openList({.method = kMethod,
                     .signature = "BusinessView::listFirstTop(InformationResource * targetir)",
                     .where = ends(),
                     .ids = {targetir->getDIRId()}});
}

ZQRC BusinessView::listFirstBottom(InformationResource* targetir) {
    constexpr const char* kMethod = "BusinessView::listFirstBottom";
    if (!targetir) return noTarget(kMethod);
    return openList({.method = kMethod,
                     .signature = "BusinessView::listFirstBottom(InformationResource * targetir)",
                     .where = ends(),
                     .ids = {targetir->getDIRId()}});
}

ZQRC BusinessView::listFirstTopBySubject(Subject* subjectInput) {
    constexpr const char* kMethod = "BusinessView::listFirstTopBySubject";
    if (!subjectInput) return noTarget(kMethod);
    // Steps without a target table write no consumed table: they count.
    return openList({.method = kMethod,
                     .signature = "BusinessView::listFirstTopBySubject(Subject * subjectInput)",
                     .where = " WHERE rztid in (select target_rztid from " + relationship() +
                              " WHERE source_rztid = ? and relation_name = 'COLL_TO_BV') AND rztid NOT IN " +
                              writingConsumed(),
                     .ids = {subjectInput->getDIRId()}});
}
