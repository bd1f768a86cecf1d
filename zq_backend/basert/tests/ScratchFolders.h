// A test's own registry, log folder and catalogue folder below one temporary
// folder, named through the environment variables the runtime reads, and
// removed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

class ScratchFolders : public testing::Test {
protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        base_ = fs::temp_directory_path() / ("zqscratch." + std::to_string(getpid()));
        fs::remove_all(base_);
        for (const char* sub : {"registry", "log", "msg"}) fs::create_directories(base_ / sub);
        setenv("ZQ_REGISTRY_ROOT", (base_ / "registry").c_str(), 1);
        setenv("ZQS_LOGGING", (base_ / "log").c_str(), 1);
        setenv("ZQ_MSG_DIR", (base_ / "msg").c_str(), 1);
    }
    void TearDown() override {
        for (const char* v : {"ZQ_REGISTRY_ROOT", "ZQS_LOGGING", "ZQ_MSG_DIR"}) unsetenv(v);
        std::filesystem::remove_all(base_);
    }
    // Writes a catalogue "<stem>.msg" into the catalogue folder.
    void writeCatalogue(const std::string& stem, const std::string& lines) {
        std::ofstream(base_ / "msg" / (stem + ".msg")) << lines;
    }
    std::string readLog(const std::string& name) const {
        std::ifstream in(base_ / "log" / name);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::filesystem::path base_;
};
