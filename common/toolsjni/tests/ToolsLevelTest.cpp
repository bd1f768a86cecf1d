// KVTLevel.setKVTLevelInfo (`ctest -R ToolsLevel`): the product's level
// record in the level object's ten fields, and its product id.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ToolsJvm.h"
#include "sqle.h"

namespace toolsjnitest {
namespace {

constexpr const char* kLevelClass = "com/jqz/kvt/common/objmodels/dbobjs/KVTLevel";

using ToolsLevel = ToolsJvmTest;

TEST_F(ToolsLevel, TenFieldsFromTheLevelRecordAndTheProductId) {
    sqle_level_info info{};
    ASSERT_EQ(sqleGetLevelInfo(SQLE_LEVEL_VERSION, &info), 0);
    jobject level = newObject(kLevelClass);
    ASSERT_EQ(callInt(level, kLevelClass, "setKVTLevelInfo", "()I"), 0);
    EXPECT_EQ(intField(level, "instanceWordWidth"), info.instance_word_width);
    EXPECT_EQ(stringField(level, "productid"), "SQL08015");
    EXPECT_EQ(stringField(level, "internalReleaseNum"), std::string(info.internal_release));
    EXPECT_EQ(stringField(level, "pad"), "");
    EXPECT_EQ(stringField(level, "KVTvrmf"), std::string(info.version_text));
    EXPECT_EQ(stringField(level, "bldLevel"), std::string(info.build_level));
    EXPECT_EQ(stringField(level, "ptf"), std::string(info.fix_text));
    EXPECT_EQ(intField(level, "fixpackNum"), info.fixpack_num);
    EXPECT_EQ(stringField(level, "fixpackNumStr"), std::string(info.fixpack_text));
    EXPECT_EQ(intField(level, "dateAsInt"), info.build_date);
    // The record's texts are what the product's level says, not empty ones.
    EXPECT_NE(stringField(level, "KVTvrmf"), "");
    EXPECT_GT(intField(level, "dateAsInt"), 20000000);
}

}  // namespace
}  // namespace toolsjnitest
