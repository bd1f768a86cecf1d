/*
 * Hands one body to the reader that the first byte selects and, when it is accepted, tests what
 * was read. UTILITY bodies go the longest way: measured, built, written again, answered, and the
 * answer read into a second block. Database bodies are put together again from their fields and
 * compared with the input, while CONNECT bodies are checked for text lengths and for the password
 * left after a refusal. A refusal by itself is no failure.
 */
#include "channelrequestcheck.h"

#include <cstring>
#include <string>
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
    // The block is built from the same bytes that were measured, since its size holds for them
    // alone. Words of 64 bits give the block its alignment; 44 bytes take (44 + 7) / 8 = 6 words.
    sqle_kvtra* request = kvt::agent::buildRequest(data, measured, memory.data());
    if (request->triplet[0].kind != SQLE_KVTRA_SQLCA) r.failure = "triplet 0 is not the sqlca";
    // Three triplets, for instance, must give 20 + 12 * 3 = 56.
    if (request->totalLength != uint32_t(SQLE_KVTRA_HEADER_SIZE + SQLE_KVTRA_TRIPLET_SIZE * request->count))
        r.failure = "a total length other than 20 + 12 x count";
    // The spare byte leaves room for a frame one byte too long, which then shows as a wrong
    // length.
    std::vector<std::uint8_t> again(size + 1);
    std::uint32_t length = 0;
    if (kvt::agent::writeFrame(*request, again.data(), again.size(), &length) != 0 || length != size ||
        std::memcmp(again.data(), data, size) != 0)
        r.failure = "the request written again differs from its frame";
    // Fill the outputs, answer, and read the answer into a second block.
    for (std::uint16_t k = 0; k < request->count; ++k)
        if (kvt::agent::isOutput(request->triplet[k].kind))
            std::memset(request->triplet[k].data, 0x5A + k, request->triplet[k].length);
    // Set after the outputs are filled, because the fill would overwrite it if triplet 0 counts as
    // an output.
    static_cast<sqlca*>(request->triplet[0].data)->sqlcode = -901;
    std::vector<std::uint8_t> answer(measured.answerBytes + kvt::agent::kSqlcaBytes);
    if (measured.answerBytes > KVT_REQUEST_MAX_ANSWER) r.failure = "an answer larger than a frame";
    if (kvt::agent::writeAnswer(*request, answer.data(), answer.size(), &length) != 0 || length != measured.answerBytes)
        r.failure = "the answer is not its measured size";
    // A fresh zeroed block, so outputs found in it must come from the answer and not from the fill
    // above.
    std::vector<std::uint64_t> second((measured.blockBytes + 7) / 8);
    sqle_kvtra* back = kvt::agent::buildRequest(data, measured, second.data());
    if (kvt::agent::readAnswer(answer.data(), length, *back) != 0) r.failure = "the answer does not read back";
    else if (static_cast<sqlca*>(back->triplet[0].data)->sqlcode != -901) r.failure = "the sqlca is lost";
    // Starts at 1 because triplet 0 was judged by its sqlcode. The fill differs between
    // neighbouring triplets, so outputs swapped between them are noticed.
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
        // Goes over the whole array rather than up to the first zero, so leftovers behind an early
        // terminator count too.
        for (char c : request.password)
            if (c) r.failure = "a refused CONNECT leaves its password";
        return r;
    }
    r.accepted = true;
    const std::size_t alias = std::strlen(request.alias);
    if (alias == 0 || alias > 8) r.failure = "an alias outside 1 to 8 bytes";
    if (std::strlen(request.user) > KVT_CHANNEL_MAX_USER || std::strlen(request.password) > KVT_CHANNEL_MAX_PASSWORD)
        r.failure = "a text longer than its field";
    // An accepted request still holds its password, which is wiped before the object goes out of
    // scope.
    kvt::agent::wipePassword(request);
    return r;
}

// Writes a two-byte length, low byte first, and then the text without its zero: "AB" becomes 02 00
// 41 42.
void putText(std::vector<std::uint8_t>& out, const char* text) {
    const std::size_t n = std::strlen(text);
    out.push_back(std::uint8_t(n));
    out.push_back(std::uint8_t(n >> 8));
    out.insert(out.end(), text, text + n);
}

// A database body accepted is its texts (each within its field, none
// empty that must be there) and, written again, the input's bytes.
ChannelRequestCheck checkDatabaseBody(unsigned which, const std::uint8_t* data, std::size_t size) {
    ChannelRequestCheck r;
    std::vector<std::uint8_t> again;
    char alias[9];
    std::string first;  // a copy: the requests end with their branches
    if (which == 0) {
        kvt::agent::CreateDbRequest request;
        if (kvt::agent::readCreateDb(data, size, request) != 0) return r;
        // The order must be that of the body, because the result is compared with the input byte
        // for byte.
        for (const char* text : {request.name, request.alias, request.path, request.codeSet, request.territory})
            putText(again, text);
        first = request.name;
    } else if (which == 1) {
        kvt::agent::DropDbRequest request;
        if (kvt::agent::readDropDb(data, size, request) != 0) return r;
        putText(again, request.name);
        putText(again, request.path);
        first = request.name;
    } else if (which == 2) {
        if (kvt::agent::readAlias(data, size, alias) != 0) return r;
        putText(again, alias);
        first = alias;
    } else {
        kvt::agent::QuiesceRequest request;
        if (kvt::agent::readQuiesce(data, size, request) != 0) return r;
        putText(again, request.alias);
        again.push_back(std::uint8_t(request.flags));
        again.push_back(std::uint8_t(request.flags >> 8));
        first = request.alias;
        if (request.flags > 3) r.failure = "quiesce flags outside immediate and force";
    }
    r.accepted = true;
    const std::size_t n = first.size();
    if (n == 0 || n > 8) r.failure = "a name outside 1 to 8 bytes";
    // The comparison covers the length as well, so a body with bytes left over after its last
    // field fails if the reader accepts it.
    if (again != std::vector<std::uint8_t>(data, data + size)) r.failure = "a body written again differs from its bytes";
    return r;
}

}  // namespace

ChannelRequestCheck checkChannelRequestInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return {};
    if (data[0] & 1) return checkConnect(data + 1, size - 1);
    // 0x0A has bit 0 clear and bit 1 set, and (0x0A >> 2) & 3 = 2 selects the alias reader.
    if (data[0] & 2) return checkDatabaseBody((data[0] >> 2) & 3, data + 1, size - 1);
    return checkUtility(data + 1, size - 1);
}
