// The restore tests' diagnostic log goes to a scratch folder of their own:
// the damaged buffers they feed are dumped there, not to standard error.
#include <gtest/gtest.h>

#include <memory>

#include "ScratchFolder.h"
#include "sqlt.h"

namespace {

class DiagnosticFolder : public testing::Environment {
public:
    void SetUp() override {
        folder_ = std::make_unique<zqtest::ScratchFolder>("restorediag");
        sqltSetDiagPath(folder_->path().c_str());
    }
    void TearDown() override {
        sqltSetDiagPath(nullptr);
        folder_.reset();
    }

private:
    std::unique_ptr<zqtest::ScratchFolder> folder_;
};

[[maybe_unused]] testing::Environment* const g_diagnostics = testing::AddGlobalTestEnvironment(new DiagnosticFolder);

}  // namespace
