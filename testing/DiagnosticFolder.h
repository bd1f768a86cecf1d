// A test binary's diagnostic log in a scratch folder of its own for the
// whole run: tests that feed damaged input get their dumps there, not on
// standard error. Register it once per binary, at namespace scope:
//
//   const auto* const g_diagnostics = zqtest::divertDiagnostics("imagediag");
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "ScratchFolder.h"
#include "sqlt.h"

namespace zqtest {

class DiagnosticFolder : public testing::Environment {
public:
    explicit DiagnosticFolder(std::string prefix) : prefix_(std::move(prefix)) {}
    void SetUp() override {
        folder_ = std::make_unique<ScratchFolder>(prefix_);
        sqltSetDiagPath(folder_->path().c_str());
    }
    void TearDown() override {
        sqltSetDiagPath(nullptr);
        folder_.reset();
    }

private:
    std::string prefix_;
    std::unique_ptr<ScratchFolder> folder_;
};

inline testing::Environment* divertDiagnostics(const char* prefix) {
    return testing::AddGlobalTestEnvironment(new DiagnosticFolder(prefix));
}

}  // namespace zqtest
