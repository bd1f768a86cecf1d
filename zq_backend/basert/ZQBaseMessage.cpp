#include "ZQBaseMessage.h"

#include <string>

#include "trace.h"

namespace {

constexpr std::size_t kEyeCatcherUnits = 10;
constexpr int kWrongCharacterType = 9146;
constexpr int kWrongRelease = 9149;

// Reads the fields of a packed text from a byte position, never at or
// beyond the limit. A text field is its length as 5 decimal units, then
// that many units; a number field is a text field holding a decimal number.
class FieldReader {
public:
    FieldReader(const unsigned char* buffer, std::size_t limit, std::size_t position)
        : buffer_(buffer), limit_(limit), position_(position) {}

    std::size_t position() const { return position_; }

    bool units(std::size_t count, std::u16string& out) {
        if (position_ > limit_ || count > (limit_ - position_) / 2) return false;
        out.resize(count);
        for (std::size_t i = 0; i < count; ++i, position_ += 2)
            out[i] = static_cast<char16_t>(buffer_[position_] | buffer_[position_ + 1] << 8);
        return true;
    }

    bool text(std::u16string& out) {
        std::u16string length;
        return units(5, length) && units(static_cast<std::size_t>(decimal(length)), out);
    }

    bool number(long& value) {
        std::u16string digits;
        if (!text(digits)) return false;
        value = decimal(digits);
        return true;
    }

private:
    // Leading blanks and a sign are taken; reading stops at the first
    // non-digit, and an empty text is 0.
    static long decimal(const std::u16string& text) {
        std::size_t i = text.find_first_not_of(u' ');
        if (i == std::u16string::npos) return 0;
        const bool negative = text[i] == u'-';
        if (text[i] == u'-' || text[i] == u'+') ++i;
        long value = 0;
        for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9' && value < 100000000000L; ++i)
            value = value * 10 + (text[i] - u'0');
        return negative ? -value : value;
    }

    const unsigned char* buffer_;
    std::size_t limit_;
    std::size_t position_;
};

// The eye catcher of a message kind, padded with blanks to 10 units.
ZQSTRING eyeCatcherOf(std::int32_t type) {
    static const char* const names[] = {"ZQBase", "ZQAgent", "ZQLog", "ZQKernel", "ZQWip"};
    std::u16string text = type >= ZQBaseMsg && type <= ZQWipMsg ? ZQSTRING(names[type - 1]) : ZQSTRING();
    text.resize(kEyeCatcherUnits, u' ');
    return text;
}

}  // namespace

void ZQBaseMessage::Reset() {
    EyeCatcher = eyeCatcherOf(ZQBaseMsg);
    CharacterType = 1;
    MessageID = 0;
    ReleaseLevel = "8.1.0";
    MessageType = ZQBaseMsg;
    OriginQueuePort = 0;
    DestQueuePort = 0;
    Command = 0;
    SubCommand = 0;
    BVName.clear();
}

ZQRC ZQBaseMessage::UnpackMessage(unsigned char* buffer, unsigned long* consumed) {
    BasertTrace trace("ZQBaseMessage::UnpackMessage");
    // Every eye catcher begins "ZQ": the message starts where the low bytes
    // of those two units are found.
    std::size_t start = 0;
    while (start < 20 && start + 2 < unpackLimit && !(buffer[start] == 'Z' && buffer[start + 2] == 'Q'))
        ++start;
    if (start == 20 || start + 2 >= unpackLimit) {
        start = 0;
        if (getDebugBasert() > 3)
            traceDetail(kBasertTsSpaced, " Bad message received, could not find eyecatcher in the first "
                                         "20 bytes of the message buffer...");
    } else {
        basertDetail(3, "\tEye catcher found at byte", static_cast<long>(start));
    }

    FieldReader in(buffer, unpackLimit, start);
    std::u16string eyeCatcher;
    std::u16string code;
    if (!in.units(kEyeCatcherUnits, eyeCatcher) || !in.units(1, code)) return ZQRC(kWrongCharacterType);
    eyeCatcher.resize(std::min(eyeCatcher.find(u'\0'), eyeCatcher.size()));
    eyeCatcher.resize(kEyeCatcherUnits, u' ');
    EyeCatcher = eyeCatcher;
    if (code[0] == u'U') CharacterType = 1;
    if (CharacterType != 1) {
        if (consumed) *consumed = in.position();
        return ZQRC(kWrongCharacterType);
    }

    std::u16string size;
    long id = 0;
    std::u16string release;
    long type = 0;
    if (!in.units(10, size) || !in.number(id) || !in.text(release) || release != u"8.1.0" ||
        !in.number(type))
        return ZQRC(kWrongRelease);
    MessageID = static_cast<std::uint32_t>(id);
    ReleaseLevel = release;
    MessageType = static_cast<std::int32_t>(type);
    EyeCatcher = eyeCatcherOf(MessageType);
    if (consumed) *consumed = in.position();
    return ZQRC();
}
