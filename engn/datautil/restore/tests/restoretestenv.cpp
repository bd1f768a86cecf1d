// The restore tests' diagnostic log goes to a scratch folder of their own:
// the damaged buffers they feed are dumped there, not to standard error.
#include "DiagnosticFolder.h"

namespace {

[[maybe_unused]] testing::Environment* const g_diagnostics = zqtest::divertDiagnostics("restorediag");

}  // namespace
