// Replays the message fuzzer's corpus through the unpacking of every
// message class, in every build.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <vector>

#include "messagecheck.h"
#include "targetpaths.h"

namespace {

TEST(FuzzMessageCorpus, EveryInputKeepsTheUnpackingProperties) {
    std::set<int> acceptedKinds;
    std::set<int> refusedKinds;
    std::size_t inputs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(ZQ_MESSAGE_CORPUS)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<unsigned char> data{std::istreambuf_iterator<char>(in), {}};
        const MessageCheck result = checkMessageInput(data.data(), data.size());
        EXPECT_EQ(result.failure, "") << entry.path();
        (result.accepted ? acceptedKinds : refusedKinds).insert(result.kind);
        ++inputs;
    }
    EXPECT_GT(inputs, 0u);
    // The corpus reaches both the end and a refusal of every class.
    EXPECT_EQ(acceptedKinds.size(), static_cast<std::size_t>(kMessageKinds));
    EXPECT_EQ(refusedKinds.size(), static_cast<std::size_t>(kMessageKinds));
}

}  // namespace
