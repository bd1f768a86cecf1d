// The library's one entry: the release check, then the wrapper.
#include "drdatrace.h"
#include "drdawrap.h"
#include "kvtexport.h"
#include "sqlqg.h"

using namespace drda;

namespace {

constexpr const char* kReleaseText =
    "KVT is at a different release or fix pack level than\n"
    "this wrapper library.  Please install the correct\n"
    "release and fix pack of KVT or update the the wrapper\n"
    "library.  If the wrapper library was created by a\n"
    "vxklink script, then you might need to run the vxklink\n"
    "script again.";

}  // namespace

// The caller gets only a pointer, so each failure path records its code in the trace before it
// returns nullptr.
extern "C" KVT_EXPORT FencedRelational_Wrapper* FencedWrapper_Hook() {
    Trace trace(kFnHook);
    const int32_t engine = Wrapper_Utilities::get_kvt_release();
    // The releases must match exactly. A mismatch ends here before any wrapper is made, and both
    // numbers go to the log so the two sides can be compared.
    if (engine != DRDA_WRAPPER_RELEASE) {
        trace.result(Wrapper_Utilities::report_error("sqlvxuvr", -901, 1, -1,
                                                     "KVT release is different than wrapper release"));
        logText(kFnHook, 1, kReleaseText);
        const int32_t wrapper = DRDA_WRAPPER_RELEASE;
        sqlt_logerr_data("KVT release: ", &engine, sizeof engine, SQLT_LEVEL_ERROR);
        sqlt_logerr_data("Wrapper release: ", &wrapper, sizeof wrapper, SQLT_LEVEL_ERROR);
        return nullptr;
    }
    int rc = 0;
    auto* wrapper = new (&rc) sqlqg_drda_wrapper(&rc);
    // The constructor reports failure through rc, so a non-null pointer alone doesn't mean
    // success: a half-built wrapper is deleted here and never reaches the caller.
    if (wrapper && rc != 0) {
        trace.result(rc);
        delete wrapper;
        return nullptr;
    }
    if (!wrapper) {
        // A null without a code is traced as -1822, so this failure can't be recorded as 0.
        trace.result(rc != 0 ? rc : sqlqgError("sqlqg_drda_wrapper", -1822, 1, -1, "Null wrapper created"));
        return nullptr;
    }
    return wrapper;
}
