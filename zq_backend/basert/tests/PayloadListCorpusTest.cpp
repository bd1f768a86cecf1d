// Replays the payload-list fuzzer's corpus through the readers, in every build.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <vector>

#include "payloadlistcheck.h"
#include "targetpaths.h"

namespace {

TEST(FuzzPayloadListCorpus, EveryInputKeepsTheReadersProperties) {
    std::set<int> acceptedKinds;
    std::size_t inputs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(ZQ_PAYLOAD_CORPUS)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<unsigned char> data{std::istreambuf_iterator<char>(in), {}};
        const PayloadListCheck result = checkPayloadListInput(data.data(), data.size());
        EXPECT_EQ(result.failure, "") << entry.path();
        if (result.accepted) acceptedKinds.insert(result.kind);
        ++inputs;
    }
    EXPECT_GT(inputs, 0u);
    // The corpus reaches past the count of every kind.
    EXPECT_EQ(acceptedKinds.size(), static_cast<std::size_t>(kPayloadListKinds));
}

}  // namespace
