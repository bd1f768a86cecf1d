#include "wirefields.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

#include "trace.h"

namespace {

constexpr unsigned kUnitBytes = 2;
constexpr unsigned kMaxDecimalUnits = 11;  // "-2147483648"

// Units go through memcpy: a field may start at an odd byte offset.
void putUnits(unsigned char* buffer, unsigned* position, const char16_t* units,
              unsigned long count) {
    std::memcpy(buffer + *position, units, count * kUnitBytes);
    *position += static_cast<unsigned>(count * kUnitBytes);
}

// The decimal text of value into out, written straight as units; returns
// its number of units.
unsigned decimalUnits(std::int32_t value, char16_t (&out)[kMaxDecimalUnits]) {
    const unsigned count = decimalCount(value);
    std::uint32_t magnitude = value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    for (unsigned i = count; i-- > (value < 0 ? 1u : 0u); magnitude /= 10)
        out[i] = static_cast<char16_t>(u'0' + magnitude % 10);
    if (value < 0) out[0] = u'-';
    return count;
}

// A field's five length units for a count within the field's limit.
void writeLength(std::uint32_t count, char16_t (&units)[kFieldLengthUnits]) {
    for (unsigned i = kFieldLengthUnits; i-- > 0; count /= 10) units[i] = static_cast<char16_t>(u'0' + count % 10);
}

// A whole field, its length and its units, at the position; count within
// the field's limit.
void putField(unsigned char* buffer, unsigned* position, const char16_t* units, unsigned long count) {
    char16_t length[kFieldLengthUnits];
    writeLength(static_cast<std::uint32_t>(count), length);
    putUnits(buffer, position, length, kFieldLengthUnits);
    if (count > 0) putUnits(buffer, position, units, count);
}

void warnCut(const char* what, unsigned long length) {
    if (getDebugBasert() < 2) return;
    traceWrite(std::string("\tWARNING!!!! ") + what + "; length=" + std::to_string(length) +
               ", which will be truncated to 99999.");
}

bool isBlank(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

// The value of one to nine plain decimal digits, or -1 for any other text,
// which the full reading then takes (blanks, signs, saturation): the
// lengths and numbers of a message are nearly always plain digits.
long plainDecimal(const char16_t* units, std::size_t count) {
    if (count == 0 || count > 9) return -1;
    long value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned digit = static_cast<unsigned>(units[i]) - u'0';
        if (digit > 9) return -1;
        value = value * 10 + static_cast<long>(digit);
    }
    return value;
}

// Where the units of the field at the position start and how many there
// are, after checking the header and the text against the bytes left; on
// refusal nothing changes. Moves the position past the field.
bool locateField(const unsigned char* buffer, unsigned length, unsigned* position, unsigned& textAt,
                 std::size_t& count) {
    const unsigned at = *position;
    if (at > length || length - at < kFieldHeaderBytes) return false;
    char16_t header[kFieldLengthUnits];
    std::memcpy(header, buffer + at, sizeof header);
    long units = plainDecimal(header, kFieldLengthUnits);
    if (units < 0) units = ConvertStringToNumberLong(header, kFieldLengthUnits);
    textAt = at + kFieldHeaderBytes;
    if (units < 0 || static_cast<unsigned long>(units) > (length - textAt) / kUnitBytes) return false;
    count = static_cast<std::size_t>(units);
    *position = textAt + static_cast<unsigned>(count * kUnitBytes);
    return true;
}

// The raw units of the field at the position, as locateField finds them.
bool takeField(const unsigned char* buffer, unsigned length, unsigned* position, ZQSTRING& units) {
    unsigned textAt = 0;
    std::size_t count = 0;
    if (!locateField(buffer, length, position, textAt, count)) return false;
    units.resize(count);
    std::memcpy(units.data(), buffer + textAt, count * kUnitBytes);
    return true;
}

void cutAtZero(ZQSTRING& text) {
    const auto zero = text.find(u'\0');
    if (zero != ZQSTRING::npos) text.resize(zero);
}

}  // namespace

void ConvertNumberToLengthSize(unsigned long length, char16_t* lengthText) {
    if (length > kMaxFieldUnits) {
        warnCut("Message field length exceeds 99999", length);
        length = kMaxFieldUnits;
    }
    for (int i = kFieldLengthUnits - 1; i >= 0; --i, length /= 10)
        lengthText[i] = static_cast<char16_t>(u'0' + length % 10);
    lengthText[kFieldLengthUnits] = u'\0';
}

void CopyDataToBuffer(unsigned char* buffer, unsigned* position, const char16_t* lengthText,
                      unsigned lengthUnits, const char16_t* data, unsigned long dataUnits) {
    putUnits(buffer, position, lengthText, lengthUnits);
    if (dataUnits == 0) return;
    if (dataUnits > kMaxFieldUnits) {
        warnCut("data exceeds 99999 bytes", dataUnits);
        dataUnits = kMaxFieldUnits;
    }
    putUnits(buffer, position, data, dataUnits);
}

