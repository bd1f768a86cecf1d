// The field kinds of the warehouse messages' text wire format, and the free
// functions that write and read single fields.
//
// A packed message is a run of UTF-16 units, in memory in the machine's order
// (the transport converts them for the wire). Positions are byte offsets into
// the buffer, passed by pointer and advanced past what was written or read.
//
//   text field       5 units of zero-padded decimal length L ("%05d"), then the
//                    L units of the text, no terminator. A text over 99999
//                    units is cut to its first 99999 (warnings at trace level
//                    2 or more).
//   number field     a text field holding the signed decimal text of a 32-bit
//                    value ("0", "7", "-12"); unsigned values travel through
//                    the signed form and read back to the same 32 bits.
//   time-stamp field a number field holding the stamp's unsigned seconds in
//                    their signed 32-bit form (after 2038 a negative number);
//                    the reader also takes the unsigned count up to 4294967295.
//   list             a number field with the element count, then the elements.
//
// Writers trust the caller to provide room: the size functions below give the
// exact bytes that the writers produce, so a buffer of that size is enough.
//
// Readers are bounded: they are given the length of the buffer and refuse any
// field whose header or text reaches beyond it, or whose length is negative.
// A refused read returns false, leaves the position where it was and the
// output untouched; the caller fails the unpack.
#pragma once

#include <cstdint>

#include "TimeStamp.h"
#include "ZQSTRING.h"

inline constexpr unsigned kFieldLengthUnits = 5;   // the "%05d" length of every field
inline constexpr unsigned kFieldHeaderBytes = 10;  // that length in bytes
inline constexpr unsigned long kMaxFieldUnits = 99999;

// --- Field functions -------------------------------------------------------

// Writes the 5-unit length text of a text field and a zero unit behind it
// (6 units of output); a length above 99999 is written as 99999, with the
// "Message field length exceeds 99999" warning at trace level 2 or more.
void ConvertNumberToLengthSize(unsigned long length, char16_t* lengthText);

// Copies the length text, then the data (unless it has no units) cut to 99999
// units, with the "data exceeds 99999 bytes" warning at trace level 2 or more.
void CopyDataToBuffer(unsigned char* buffer, unsigned* position, const char16_t* lengthText,
                      unsigned lengthUnits, const char16_t* data, unsigned long dataUnits);

// Reads one text field; the text ends at its first zero unit if it holds one,
// while the position advances past the whole field.
[[nodiscard]] bool GetStringDataFromBuffer(const unsigned char* buffer, unsigned length,
                                           unsigned* position, ZQSTRING& text);
// Read one number field (see ConvertStringToNumberLong); one body serves both.
[[nodiscard]] bool GetNumberDataFromBuffer(const unsigned char* buffer, unsigned length,
                                           unsigned* position, unsigned long* value);
[[nodiscard]] bool GetNumberDataFromBufferLong(const unsigned char* buffer, unsigned length,
                                               unsigned* position, long* value);

// The text of count units, ending at the first zero unit if there is one.
ZQSTRING GetStringData(const char16_t* units, unsigned long count);

// The value of count units of decimal text, read as the C library reads a
// 32-bit long: leading blanks and one sign accepted, conversion stops at the
// first non-digit, no digit gives 0, and a value out of range saturates at
// the 32-bit limits. The unsigned form is the same 32 bits.
long ConvertStringToNumberLong(const char16_t* units, unsigned long count);
unsigned long ConvertStringToNumber(const char16_t* units, unsigned long count);

// --- Field kinds: bytes, writer, reader -----------------------------------

// The number of units of value's decimal text ("-12": 3).
inline unsigned decimalCount(std::int32_t value) {
    std::uint32_t magnitude = value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    unsigned count = value < 0 ? 2 : 1;
    for (; magnitude >= 10; magnitude /= 10) ++count;
    return count;
}

// Bytes that the writer below produces (a cut text counts as written).
// Inline: a message's sizing calls them for each of its fields.
inline unsigned textFieldSize(const ZQSTRING& text) {
    return kFieldHeaderBytes + 2 * static_cast<unsigned>(text.size() < kMaxFieldUnits ? text.size() : kMaxFieldUnits);
}
inline unsigned numberFieldSize(std::int32_t value) { return kFieldHeaderBytes + 2 * decimalCount(value); }
unsigned timeStampFieldSize(const TimeStamp& stamp);

// True when the text goes on the wire whole (at most 99999 units); senders
// refuse texts that must not arrive cut, such as statements.
inline bool fitsTextField(const ZQSTRING& text) { return text.size() <= kMaxFieldUnits; }

void putTextField(unsigned char* buffer, unsigned* position, const ZQSTRING& text);
void putNumberField(unsigned char* buffer, unsigned* position, std::int32_t value);
void putTimeStampField(unsigned char* buffer, unsigned* position, const TimeStamp& stamp);

[[nodiscard]] bool getNumberField(const unsigned char* buffer, unsigned length,
                                  unsigned* position, std::int32_t& value);
[[nodiscard]] bool getTimeStampField(const unsigned char* buffer, unsigned length,
                                     unsigned* position, TimeStamp& stamp);
