// The foreign keys of a step's old target table given to the table that a
// deep copy of the step made.
#include "BusinessView.h"
#include "DataResource.h"
#include "bvmodule.h"
#include "qmdfailure.h"
#include "qmdtrace.h"

ZQRC BusinessView::copyForeignKeys(DataResource* srcres, DataResource* tarres, const ZQSTRING& newirname,
                                   const ZQSTRING& newdrname) {
    QmdTrace trace(
        "BusinessView::copyForeignKeys(DataResource * srcres,DataResource * tarres,const ZQSTRING & "
        "newirname,const ZQSTRING & newdrname)");
    if (!srcres || !tarres)
        return qmd::failure(qmd::kNullObject, kBVModule, "BusinessView::copyForeignKeys", {kBVClass, "DataResource"});
    // A key without column pairs is refused (3775) once the new key is
    // stored: the step's copy does not take a key it cannot match.
    return tarres->copyForeignKeys(srcres, tarres, newirname, newdrname, true);
}
