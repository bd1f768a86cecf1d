// Replays the table-description fuzzer's corpus through the reader, in every
// build.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "tabledescriptioncheck.h"
#include "targetpaths.h"

namespace {

TEST(TableDescriptionCorpus, EveryInputKeepsTheReadersProperties) {
    size_t inputs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(ZQ_TABLEDESCRIPTION_CORPUS)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<unsigned char> data{std::istreambuf_iterator<char>(in), {}};
        // An empty string means that the input passed. Other text is printed with the path, and
        // the loop still goes on to the next file.
        EXPECT_EQ(checkTableDescriptions(data.data(), data.size()), "") << entry.path();
        ++inputs;
    }
    // Without this floor, an empty corpus directory would run no check and still pass.
    EXPECT_GE(inputs, 5u);
}

}  // namespace
