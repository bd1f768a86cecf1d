// The code values of the text readers and their translation table: the
// input's codes of the characters a number, a date or a record is made of,
// and each of them (the ten digits too) mapped to its ASCII code.
#include <cstring>

#include "sqluDelState.h"

namespace {

constexpr unsigned char kAscii[] = {0x2B, 0x2D, 0x2C, 0x45, 0x65, 0x2E, 0x3A, 0x30, 0x39, 0x0A, 0x0D, 0x20};
constexpr unsigned char kEbcdic[] = {0x4E, 0x60, 0x6B, 0xC5, 0x85, 0x4B, 0x7A, 0xF0, 0xF9, 0x25, 0x0D, 0x40};
constexpr int32_t kFirstEbcdicClass = 6;

}  // namespace

extern "C" void sqluFillTextCodes(sqluTextCodes* codes, unsigned char* translate, int32_t cpClass) {
    const unsigned char* v = cpClass < kFirstEbcdicClass ? kAscii : kEbcdic;
    unsigned char* c[] = {&codes->plus,   &codes->minus, &codes->comma, &codes->upperE,
                          &codes->lowerE, &codes->period, &codes->colon, &codes->zero,
                          &codes->nine,   &codes->recordDelimiter, &codes->carriageReturn, &codes->blank};
    for (size_t i = 0; i < sizeof kAscii; ++i) *c[i] = v[i];
    if (!translate) return;
    std::memset(translate, 0, 256);
    for (size_t i = 0; i < sizeof kAscii; ++i) translate[v[i]] = kAscii[i];
    for (int d = 0; d <= 9; ++d) translate[codes->zero + d] = static_cast<unsigned char>('0' + d);
}
