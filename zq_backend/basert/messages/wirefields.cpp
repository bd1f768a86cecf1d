#include "wirefields.h"

#include <algorithm>
#include <charconv>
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

// The decimal text of value into out; returns its number of units.
unsigned decimalUnits(std::int32_t value, char16_t (&out)[kMaxDecimalUnits]) {
    char digits[kMaxDecimalUnits];
    const auto end = std::to_chars(digits, digits + kMaxDecimalUnits, value).ptr;
    const auto count = static_cast<unsigned>(end - digits);
    std::copy(digits, end, out);
    return count;
}

void warnCut(const char* what, unsigned long length) {
    if (getDebugBasert() < 2) return;
    traceWrite(std::string("\tWARNING!!!! ") + what + "; length=" + std::to_string(length) +
               ", which will be truncated to 99999.");
}

bool isBlank(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

// The raw units of the field at the position. Checks the header and the text
// against the bytes left before copying anything; on refusal nothing changes.
bool takeField(const unsigned char* buffer, unsigned length, unsigned* position, ZQSTRING& units) {
    const unsigned at = *position;
    if (at > length || length - at < kFieldHeaderBytes) return false;
    char16_t header[kFieldLengthUnits];
    std::memcpy(header, buffer + at, sizeof header);
    const long count = ConvertStringToNumberLong(header, kFieldLengthUnits);
    const unsigned textAt = at + kFieldHeaderBytes;
    if (count < 0 || static_cast<unsigned long>(count) > (length - textAt) / kUnitBytes)
        return false;
    units.resize(static_cast<std::size_t>(count));
    std::memcpy(units.data(), buffer + textAt, units.size() * kUnitBytes);
    *position = textAt + static_cast<unsigned>(units.size() * kUnitBytes);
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
    ZQSTRING units;
    if (!takeField(buffer, length, position, units)) return false;
    cutAtZero(units);
    text = std::move(units);
    return true;
}

bool GetNumberDataFromBufferLong(const unsigned char* buffer, unsigned length,
                                 unsigned* position, long* value) {
    ZQSTRING units;
    if (!takeField(buffer, length, position, units)) return false;
    *value = ConvertStringToNumberLong(units.data(), units.size());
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

unsigned textFieldSize(const ZQSTRING& text) {
    return kFieldHeaderBytes +
           kUnitBytes * static_cast<unsigned>(std::min<std::size_t>(text.size(), kMaxFieldUnits));
}

unsigned numberFieldSize(std::int32_t value) {
    char16_t units[kMaxDecimalUnits];
    return kFieldHeaderBytes + kUnitBytes * decimalUnits(value, units);
}

unsigned timeStampFieldSize(const TimeStamp& stamp) {
    return numberFieldSize(static_cast<std::int32_t>(stamp.get_Stamp()));
}

void putTextField(unsigned char* buffer, unsigned* position, const ZQSTRING& text) {
    char16_t lengthText[kFieldLengthUnits + 1];
    ConvertNumberToLengthSize(text.size(), lengthText);
    CopyDataToBuffer(buffer, position, lengthText, kFieldLengthUnits, text.data(), text.size());
}

void putNumberField(unsigned char* buffer, unsigned* position, std::int32_t value) {
    char16_t units[kMaxDecimalUnits];
    const unsigned count = decimalUnits(value, units);
    char16_t lengthText[kFieldLengthUnits + 1];
    ConvertNumberToLengthSize(count, lengthText);
    CopyDataToBuffer(buffer, position, lengthText, kFieldLengthUnits, units, count);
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
