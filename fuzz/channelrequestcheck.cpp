#include "channelrequestcheck.h"

#include <cstring>
#include <vector>

#include "requestframe.h"

namespace {

using kvt::agent::FrameSize;

ChannelRequestCheck checkUtility(const std::uint8_t* data, std::size_t size) {
    ChannelRequestCheck r;
    FrameSize measured;
    if (kvt::agent::measureFrame(data, size, measured) != 0) return r;
    r.accepted = true;
    // The block lives in exactly the bytes measured (the sanitizers see an overrun).
    std::vector<std::uint64_t> memory((measured.blockBytes + 7) / 8);
    sqle_kvtra* request = kvt::agent::buildRequest(data, measured, memory.data());
    if (request->triplet[0].kind != SQLE_KVTRA_SQLCA) r.failure = "triplet 0 is not the sqlca";
    if (request->totalLength != uint32_t(SQLE_KVTRA_HEADER_SIZE + SQLE_KVTRA_TRIPLET_SIZE * request->count))
        r.failure = "a total length other than 20 + 12 x count";
    std::vector<std::uint8_t> again(size + 1);
    std::uint32_t length = 0;
    if (kvt::agent::writeFrame(*request, again.data(), again.size(), &length) != 0 || length != size ||
        std::memcmp(again.data(), data, size) != 0)
        r.failure = "the request written again differs from its frame";
    // Fill the outputs, answer, and read the answer into a second block.
    for (std::uint16_t k = 0; k < request->count; ++k)
        if (kvt::agent::isOutput(request->triplet[k].kind))
            std::memset(request->triplet[k].data, 0x5A + k, request->triplet[k].length);
    static_cast<sqlca*>(request->triplet[0].data)->sqlcode = -901;
    std::vector<std::uint8_t> answer(measured.answerBytes + kvt::agent::kSqlcaBytes);
    if (measured.answerBytes > KVT_REQUEST_MAX_ANSWER) r.failure = "an answer larger than a frame";
    if (kvt::agent::writeAnswer(*request, answer.data(), answer.size(), &length) != 0 || length != measured.answerBytes)
        r.failure = "the answer is not its measured size";
    std::vector<std::uint64_t> second((measured.blockBytes + 7) / 8);
    sqle_kvtra* back = kvt::agent::buildRequest(data, measured, second.data());
    if (kvt::agent::readAnswer(answer.data(), length, *back) != 0) r.failure = "the answer does not read back";
    else if (static_cast<sqlca*>(back->triplet[0].data)->sqlcode != -901) r.failure = "the sqlca is lost";
    for (std::uint16_t k = 1; k < request->count && r.failure.empty(); ++k)
        if (kvt::agent::isOutput(request->triplet[k].kind) &&
            std::memcmp(request->triplet[k].data, back->triplet[k].data, request->triplet[k].length) != 0)
            r.failure = "an output is not read back as written";
    return r;
}

ChannelRequestCheck checkConnect(const std::uint8_t* data, std::size_t size) {
    ChannelRequestCheck r;
    kvt::agent::ConnectRequest request;
    if (kvt::agent::readConnect(data, size, request) != 0) {
        for (char c : request.password)
            if (c) r.failure = "a refused CONNECT leaves its password";
        return r;
    }
    r.accepted = true;
    const std::size_t alias = std::strlen(request.alias);
    if (alias == 0 || alias > 8) r.failure = "an alias outside 1 to 8 bytes";
    if (std::strlen(request.user) > KVT_CHANNEL_MAX_USER || std::strlen(request.password) > KVT_CHANNEL_MAX_PASSWORD)
        r.failure = "a text longer than its field";
    kvt::agent::wipePassword(request);
    return r;
}

}  // namespace

ChannelRequestCheck checkChannelRequestInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return {};
    return (data[0] & 1) ? checkConnect(data + 1, size - 1) : checkUtility(data + 1, size - 1);
}
