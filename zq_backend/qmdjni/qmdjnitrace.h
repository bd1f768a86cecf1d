// The binding's trace level: one level, held in the exported debugQMD and,
// for the metadata library and the binding's own reads, in qmd's level
// (getDebugQMD, qmdtrace.h).
#pragma once

namespace qmdjni {

// Sets debugQMD and the metadata library's level together.
void setQMDTrace(int level);

}  // namespace qmdjni
