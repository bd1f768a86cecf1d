// The CLI load's data buffer over arbitrary segments, and the rules its
// fill keeps.
//
// The bytes are a run of segments, each a 16-bit little-endian length and
// that many bytes (the last cut where the input ends). They are read from
// a medium that gives one segment per receive through
// sqluCliDataBuffer::iFill until it answers anything but 0: every answer
// must be 0, SQLU_MEDIA_END_OF_DATA or -3012 (a piece shorter than the
// flag word); the buffer's data are the segment without its first 4
// bytes, never more than the buffer holds; the tag's flags follow bit 0 of
// the flag word; the pool holds no more than the buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sqluCMediaListIO.h"

// One segment per receive (at most the bytes asked for; the rest of a
// longer one comes with the next), then SQLU_MEDIA_END_OF_DATA.
class CliSegmentMedia : public sqluCMediaListIO {
public:
    explicit CliSegmentMedia(std::vector<std::string> segments) : segments(std::move(segments)) {}
    virtual ~CliSegmentMedia() = default;
    int iOpenMedia(int32_t, uint32_t, int32_t) override { return 0; }
    int iCloseMedia(int32_t) override { return 0; }
    int iSendBuffer(const void*, uint32_t, uint32_t* written) override {
        *written = 0;
        return -3012;
    }
    int iReceiveBuffer(void* buffer, uint32_t length, uint32_t* got, int32_t mode) override;
    int iSwitchMedia(int32_t, int32_t) override { return 0; }
    int iTerm() override { return 0; }
    int iCountMedia(uint32_t, uint32_t) override { return 1; }

    std::vector<std::string> segments;
    size_t next = 0, offset = 0;
};

struct CliSegmentCheck {
    int fills = 0;          // answers of 0
    int result = 0;         // the last answer
    std::string failure;    // empty when every rule held
};

CliSegmentCheck checkCliSegmentInput(const std::uint8_t* data, std::size_t size);
