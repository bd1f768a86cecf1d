// The properties of the transport's frame reader (partframescheck.h).
#include "partframescheck.h"

#include <cstring>
#include <vector>

#include "kvtnumbers.h"
#include "partwire.h"

using kvt::part::InboundStream;

namespace {

// Builds the value from single bytes, low byte first, so neither alignment nor the host's byte
// order matters: 2C 01 00 00 gives 300.
uint32_t get32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

}  // namespace

PartFramesCheck checkPartFramesInput(const std::uint8_t* data, std::size_t size) {
    PartFramesCheck check;
    if (size == 0) return check;
    const auto side = (data[0] & 1) ? InboundStream::Side::Requester : InboundStream::Side::Node;
    InboundStream stream(side);
    // expected collects the bodies accepted as data, handed what the reader gave out; they are
    // compared once, after the final drain.
    std::vector<uint8_t> expected, handed;
    bool refused = false, first = true, sawData = false;
    int replies = 0;
    std::size_t at = 1;
    // Keeps the first reason only, since later ones may just follow from it.
    auto fail = [&](const std::string& why) {
        if (check.failure.empty()) check.failure = why;
    };
    auto handOut = [&](std::size_t n) {
        // The room is exactly n bytes, so a reader that writes more than it was asked for is
        // caught. n may exceed what is held; got then tells how much arrived.
        std::vector<uint8_t> room(n);
        const std::size_t got = stream.read(room.data(), n);
        handed.insert(handed.end(), room.begin(), room.begin() + std::ptrdiff_t(got));
    };
    while (at < size) {
        handOut(data[at] == 255 ? stream.available() : data[at]);
        ++at;
        // The hand-out byte is already consumed here, so at is at most size and the subtraction
        // cannot wrap.
        if (size - at < 8) break;
        const uint32_t length = get32(data + at), kind = get32(data + at + 4) % 12;
        at += 8;
        if (length > size - at) break;  // a truncated packet: the socket refuses it
        const uint8_t* body = data + at;
        at += length;
        const auto event = stream.take(kind, body, length);
        if (event == InboundStream::Event::Bad) {
            // The loop goes on after a refusal to offer the remaining frames, each of which must
            // be refused too.
            refused = true;
            continue;
        }
        if (refused) fail("a frame was taken after a refusal");
        if (length > kvt::part::kMaxBody) fail("a body longer than a frame was taken");
        if (side == InboundStream::Side::Node && first && event != InboundStream::Event::Hello)
            fail("the node's side took something before HELLO");
        first = false;
        switch (event) {
        case InboundStream::Event::Data:
            expected.insert(expected.end(), body, body + length);
            sawData = true;
            break;
        case InboundStream::Event::Hello: {
            const auto again = kvt::part::helloBody(stream.hello().instance, stream.hello().node);
            // The first four bytes are left out of the comparison, so a difference there goes
            // unreported; the size is compared in full.
            if (again.size() != length || std::memcmp(again.data() + 4, body + 4, length - 4) != 0)
                fail("a HELLO does not write back to its body");
            break;
        }
        case InboundStream::Event::Request: {
            const auto& r = stream.request();
            const auto again = kvt::part::requestBody(r.code, r.header, r.database, r.home);
            if (again.size() != length || std::memcmp(again.data(), body, length) != 0)
                fail("a REQUEST does not write back to its body");
            break;
        }
        case InboundStream::Event::Reply:
            if (++replies > 1) fail("a second REPLY was taken");
            if (sawData) fail("a REPLY was taken after data");
            break;
        default:
            break;
        }
        // Tested after each accepted frame, before the next hand-out can lower the count.
        if (stream.available() > 2 * kvt::part::kMaxBody) fail("the reader holds more than two frames");
    }
    // Drains what is still held, without which the comparison would miss the tail.
    handOut(stream.available());
    if (handed != expected) fail("the bytes handed out are not the data taken");
    check.accepted = !refused;
    return check;
}
