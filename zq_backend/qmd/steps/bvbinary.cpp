// The step's binary value "BLOBDATA": read from the control database once
// per step object, on first use, and kept; a set replaces it in memory and
// the step's next create or update writes it.
#include "BusinessView.h"
#include "qmdtrace.h"
#include "trace.h"

namespace {

// The getters write only the enter line.
void traceGetter(const char* signature) {
    if (getDebugQMD() > 3) traceEnter(kQmdTs, signature);
}

}  // namespace

long BusinessView::getBLOBDATALength(ZQRC& rc) {
    traceGetter("BusinessView::getBLOBDATALength(ZQRC & rc)");
    return blobData.getLength(rc);
}

const unsigned char* BusinessView::getBLOBDATA(ZQRC& rc) {
    traceGetter("BusinessView::getBLOBDATA(ZQRC & rc)");
    return blobData.getData(rc);
}

ZQRC BusinessView::setBLOBDATA(long length, const void* newBLOBDATA) {
    QmdTrace trace("BusinessView::setBLOBDATA(ZQLONG length, const void * newBLOBDATA)");
    blobData.setData(length, newBLOBDATA);
    return ZQRC();
}
