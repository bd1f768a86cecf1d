#include "ZQBaseMessage.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "trace.h"
#include "wirefields.h"

namespace {

constexpr std::size_t kEyeCatcherUnits = 10;
constexpr int kWrongCharacterType = 9146;
constexpr int kWrongRelease = 9149;

// Reads count units from a byte position (which may be odd), never at or
// beyond the limit; false when they do not all lie before it.
bool readUnits(const unsigned char* buffer, std::size_t limit, unsigned& position, std::size_t count,
               std::u16string& out) {
    if (position > limit || count > (limit - position) / 2) return false;
    out.resize(count);
    std::memcpy(out.data(), buffer + position, count * 2);
    position += static_cast<unsigned>(count * 2);
    return true;
}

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

    const auto limit = static_cast<unsigned>(std::min<std::size_t>(unpackLimit, UINT_MAX));
    unsigned position = static_cast<unsigned>(start);
    std::u16string eyeCatcher;
    std::u16string code;
    if (!readUnits(buffer, limit, position, kEyeCatcherUnits, eyeCatcher) ||
        !readUnits(buffer, limit, position, 1, code))
        return ZQRC(kWrongCharacterType);
    eyeCatcher.resize(std::min(eyeCatcher.find(u'\0'), eyeCatcher.size()));
    eyeCatcher.resize(kEyeCatcherUnits, u' ');
    EyeCatcher = eyeCatcher;
    if (code[0] == u'U') CharacterType = 1;
    if (CharacterType != 1) {
        if (consumed) *consumed = position;
        return ZQRC(kWrongCharacterType);
    }

    std::u16string size;  // the declared size is not used
    long id = 0;
    ZQSTRING release;
    long type = 0;
    if (!readUnits(buffer, limit, position, 10, size) ||
        !GetNumberDataFromBufferLong(buffer, limit, &position, &id) ||
        !GetStringDataFromBuffer(buffer, limit, &position, release) || release != u"8.1.0" ||
        !GetNumberDataFromBufferLong(buffer, limit, &position, &type))
        return ZQRC(kWrongRelease);
    MessageID = static_cast<std::uint32_t>(id);
    ReleaseLevel = release;
    MessageType = static_cast<std::int32_t>(type);
    EyeCatcher = eyeCatcherOf(MessageType);
    if (consumed) *consumed = position;
    return ZQRC();
}
