// The steps that read from a source or target definition.
#include "BusinessView.h"
#include "ZQConfiguration.h"

// irID fills the one parameter marker as the target of BV_TO_SourceIR, and the subselect yields
// the relationship's sources, so the lookup runs from a source definition back to its steps.
ZQRC BusinessView::listFirstSourceIR(DIRId& irID) {
    constexpr const char* kMethod = "BusinessView::listFirstSourceIR";
    return openList({.method = kMethod,
                     .signature = "BusinessView::listFirstSourceIR(DIRId & irID)",
                     .where = " where rztid in (select source_rztid from " + ZQConfiguration::getPrefix() +
                              ".relationship where relation_name='BV_TO_SourceIR' and target_rztid = ?) order by name",
                     .ids = {irID}});
}
