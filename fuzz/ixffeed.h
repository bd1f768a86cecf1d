// The IXF readers' input for their tests, fuzzer and benchmark: files cut into
// transfer buffers of chosen sizes at chosen points (the input number
// changing between files), written as buffer messages to a real queue of
// the engine's layer, which the readers' buffer get reads; the buffers they
// hand back arrive on a second queue. With the control blocks of a load
// whose code pages the test sets, and optionally a real message file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sqluiiwa.h"

namespace zqtest {

class IxfFeed {
public:
    IxfFeed();
    ~IxfFeed();
    IxfFeed(const IxfFeed&) = delete;
    IxfFeed& operator=(const IxfFeed&) = delete;

    // One input file in buffers of `size` bytes (the last may be shorter);
    // with `endsInput` false the next bytes added belong to the same input.
    void addInput(const std::string& bytes, size_t size, bool endsInput = true);
    // One input file cut at the given offsets (ascending, inside the file).
    void addInputCuts(const std::string& bytes, const std::vector<size_t>& cuts, bool endsInput = true);
    // The buffer source answers `code` once, with the next buffer added.
    void addFailure(int32_t code);
    // No further buffer will come.
    void end();

    // The code pages of the file's target (database) and the FORCEIN option.
    void setTarget(uint32_t codePage, uint32_t singleByte, uint32_t doubleByte);
    void setForceIn(bool on);
    // Opens a message file (created afresh) that the readers' messages go to.
    bool openMessageFile(const std::string& path);
    // The records of the message file, in order.
    std::vector<sqlca> messages() const;

    // The buffers handed back so far (taken off the receiver queue). With
    // `scribbleReturned` each one taken is overwritten, as its next filling
    // would, so that nothing may still read it.
    size_t takeReturned();
    bool scribbleReturned = false;
    size_t buffersWritten() const { return buffers_.size(); }

    sqlucacb cb{};
    sqlulacb agent{};
    sqluCodePageBlock codePages{};
    sqluFileTModOptions* options = nullptr;
    sqluFormatterCB formatter{};
    sqlca ca{};

private:
    struct Buffer {
        SQLU_TBUF header{};
        std::vector<uint8_t> bytes;
    };
    void send(const uint8_t* data, size_t length, uint32_t capacity);
    static int32_t failOnce(sqlulacb* acb, int32_t formatter, const void* data, int32_t length, int32_t count,
                            sqlca* ca);

    squeduinfo queues_{};
    SQLU_QUEUE_REC input_{};
    SQLU_QUEUE_REC receiver_{};
    std::vector<std::unique_ptr<Buffer>> buffers_;
    int32_t inputNumber_ = 0;
    int32_t failure_ = 0;
    bool failNext_ = false;
    std::unique_ptr<sqluFileTModOptions> ownOptions_;
    std::string messagePath_;
    size_t returned_ = 0;
};

}  // namespace zqtest
