// Test support for the tag file writer: a tag file of the test's own in a
// scratch folder, its bytes, and its tag sets as the import reads them.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "ScratchFolder.h"
#include "TagFileRun.h"
#include "Tag_File.h"

namespace zqtest {

class TagFileTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(file_.init(path_), 0) << path_; }

    // The tag file as written so far, byte for byte.
    std::string written() {
        EXPECT_EQ(file_.flush(), 0);
        return folder_.read("exp.tag");
    }
    // The tag file closed, then read by the import's reader.
    TagFileRun readBack() {
        EXPECT_EQ(file_.clean_up(), 0);
        return readTagFile(path_, folder_.folder("log"));
    }

    ScratchFolder folder_{"tagwriter"};
    std::string path_ = folder_.file("exp.tag");
    Tag_File file_;
};

// The lines joined, each ended with carriage return and line feed.
inline std::string crlfLines(std::initializer_list<std::string> lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

}  // namespace zqtest
