// Replays the frame reader fuzzer's corpus through the transport's
// receiving side, in every build.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "framereadercheck.h"
#include "loopbackpeers.h"
#include "targetpaths.h"

namespace {

TEST(FuzzFrameReaderCorpus, EveryInputKeepsTheReadersProperties) {
    const TransportEnvironment environment;
    std::size_t inputs = 0;
    int frames = 0, failures = 0;
    for (const auto& entry : std::filesystem::directory_iterator(ZQ_FRAME_CORPUS)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<unsigned char> data{std::istreambuf_iterator<char>(in), {}};
        const FrameReaderCheck result = checkFrameReaderInput(data.data(), data.size());
        EXPECT_EQ(result.failure, "") << entry.path();
        frames += result.frames;
        failures += result.connections - result.frames;
        ++inputs;
    }
    EXPECT_GT(inputs, 0u);
    // The corpus reaches both ends: frames taken in and connections refused.
    EXPECT_GT(frames, 0);
    EXPECT_GT(failures, 0);
}

}  // namespace