bool GetStringDataFromBuffer(const unsigned char* buffer, unsigned length, unsigned* position,
                             ZQSTRING& text) {
    // Straight into the text, whose memory serves again where it has room.
    if (!takeField(buffer, length, position, text)) return false;
    cutAtZero(text);
    return true;
}

bool GetNumberDataFromBufferLong(const unsigned char* buffer, unsigned length,
                                 unsigned* position, long* value) {
    unsigned textAt = 0;
    std::size_t count = 0;
    if (!locateField(buffer, length, position, textAt, count)) return false;
    // A number's text is short: read in place, without a copy into a text.
    char16_t units[kMaxDecimalUnits + 8];
    if (count <= std::size(units)) {
        std::memcpy(units, buffer + textAt, count * kUnitBytes);
        const bool negative = count > 1 && units[0] == u'-';
        const long plain = plainDecimal(units + (negative ? 1 : 0), count - (negative ? 1 : 0));
        *value = plain >= 0 ? (negative ? -plain : plain) : ConvertStringToNumberLong(units, count);
        return true;
    }
    ZQSTRING text;
    text.resize(count);
    std::memcpy(text.data(), buffer + textAt, count * kUnitBytes);
    *value = ConvertStringToNumberLong(text.data(), text.size());
    return true;
}

bool GetNumberDataFromBuffer(const unsigned char* buffer, unsigned length, unsigned* position,
                             unsigned long* value) {
    long signedValue = 0;
    if (!GetNumberDataFromBufferLong(buffer, length, position, &signedValue)) return false;
    *value = static_cast<std::uint32_t>(signedValue);
    return true;
}

ZQSTRING GetStringData(const char16_t* units, unsigned long count) {
    ZQSTRING text(units, count);
    cutAtZero(text);
    return text;
}

namespace {

// The value of decimal text as ConvertStringToNumberLong reads it, saturating
// at -2^31 below and at highest above.
std::int64_t decimalValue(const char16_t* units, unsigned long count, std::int64_t highest) {
    constexpr std::int64_t kLowest = std::int64_t{std::numeric_limits<std::int32_t>::min()};
    const std::int64_t limit = std::max(highest, -kLowest);
    unsigned long i = 0;
    while (i < count && isBlank(units[i])) ++i;
    bool negative = false;
    if (i < count && (units[i] == u'-' || units[i] == u'+')) negative = units[i++] == u'-';
    std::int64_t value = 0;
    for (; i < count && units[i] >= u'0' && units[i] <= u'9'; ++i)
        value = std::min(value * 10 + (units[i] - u'0'), limit);  // saturate, never overflow
    return negative ? std::max(-value, kLowest) : std::min(value, highest);
}

}  // namespace

long ConvertStringToNumberLong(const char16_t* units, unsigned long count) {
    return static_cast<long>(decimalValue(units, count, std::numeric_limits<std::int32_t>::max()));
}

unsigned long ConvertStringToNumber(const char16_t* units, unsigned long count) {
    return static_cast<std::uint32_t>(ConvertStringToNumberLong(units, count));
}

unsigned timeStampFieldSize(const TimeStamp& stamp) {
    return numberFieldSize(static_cast<std::int32_t>(stamp.get_Stamp()));
}

void putTextField(unsigned char* buffer, unsigned* position, const ZQSTRING& text) {
    if (text.size() <= kMaxFieldUnits) {
        putField(buffer, position, text.data(), text.size());
        return;
    }
    char16_t lengthText[kFieldLengthUnits + 1];  // cut, with its warnings
    ConvertNumberToLengthSize(text.size(), lengthText);
    CopyDataToBuffer(buffer, position, lengthText, kFieldLengthUnits, text.data(), text.size());
}

void putNumberField(unsigned char* buffer, unsigned* position, std::int32_t value) {
    char16_t units[kMaxDecimalUnits];
    putField(buffer, position, units, decimalUnits(value, units));
}

void putTimeStampField(unsigned char* buffer, unsigned* position, const TimeStamp& stamp) {
    putNumberField(buffer, position, static_cast<std::int32_t>(stamp.get_Stamp()));
}

bool getNumberField(const unsigned char* buffer, unsigned length, unsigned* position,
                    std::int32_t& value) {
    long read = 0;
    if (!GetNumberDataFromBufferLong(buffer, length, position, &read)) return false;
    value = static_cast<std::int32_t>(read);  // the conversion keeps to 32 bits
    return true;
}

bool getTimeStampField(const unsigned char* buffer, unsigned length, unsigned* position,
                       TimeStamp& stamp) {
    ZQSTRING units;
    if (!takeField(buffer, length, position, units)) return false;
    // The unsigned count, whether the sender wrote its 32 bits in the signed
    // form (a stamp after 2038 as a negative number) or as the count itself.
    const std::int64_t seconds = decimalValue(units.data(), units.size(), std::numeric_limits<std::uint32_t>::max());
    stamp.set_Stamp(static_cast<std::uint32_t>(seconds));
    return true;
}
