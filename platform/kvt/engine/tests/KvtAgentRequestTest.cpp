// The request block and its frame: a block flattened and read back, its
// answer byte-exact, and frames whose counts or lengths lie refused before
// anything is allocated; the replay of the channel request fuzzer's corpus.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "channelrequestcheck.h"
#include "fuzzcorpus.h"
#include "kvtchannel.h"
#include "kvtfault.h"
#include "kvtnumbers.h"
#include "sqle.h"
#include "targetpaths.h"

namespace {

// A block of its own memory: triplet 0 the sqlca, then the triplets given.
struct Block {
    explicit Block(uint16_t type, std::vector<std::pair<uint32_t, std::string>> triplets)
        : values(std::move(triplets)), memory((sizeof(sqle_kvtra) + (values.size() + 1) * sizeof(sqle_kvtra_triplet)) / 8 + 1) {
        request = reinterpret_cast<sqle_kvtra*>(memory.data());
        kvtRequestInit(request, type, uint16_t(values.size() + 1));
        request->triplet[0] = {uint32_t(sizeof ca), SQLE_KVTRA_SQLCA, &ca};
        for (size_t k = 0; k < values.size(); ++k)
            request->triplet[k + 1] = {uint32_t(values[k].second.size()), values[k].first, values[k].second.data()};
    }
    std::vector<uint8_t> frame() const {
        std::vector<uint8_t> bytes(KVT_CHANNEL_MAX_BODY);
        uint32_t length = 0;
        EXPECT_EQ(kvtRequestToFrame(request, bytes.data(), uint32_t(bytes.size()), &length), 0);
        bytes.resize(length);
        return bytes;
    }
    sqlca ca{};
    std::vector<std::pair<uint32_t, std::string>> values;
    std::vector<uint64_t> memory;
    sqle_kvtra* request;
};

TEST(KvtAgentRequest, HeaderIsAsDatautilWritesIt) {
    Block b(SQLE_REQUEST_LOAD, {{SQLE_KVTRA_TEXT_IN, "T1"}, {SQLE_KVTRA_U32_OUT, "0000"}});
    EXPECT_EQ(std::string(b.request->eyeCatcher, 8), "SQLKVTRA");
    EXPECT_EQ(b.request->totalLength, 20u + 12u * 3u);
    EXPECT_EQ(b.request->releaseLevel, 262);
    EXPECT_EQ(b.request->secondWord, 2);
    EXPECT_EQ(b.request->requestType, SQLE_REQUEST_LOAD);
    EXPECT_EQ(b.request->count, 3);
}

TEST(KvtAgentRequest, FrameReadsBackWithCopiedInputsAndRoomOfItsOwn) {
    Block b(SQLE_REQUEST_LOAD, {{SQLE_KVTRA_TEXT_IN, "SCHEMA.T"},
                                {SQLE_KVTRA_U16_IN, std::string("\x07\x00", 2)},
                                {SQLE_KVTRA_U32_OUT, "wxyz"},
                                {SQLE_KVTRA_U32_INOUT, "\x01\x02\x03\x04"}});
    std::vector<uint8_t> frame = b.frame();
    // Only inputs carry bytes: 8 of header, 8 per triplet, the input bytes.
    EXPECT_EQ(frame.size(), 8u + 5 * 8u + 8 + 2 + 4);
    sqle_kvtra* read = nullptr;
    ASSERT_EQ(kvtRequestFromFrame(frame.data(), uint32_t(frame.size()), &read), 0);
    ASSERT_EQ(read->count, 5);
    EXPECT_EQ(read->requestType, SQLE_REQUEST_LOAD);
    EXPECT_EQ(read->totalLength, 20u + 12u * 5u);
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(read->triplet[k].kind, b.request->triplet[k].kind) << k;
        EXPECT_EQ(read->triplet[k].length, b.request->triplet[k].length) << k;
        const auto* data = static_cast<const uint8_t*>(read->triplet[k].data);
        EXPECT_TRUE(data < frame.data() || data >= frame.data() + frame.size()) << "triplet " << k << " points into the frame";
    }
    EXPECT_EQ(std::memcmp(read->triplet[1].data, "SCHEMA.T", 8), 0);
    EXPECT_EQ(std::memcmp(read->triplet[4].data, "\x01\x02\x03\x04", 4), 0);
    EXPECT_EQ(std::memcmp(read->triplet[3].data, "\0\0\0\0", 4), 0) << "an output's room starts zeroed";
    // The answer: the sqlca, then every output's room, back into the caller's block.
    static_cast<sqlca*>(read->triplet[0].data)->sqlcode = -2554;
    std::memcpy(read->triplet[3].data, "OUT!", 4);
    std::memcpy(read->triplet[4].data, "BOTH", 4);
    std::vector<uint8_t> answer(KVT_CHANNEL_MAX_BODY);
    uint32_t length = 0;
    ASSERT_EQ(kvtRequestAnswerToFrame(read, answer.data(), uint32_t(answer.size()), &length), 0);
    EXPECT_EQ(length, 136u + 4 + 4);
    ASSERT_EQ(kvtRequestAnswerFromFrame(answer.data(), length, b.request), 0);
    EXPECT_EQ(b.ca.sqlcode, -2554);
    EXPECT_EQ(b.values[2].second, "OUT!");
    EXPECT_EQ(b.values[3].second, "BOTH");
    EXPECT_EQ(b.values[0].second, "SCHEMA.T") << "inputs are not written back";
    EXPECT_EQ(kvtRequestAnswerFromFrame(answer.data(), length - 1, b.request), SQLE_REQUEST_NOT_VALID);
    kvtRequestFree(read);
}

