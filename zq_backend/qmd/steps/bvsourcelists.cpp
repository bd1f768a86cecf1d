// The steps by a source or target definition: those that read from it, and
// those that write to one of its tables.
#include "BusinessView.h"
#include "InformationResource.h"
#include "ZQConfiguration.h"
#include "qmdfailure.h"

ZQRC BusinessView::listFirstSourceIR(DIRId& irID) {
    constexpr const char* kMethod = "BusinessView::listFirstSourceIR";
    return openList({.method = kMethod,
                     .signature = "BusinessView::listFirstSourceIR(DIRId & irID)",
                     .where = " where rztid in (select source_rztid from " + ZQConfiguration::getPrefix() +
                              ".relationship where relation_name='BV_TO_SourceIR' and target_rztid = ?) order by name",
                     .ids = {irID}});
}

ZQRC BusinessView::listFirstTargetIR(InformationResource* targetir) {
    constexpr const char* kMethod = "BusinessView::listFirstTargetIR";
    if (!targetir) return qmd::failure(qmd::kNoDefinitionToList, "QMDPBUSV", kMethod);
    const ZQSTRING rel = ZQConfiguration::getPrefix() + ".relationship";
    return openList({.method = kMethod,
                     .signature = "BusinessView::listFirstTargetIR(InformationResource * targetir)",
                     .where = " where rztid in (select source_rztid from " + rel +
                              " where (relation_name='BV_TO_Output_DR' or relation_name='BV_TO_UDPManagedDR') and "
                              "target_rztid in (select target_rztid from " + rel +
                              " where relation_name='IR_TO_DR_Rel' and source_rztid = ?)) order by name",
                     .ids = {targetir->getDIRId()}});
}
