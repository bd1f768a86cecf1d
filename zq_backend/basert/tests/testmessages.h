// Messages for the queue tests: packed texts in the message wire format (the
// header, the whole base part with default values, then a part of the test's
// own), and a message class that reads that own part.
#pragma once

#include <string>

#include "ZQBaseMessage.h"
#include "ZQMessageQ.h"

struct PackedFields {
    EMSGTYPE type = ZQKernelMsg;
    int command = 7;
    int subCommand = 2;
    std::u16string bvName = u"STEP";
    unsigned originPort = 1234;
    unsigned destPort = 4321;
    std::u16string release = u"8.1.0";
};

// The packed text of a message whose own part is the 8-digit tag.
std::u16string packMessage(unsigned tag, const PackedFields& fields = {});

// A message of the test: the base header, then its tag.
class TagMessage : public ZQBaseMessage {
public:
    ZQRC UnpackMessage(unsigned char* buffer, unsigned long* consumed = nullptr) override;
    unsigned tag = 0;  // 0 until a message was unpacked
};

// Sends a text to a queue on this host over a connection of its own.
ZQRC sendTo(const ZQMessageQ& queue, const std::u16string& text);
ZQRC sendTo(unsigned port, const std::u16string& text);
