// The primary key of a step's old target table copied onto the table that
// a deep copy of the step made: the table's own key copy, which takes the
// new key's and its pairs' ids from the control database's allocator.
#include "BusinessView.h"
#include "DataResource.h"
#include "bvmodule.h"
#include "qmdfailure.h"
#include "qmdtrace.h"

ZQRC BusinessView::copyPrimaryKeys(DataResource* srcres, DataResource* tarres, const ZQSTRING& newirname,
                                   const ZQSTRING& newdrname) {
    constexpr const char* kMethod = "BusinessView::copyPrimaryKeys";
    QmdTrace trace(kMethod);
    if (!srcres || !tarres) return qmd::failure(qmd::kNullObject, kBVModule, kMethod, {kBVClass, "copyPrimaryKeys"});
    return tarres->copyPrimaryKeys(srcres, tarres, newirname, newdrname);
}
