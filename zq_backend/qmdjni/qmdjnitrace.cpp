/*
 * Keeps the exported debugQMD and the metadata library's level equal by writing both in
 * setQMDTrace, while the resource-string trace reads the library's level.
 */
#include "qmdjnitrace.h"

#include "qmdjni.h"
#include "qmdtrace.h"
#include "trace.h"

extern "C" {

JNIEXPORT int debugQMD = 0;

JNIEXPORT void RZT2GetResourceString(long, char16_t*, long, unsigned long*) {
    if (getDebugQMD() > 3)
        traceEnter(kQmdTs,
                   "RZT2GetResourceString(ZQLONG lResourceID,ZQCHAR * pcRetString,ZQLONG MaxLength,"
                   "ZQULONG * plRetCode)");
}

}  // extern "C"

namespace qmdjni {

void setQMDTrace(int level) {
    debugQMD = level;
    setDebugQMD(level);
}

}  // namespace qmdjni
