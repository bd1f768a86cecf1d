// The most advanced state among the steps that write or manage a table.
#include "BusinessView.h"
#include "qmdtrace.h"

BusinessView::statusEnum BusinessView::getHighestStatus(DataResource* dr, ZQRC& rc) {
    QmdTrace trace("BusinessView::getHighestStatus(DataResource * dr,ZQRC & rc)");
    BusinessView writer;
    statusEnum highest = Development;
    for (rc = writer.listFirstByTargetUDP(dr); rc == 0; rc = writer.listNext()) {
        if (writer.getStatus() == Production) {
            rc = ZQRC();
            return Production;
        }
        if (writer.getStatus() == Test) highest = Test;
    }
    if (DIRBase::isNotFound(rc)) rc = ZQRC();
    return highest;
}