// The frame's first allocation would fail: a refusal with the frame's own
// code shows that nothing was allocated for it.
TEST(KvtAgentRequest, LyingFramesAreRefusedBeforeAnyAllocation) {
    auto frame = [](uint32_t type, uint16_t count, std::vector<std::tuple<uint32_t, uint32_t, std::string>> t) {
        std::vector<uint8_t> b(8);
        std::memcpy(b.data(), &type, 4);
        const uint16_t level = 262;
        std::memcpy(b.data() + 4, &level, 2);
        std::memcpy(b.data() + 6, &count, 2);
        for (auto& [kind, length, bytes] : t) {
            const size_t at = b.size();
            b.resize(at + 8);
            std::memcpy(b.data() + at, &kind, 4);
            std::memcpy(b.data() + at + 4, &length, 4);
            b.insert(b.end(), bytes.begin(), bytes.end());
        }
        return b;
    };
    const auto sq = std::make_tuple(uint32_t(SQLE_KVTRA_SQLCA), 136u, std::string());
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int code;
    };
    const std::vector<Case> cases = {
        {"a count beyond the frame", frame(5, 0xFFFF, {sq}), SQLE_REQUEST_NOT_VALID},
        {"a count above the triplets", frame(5, 3, {sq, {SQLE_KVTRA_TEXT_IN, 1, "x"}}), SQLE_REQUEST_NOT_VALID},
        {"an input longer than the frame", frame(5, 2, {sq, {SQLE_KVTRA_TEXT_IN, 0xFFFFFFF0u, "abc"}}), SQLE_REQUEST_NOT_VALID},
        {"bytes after the last triplet", [&] { auto b = frame(5, 1, {sq}); b.push_back(0); return b; }(), SQLE_REQUEST_NOT_VALID},
        {"a kind without direction", frame(5, 2, {sq, {0x00000001, 1, "x"}}), SQLE_REQUEST_NOT_VALID},
        {"triplet 0 not the sqlca", frame(5, 1, {{SQLE_KVTRA_TEXT_IN, 1, "x"}}), SQLE_REQUEST_NOT_VALID},
        {"no triplets", frame(5, 0, {}), SQLE_REQUEST_NOT_VALID},
        {"a type beyond 16 bits", frame(0x10000, 1, {sq}), SQLE_REQUEST_NOT_VALID},
        {"a header cut short", {1, 2, 3}, SQLE_REQUEST_NOT_VALID},
        {"outputs beyond one frame", frame(5, 3, {sq, {SQLE_KVTRA_OUTPUT | 1, 40000, ""}, {SQLE_KVTRA_OUTPUT | 1, 40000, ""}}),
         SQLE_REQUEST_TOO_LARGE},
        {"an output of 4 GB", frame(5, 2, {sq, {SQLE_KVTRA_U32_OUT, 0xFFFFFFFFu, ""}}), SQLE_REQUEST_TOO_LARGE},
    };
    for (const Case& c : cases) {
        kvtFaultReset();
        kvtFaultFailAllocation(1, nullptr, 0);
        sqle_kvtra* read = reinterpret_cast<sqle_kvtra*>(1);
        EXPECT_EQ(kvtRequestFromFrame(c.bytes.data(), uint32_t(c.bytes.size()), &read), c.code) << c.what;
        EXPECT_EQ(read, nullptr) << c.what;
    }
    // A sound frame does reach the allocation, which then fails.
    kvtFaultReset();
    kvtFaultFailAllocation(1, nullptr, 0);
    const auto good = frame(5, 1, {sq});
    sqle_kvtra* read = nullptr;
    EXPECT_EQ(kvtRequestFromFrame(good.data(), uint32_t(good.size()), &read), SQLO_NO_MEMORY);
    kvtFaultReset();
}

TEST(KvtAgentRequest, BlockTooLargeForAFrameIsRefused) {
    Block b(SQLE_REQUEST_LOAD, {{SQLE_KVTRA_TEXT_IN, std::string(KVT_CHANNEL_MAX_BODY, 'x')}});
    std::vector<uint8_t> bytes(2 * KVT_CHANNEL_MAX_BODY);
    uint32_t length = 0;
    EXPECT_EQ(kvtRequestToFrame(b.request, bytes.data(), uint32_t(bytes.size()), &length), SQLE_REQUEST_TOO_LARGE);
}

TEST(KvtAgentRequestFuzzCorpus, EveryInputKeepsTheReadersRules) {
    int accepted = 0, refused = 0;
    for (const auto& input : zqtest::corpusInputs(std::string(ZQ_FUZZ_CORPUS) + "/channelrequest")) {
        const ChannelRequestCheck result = checkChannelRequestInput(input.data.data(), input.data.size());
        EXPECT_EQ(result.failure, "") << input.name;
        ++(result.accepted ? accepted : refused);
    }
    EXPECT_GT(accepted, 0);
    EXPECT_GT(refused, 0);
}

}  // namespace
