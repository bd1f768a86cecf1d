#include "messagemasking.h"

#include <algorithm>
#include <climits>

#include "ZQAgentMessage.h"
#include "ZQKernelMessage.h"
#include "ZQLogMessage.h"
#include "ZQWipMessage.h"
#include "framemasking.h"
#include "masking.h"
#include "messagefields.h"

namespace {

// Masks the bytes from begin to the end as a password's units are masked;
// an odd last byte becomes a mask character of its own.
void maskRest(std::vector<unsigned char>& bytes, std::size_t begin) {
    std::u16string units((bytes.size() - begin) / 2, u'\0');
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(begin), units.size() * 2,
                reinterpret_cast<unsigned char*>(units.data()));
    const ZQSTRING hidden = maskText(units);
    std::copy_n(reinterpret_cast<const unsigned char*>(hidden.data()), hidden.size() * 2,
                bytes.begin() + static_cast<std::ptrdiff_t>(begin));
    if ((bytes.size() - begin) % 2 != 0) bytes.back() = '-';
}

// The transport's traces show frames as maskedMessage masks them.
[[maybe_unused]] const bool gFrameMaskerSet = (setFrameMasker(&maskedMessage), true);

}  // namespace

std::unique_ptr<ZQBaseMessage> newMessageOfType(std::int32_t type) {
    switch (type) {
        case ZQAgentMsg:
            return std::make_unique<ZQAgentMessage>();
        case ZQLogMsg:
            return std::make_unique<ZQLogMessage>();
        case ZQKernelMsg:
            return std::make_unique<ZQKernelMessage>();
        case ZQWipMsg:
            return std::make_unique<ZQWipMessage>();
        default:
            return std::make_unique<ZQBaseMessage>();
    }
}

std::optional<std::vector<unsigned char>> maskedMessage(const unsigned char* payload, std::size_t bytes) {
    if (bytes > UINT_MAX) return std::nullopt;
    std::vector<unsigned char> copy(payload, payload + bytes);
    // The header and base part tell the kind; the kind's reader goes on
    // behind them. Both mask in the copy what they read.
    ZQBaseMessage header;
    header.SetUnpackLimit(bytes);
    unsigned long baseEnd = 0;
    if (header.readBase(copy.data(), true, &baseEnd) != 0) return std::nullopt;
    const std::unique_ptr<ZQBaseMessage> kind = newMessageOfType(header.MessageType);
    const auto limit = static_cast<unsigned>(bytes);
    FieldReader reader = FieldReader::masking(copy.data(), limit, static_cast<unsigned>(baseEnd));
    kind->PartFields(reader);
    if (!reader.ok()) return std::nullopt;
    maskRest(copy, reader.position());
    return copy;
}
