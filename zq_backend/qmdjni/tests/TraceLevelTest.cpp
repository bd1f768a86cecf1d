// The binding's one trace level: setQMDTrace writes the exported debugQMD
// and the metadata library's level together.
#include <gtest/gtest.h>

#include "qmdjni.h"
#include "qmdjnitrace.h"
#include "qmdtrace.h"

namespace {

TEST(QmdjniTraceLevel, SetQMDTraceSetsTheExportedAndTheLibrarysLevelTogether) {
    for (int level : {5, 3, 0}) {
        qmdjni::setQMDTrace(level);
        EXPECT_EQ(debugQMD, level);
        EXPECT_EQ(getDebugQMD(), level);
    }
}

}  // namespace
