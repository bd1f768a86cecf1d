// The numeric text fields and the version-1 widening of IXF records.
#include "sqluixfmt.h"

#include <cstring>

#include "sqlutext.h"

namespace ixf {

bool readNumber(const uint8_t* field, size_t width, int32_t* value) {
    // Only a return of exactly 1 counts as valid, so callers should use *value only after true.
    return sqluAtoI(reinterpret_cast<const char*>(field), static_cast<int32_t>(width), value) == 1;
}

int32_t readPosition(const uint8_t* field, size_t width) {
    size_t i = 0;
    while (i < width && (field[i] == ' ' || (field[i] >= '\t' && field[i] <= '\r'))) ++i;
    // A single sign is taken, and only after the white space: "  -12x" gives -12, while "- 12"
    // stops at the blank and gives 0.
    bool negative = false;
    if (i < width && (field[i] == '+' || field[i] == '-')) negative = field[i++] == '-';
    int32_t value = 0;
    // Six digits at most: the value stays far inside 32 bits.
    for (; i < width && field[i] >= '0' && field[i] <= '9'; ++i) value = value * 10 + (field[i] - '0');
    return negative ? -value : value;
}

// Unlike readPosition, this skips no blanks and takes no sign, so " 12" gives 0 and "12AB" gives
// 12. Widths up to nine digits fit the 32-bit value.
int32_t leadingDigits(const uint8_t* field, size_t width) {
    int32_t value = 0;
    for (size_t i = 0; i < width && field[i] >= '0' && field[i] <= '9'; ++i) value = value * 10 + (field[i] - '0');
    return value;
}

bool readRecordLength(const uint8_t* record, int32_t* length) {
    return readNumber(record + kLength, kLengthWidth, length);
}

void widenTable(const uint8_t* v1, uint8_t* out) {
    using namespace table;
    // The blanks go in first and pad whatever the shorter fields leave open, so `out` must not
    // overlap `v1`.
    std::memset(out, ' ', kSize);
    // The length characters come over unchanged, so the widened record still states its version-1
    // length, not 1604.
    std::memcpy(out, v1, kPrefix);
    // A zero in front makes the two-digit length three digits: "18" becomes "018".
    out[kNameLength] = '0';
    std::memcpy(out + kNameLength + 1, v1 + kV1NameLength, kV1NameLengthWidth);
    std::memcpy(out + kName, v1 + kV1Name, kV1NameWidth);
    std::memset(out + kQualifierLength, '0', kLengthFieldWidth);
    std::memcpy(out + kQualifier, v1 + kV1Qualifier, kV1QualifierWidth);
    std::memcpy(out + kSource, v1 + kV1Source, kSourceWidth);
    // One copy serves because these 15 bytes have the same order in both layouts: 537 to 551,
    // ending right before kText30.
    std::memcpy(out + kMarkerC, v1 + kV1Markers, kV1MarkersWidth);
    std::memcpy(out + kText30, v1 + kV1Text, kText30Width);
    // The four long texts: zero bytes, the description again at the first's start.
    std::memset(out + kText257, 0, kText257Width * kText257Count);
    std::memcpy(out + kText257, v1 + kV1Text, kText30Width);
}

void widenColumn(const uint8_t* v1, uint8_t* out) {
    using namespace column;
    std::memset(out, ' ', kSize);
    std::memcpy(out, v1, kPrefix);
    out[kNameLength] = '0';
    std::memcpy(out + kNameLength + 1, v1 + kV1NameLength, 2);
    std::memcpy(out + kName, v1 + kV1Name, kV1NameWidth);
    out[kNullable] = v1[kV1Nullable];
    out[kDefault] = '0';
    out[kReserved268] = v1[kV1Reserved28];
    out[kKeyPosition] = '0';
    out[kKeyPosition + 1] = v1[kV1KeyPosition];
    out[kReserved271] = v1[kV1Reserved30];
    std::memcpy(out + column::kType, v1 + kV1Type, kTypeWidth);
    // The 24 bytes run from the code pages through the position (5+5+5+3+6) and fill 275 to 298.
    std::memcpy(out + kSingleByteCp, v1 + kV1Numbers, kV1NumbersWidth);
    std::memcpy(out + kDescription, v1 + kV1Description, kDescriptionWidth);
    // kFillEnd is inclusive, hence the + 1; the marker at 875 thus becomes '0' too.
    std::memset(out + kFillStart, '0', kFillEnd + 1 - kFillStart);
    std::memcpy(out + kReserved876, v1 + kV1Reserved88, 2);
}

}  // namespace ixf
