// The steps by a table they fill: as their target or through their program.
#include "BusinessView.h"
#include "DataResource.h"
#include "ZQConfiguration.h"
#include "bvmodule.h"
#include "qmdfailure.h"

ZQRC BusinessView::listFirstByTargetUDP(DataResource* table) {
    constexpr const char* kMethod = "BusinessView::listFirstByTargetUDP";
    if (!table) return qmd::failure(qmd::kNotStored, kBVModule, kMethod);
    // The states in their own order, not in the order of their texts.
    return openList({.method = kMethod,
                     .signature = kMethod,
                     .where = " where rztid in (select source_rztid from " + ZQConfiguration::getPrefix() +
                              ".relationship where (relation_name='BV_TO_Output_DR' or "
                              "relation_name='BV_TO_UDPManagedDR') and target_rztid = ?) order by case status "
                              "when 'Development' then 1 when 'Test' then 2 when 'Production' then 3 else 0 end",
                     .ids = {table->getDIRId()}});
}
