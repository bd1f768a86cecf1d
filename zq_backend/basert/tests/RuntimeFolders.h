// A test's own registry, log folder and catalogue folder below one scratch
// folder, named through the environment variables the runtime reads, which
// are unset again afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "ScratchFolder.h"

class RuntimeFolders : public testing::Test {
protected:
    void SetUp() override {
        setenv("ZQ_REGISTRY_ROOT", scratch_.folder("registry").c_str(), 1);
        setenv("ZQS_LOGGING", scratch_.folder("log").c_str(), 1);
        setenv("ZQ_MSG_DIR", scratch_.folder("msg").c_str(), 1);
    }
    void TearDown() override {
        for (const char* v : {"ZQ_REGISTRY_ROOT", "ZQS_LOGGING", "ZQ_MSG_DIR"}) unsetenv(v);
    }
    // Writes a catalogue "<stem>.msg" into the catalogue folder.
    void writeCatalogue(const std::string& stem, const std::string& lines) {
        scratch_.write("msg/" + stem + ".msg", lines);
    }
    std::string readLog(const std::string& name) const { return scratch_.read("log/" + name); }

    const zqtest::ScratchFolder scratch_{"zqscratch"};
    const std::filesystem::path base_ = scratch_.path();
};
