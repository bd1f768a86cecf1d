// The frames of the transport between nodes as its reader takes them
// (partwire.h), and the replay of its fuzzer's corpus.
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>

#include "fuzzcorpus.h"
#include "kvtnumbers.h"
#include "partframescheck.h"
#include "partwire.h"
#include "targetpaths.h"

namespace {

using kvt::part::InboundStream;
using Event = InboundStream::Event;

// The header's bytes count up from 0 and wrap after 255, so byte 256 is 0 again and the last of
// the 272 is 15. A header read back shifted by a few bytes therefore compares unequal.
std::vector<uint8_t> header272() {
    std::vector<uint8_t> h(kvt::part::kHeaderSize);
    std::iota(h.begin(), h.end(), uint8_t(0));
    return h;
}

// A node's stream after HELLO and REQUEST.
InboundStream openedNodeStream() {
    // The checks here are EXPECT because ASSERT returns without a value, which a function
    // returning a stream can't do. After a failure the caller still gets the stream, and its own
    // checks run on it.
    InboundStream s(InboundStream::Side::Node);
    const auto hello = kvt::part::helloBody("KVTT", 2);
    EXPECT_EQ(s.take(KVT_PART_HELLO, hello.data(), uint32_t(hello.size())), Event::Hello);
    const auto h = header272();
    const auto request = kvt::part::requestBody(0x80000039u, h.data(), "SAMPLE");
    EXPECT_EQ(s.take(KVT_PART_REQUEST, request.data(), uint32_t(request.size())), Event::Request);
    return s;
}

TEST(SubaFrames, HelloAndRequestReadBackAsWritten) {
    // Both accessors are read after the REQUEST was taken, so this also holds the stream to
    // keeping the HELLO's fields once a later frame has come.
    InboundStream s = openedNodeStream();
    EXPECT_EQ(s.hello().version, kvt::part::kHelloVersion);
    EXPECT_EQ(s.hello().instance, "KVTT");
    EXPECT_EQ(s.hello().node, 2);
    EXPECT_EQ(s.request().code, 0x80000039u);
    EXPECT_EQ(s.request().database, "SAMPLE");
    // The length is spelled out as 272 while header272() sizes itself by kHeaderSize, so the
    // comparison also fails if that constant changes.
    EXPECT_EQ(std::vector<uint8_t>(s.request().header, s.request().header + 272), header272());
}

// The home process after the database name: read back when it is there and
// not 0; any other tail makes the request Bad.
TEST(SubaFrames, ARequestCarriesItsHomeProcessOrNone) {
    const auto h = header272();
    const auto plain = kvt::part::requestBody(0x80000039u, h.data(), "SAMPLE");
    // 4321 stands for any home other than 0. The refused bodies below are made from this one and
    // the plain one by adding or cutting bytes at the end.
    const auto homed = kvt::part::requestBody(0x80000039u, h.data(), "SAMPLE", 4321);
    const struct {
        std::vector<uint8_t> body;
        bool taken;
        // Compared only when the request is taken; the 0 in the refused rows is never looked at.
        uint32_t home;
    } cases[] = {
        {plain, true, 0},
        {homed, true, 4321},
        {kvt::part::requestBody(0x80000039u, h.data(), "SAMPLE", 0), true, 0},  // 0 is not written
        {[&] { auto b = plain; b.insert(b.end(), {0, 0, 0, 0}); return b; }(), false, 0},
        {std::vector<uint8_t>(homed.begin(), homed.end() - 1), false, 0},
        {[&] { auto b = homed; b.push_back(1); return b; }(), false, 0},
    };
    for (const auto& c : cases) {
        // A new stream for each body, since one Bad event would make the stream refuse the bodies
        // after it.
        InboundStream s(InboundStream::Side::Node);
        const auto hello = kvt::part::helloBody("KVTT", 2);
        ASSERT_EQ(s.take(KVT_PART_HELLO, hello.data(), uint32_t(hello.size())), Event::Hello);
        const Event e = s.take(KVT_PART_REQUEST, c.body.data(), uint32_t(c.body.size()));
        EXPECT_EQ(e, c.taken ? Event::Request : Event::Bad) << c.body.size();
        if (c.taken) {
            EXPECT_EQ(s.request().home, c.home);
            EXPECT_EQ(s.request().database, "SAMPLE");
        }
    }
}

TEST(SubaFrames, DataIsHandedOutWhateverTheSplit) {
    std::vector<uint8_t> bytes(150000);
    // The i / 251 term keeps the pattern from repeating every 256 bytes: byte 0 is 0, byte 256 is
    // 1 and byte 65536 is 5. A frame of 65536 bytes lost, doubled or swapped thus shows in the
    // comparison.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7 + i / 251);
    // {frame sizes of the sender, receive sizes of the reader}
    const std::vector<std::pair<std::vector<uint32_t>, std::vector<uint32_t>>> cases = {
        {{65536, 65536, 18928}, {1, 4095, 65537, 80367}},
        {{3, 65533, 65536, 18928}, {150000}},
        {{1, 1, 1, 65536, 65536, 18925}, {65539, 65536, 18925}},
    };
    for (const auto& [frames, receives] : cases) {
        InboundStream s = openedNodeStream();
        std::vector<uint8_t> out;
        size_t sent = 0, f = 0;
        // Each receive takes its bytes, taking the next frame only when
        // the reader holds nothing, as the transport does.
        for (uint32_t want : receives) {
            std::vector<uint8_t> piece(want);
            size_t got = 0;
            while (got < want) {
                if (s.available()) {
                    // A read may give less than was asked, so the loop goes round until the piece
                    // is full. It ends only if read gives at least one byte whenever available()
                    // is not 0.
                    got += s.read(piece.data() + got, want - got);
                    continue;
                }
                // Running out of frames means the reader lost bytes; the check also keeps
                // frames[f] inside the list.
                ASSERT_LT(f, frames.size());
                ASSERT_EQ(s.take(KVT_PART_DATA, bytes.data() + sent, frames[f]), Event::Data);
                sent += frames[f++];
                // Checked right after a take, when the reader holds the most, to bound what it
                // buffers.
                EXPECT_LE(s.available(), size_t(2 * kvt::part::kMaxBody));
            }
            out.insert(out.end(), piece.begin(), piece.end());
        }
        EXPECT_EQ(out, bytes);
        EXPECT_EQ(s.available(), 0u);
    }
}

TEST(SubaFrames, FramesOutOfPlaceCloseTheStream) {
    // The three bytes of data serve twice more below, as a body of the wrong size for a REPLY and
    // as a body on a COMPLETE, which must have none.
    const std::vector<uint8_t> reply(kvt::part::kReplySize), data = {1, 2, 3};
    const auto hello = kvt::part::helloBody("KVTT", 0);
    const auto h = header272();
    const auto request = kvt::part::requestBody(0x80000038u, h.data(), "SAMPLE");
    // The frames of a case go to one stream in order. All before the last must be taken, so that
    // the refusal is known to come from the last one.
    struct Case {
        const char* what;
        InboundStream::Side side;
        std::vector<std::pair<uint32_t, std::vector<uint8_t>>> frames;  // the last one is refused
    };
    const uint16_t node1000 = 1000;
    std::vector<uint8_t> bigNode(2);
    std::memcpy(bigNode.data(), &node1000, 2);
    std::vector<uint8_t> helloTrailing = hello;
    helloTrailing.push_back(0);
    // Without its last byte the body ends inside the database name, as this request carries no
    // home process after it.
    std::vector<uint8_t> requestShort(request.begin(), request.end() - 1);
    const Case cases[] = {
        {"data before HELLO", InboundStream::Side::Node, {{KVT_PART_DATA, data}}},
        {"a REQUEST before HELLO", InboundStream::Side::Node, {{KVT_PART_REQUEST, request}}},
        {"a HELLO with a byte too many", InboundStream::Side::Node, {{KVT_PART_HELLO, helloTrailing}}},
        {"a REQUEST whose name passes its end", InboundStream::Side::Node,
         {{KVT_PART_HELLO, hello}, {KVT_PART_REQUEST, requestShort}}},
        {"a second REQUEST", InboundStream::Side::Node,
         {{KVT_PART_HELLO, hello}, {KVT_PART_REQUEST, request}, {KVT_PART_REQUEST, request}}},
        {"a REPLY to a node", InboundStream::Side::Node,
         {{KVT_PART_HELLO, hello}, {KVT_PART_REQUEST, request}, {KVT_PART_REPLY, reply}}},
        {"a COMPLETE with a body", InboundStream::Side::Node,
         {{KVT_PART_HELLO, hello}, {KVT_PART_REQUEST, request}, {KVT_PART_COMPLETE, data}}},
        {"data before the reply", InboundStream::Side::Requester, {{KVT_PART_DATA, data}}},
        {"a second reply", InboundStream::Side::Requester, {{KVT_PART_REPLY, reply}, {KVT_PART_REPLY, reply}}},
        {"a short reply", InboundStream::Side::Requester, {{KVT_PART_REPLY, data}}},
        {"an answer naming node 1000", InboundStream::Side::Requester, {{KVT_PART_INTERRUPTED, bigNode}}},
        {"an unknown kind", InboundStream::Side::Requester, {{KVT_PART_REPLY, reply}, {99, data}}},
    };
    for (const Case& c : cases) {
        InboundStream s(c.side);
        for (size_t i = 0; i < c.frames.size(); ++i) {
            const auto& [kind, body] = c.frames[i];
            const Event e = s.take(kind, body.data(), uint32_t(body.size()));
            // With a single frame only the else branch runs; with three, frames 0 and 1 must pass
            // and frame 2 must be Bad. The unbraced else is sound because gtest's macros are built
            // to stand before one.
            if (i + 1 < c.frames.size()) EXPECT_NE(e, Event::Bad) << c.what << ": frame " << i;
            else EXPECT_EQ(e, Event::Bad) << c.what;
        }
        // Refused once, refused for good.
        EXPECT_EQ(s.take(KVT_PART_CLOSE, nullptr, 0), Event::Bad) << c.what;
    }
}

// A requester that answered the node's reply (a sub-agent's start reply)
// lets one further REPLY come (its final reply); unarmed, a second one is
// refused as before, and arming before any reply allows nothing.
TEST(SubaFrames, AnArmedRequesterTakesOneFurtherReply) {
    std::vector<uint8_t> reply(kvt::part::kReplySize);
    const std::vector<uint8_t> data = {1, 2, 3};
    InboundStream early(InboundStream::Side::Requester);
    // Arming is tried on a stream of its own, so the main sequence below starts from one that was
    // never armed.
    early.armNextReply();
    EXPECT_FALSE(early.armed()) << "nothing to answer yet";
    InboundStream s(InboundStream::Side::Requester);
    // The first byte tells the two replies apart: 1 for the start reply, 2 for the final one.
    reply[0] = 1;
    ASSERT_EQ(s.take(KVT_PART_REPLY, reply.data(), uint32_t(reply.size())), Event::Reply);
    ASSERT_EQ(s.take(KVT_PART_DATA, data.data(), uint32_t(data.size())), Event::Data);
    ASSERT_EQ(s.take(KVT_PART_COMPLETE, nullptr, 0), Event::Complete);
    // The three data bytes have not been read at this point; the final reply must be taken all the
    // same.
    s.drop();
    s.armNextReply();
    EXPECT_TRUE(s.armed());
    reply[0] = 2;
    ASSERT_EQ(s.take(KVT_PART_REPLY, reply.data(), uint32_t(reply.size())), Event::Reply);
    EXPECT_EQ(s.reply()[0], 2) << "the final reply's header";
    // The further reply uses up the arming, so each later one would need armNextReply() again.
    EXPECT_FALSE(s.armed());
    // Data is taken after the final reply without arming again: arming concerns only the REPLY
    // frame.
    ASSERT_EQ(s.take(KVT_PART_DATA, data.data(), uint32_t(data.size())), Event::Data);
    EXPECT_EQ(s.take(KVT_PART_REPLY, reply.data(), uint32_t(reply.size())), Event::Bad) << "a third, unarmed";
}

TEST(SubaFrameFuzzCorpus, EveryInputKeepsTheReadersRules) {
    int accepted = 0, refused = 0;
    for (const auto& input : zqtest::corpusInputs(std::filesystem::path(ZQ_FUZZ_CORPUS) / "partframes")) {
        const PartFramesCheck result = checkPartFramesInput(input.data.data(), input.data.size());
        // A refused input is no failure here: the check's failure text must be empty for accepted
        // and refused inputs alike.
        EXPECT_EQ(result.failure, "") << input.name;
        // The conditional yields the counter itself, not a copy, so the increment lands on the one
        // chosen.
        ++(result.accepted ? accepted : refused);
    }
    // Without these two checks an empty corpus would pass, and so would a reader that refuses
    // everything or accepts everything.
    EXPECT_GT(accepted, 0);
    EXPECT_GT(refused, 0);
}

}  // namespace
