// Test support of the value tests: values of every type with their bytes in
// one object, packed decimals from text, and the text of a packed decimal.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kvtnumbers.h"
#include "sqlr.h"
#include "sqlv.h"
#include "sqlz.h"

namespace kvtvaluetest {

// A value and the bytes it points at, guarded: the bytes after `length`
// hold kGuard, so that a test sees a write past the value.
inline constexpr uint8_t kGuard = 0xEE;
inline constexpr size_t kGuardBytes = 8;

class Value {
public:
    Value(uint16_t type, int16_t length, std::vector<uint8_t> bytes = {}, uint16_t codepage = 0)
        : bytes_(std::move(bytes)) {
        room_ = std::max<size_t>(bytes_.size(), static_cast<size_t>(std::max<int16_t>(length, 0)));
        bytes_.resize(room_ + kGuardBytes, kGuard);
        value_ = sqlz_value{type, length, 0, codepage, bytes_.data()};
    }
    // Copies and moves point the value at their own bytes.
    Value(const Value& other) : bytes_(other.bytes_), room_(other.room_), value_(other.value_) {
        value_.data = bytes_.data();
    }
    Value& operator=(const Value& other) {
        bytes_ = other.bytes_;
        room_ = other.room_;
        value_ = other.value_;
        value_.data = bytes_.data();
        return *this;
    }

    sqlz_value* operator->() { return &value_; }
    const sqlz_value* operator->() const { return &value_; }
    sqlz_value* get() { return &value_; }
    const sqlz_value* get() const { return &value_; }
    // The value's bytes: its length (a DECIMAL its packed length, a fixed
    // type its width).
    std::vector<uint8_t> bytes(size_t count) const { return {bytes_.begin(), bytes_.begin() + count}; }
    std::string text(size_t count) const { return {bytes_.begin(), bytes_.begin() + count}; }
    // Whether every byte after the room it was made with is still a guard.
    bool guarded() const {
        for (size_t i = room_; i < bytes_.size(); ++i)
            if (bytes_[i] != kGuard) return false;
        return true;
    }

private:
    std::vector<uint8_t> bytes_;
    size_t room_;
    sqlz_value value_;
};

template <class T>
std::vector<uint8_t> nativeBytes(T value) {
    std::vector<uint8_t> bytes(sizeof value);
    std::memcpy(bytes.data(), &value, sizeof value);
    return bytes;
}

inline Value smallint(int16_t v) { return Value(SQLV_TYPE_SMALLINT, 2, nativeBytes(v)); }
inline Value integer(int32_t v) { return Value(SQLV_TYPE_INTEGER, 4, nativeBytes(v)); }
inline Value bigint(int64_t v) { return Value(SQLV_TYPE_BIGINT, 8, nativeBytes(v)); }
inline Value real(float v) { return Value(SQLV_TYPE_REAL, 4, nativeBytes(v)); }
inline Value dbl(double v) { return Value(SQLV_TYPE_DOUBLE, 8, nativeBytes(v)); }
inline int16_t decimalLength(int precision, int scale) { return static_cast<int16_t>(scale << 8 | precision); }
// A packed decimal of the shape given, read from text by the landed reader.
inline Value decimal(const std::string& text, int precision, int scale) {
    uint8_t packed[SQLR_MAX_DECIMAL_BYTES] = {};
    int32_t p = 0, s = 0;
    EXPECT_EQ(sqlrxa2d(text.data(), static_cast<uint32_t>(text.size()), packed, &p, &s), 0) << text;
    std::vector<uint8_t> bytes(static_cast<size_t>(sqlzPackedLength(precision)));
    EXPECT_EQ(sqlvpdc2dec(packed, p, s, bytes.data(), precision, scale), 0) << text;
    return Value(SQLV_TYPE_DECIMAL, decimalLength(precision, scale), bytes);
}
inline Value packedBytes(std::vector<uint8_t> bytes, int precision, int scale) {
    return Value(SQLV_TYPE_DECIMAL, decimalLength(precision, scale), std::move(bytes));
}
inline Value chars(uint16_t type, const std::string& text, uint16_t codepage = 0) {
    return Value(type, static_cast<int16_t>(text.size()), std::vector<uint8_t>(text.begin(), text.end()), codepage);
}
// An empty target of a type and declared length.
inline Value target(uint16_t type, int16_t length, uint16_t codepage = 0) { return Value(type, length, {}, codepage); }

// The fixed text of a packed decimal value ("-012.50").
inline std::string decimalText(const sqlz_value* v) {
    const int precision = v->length & 0xFF, scale = (v->length >> 8) & 0xFF;
    char text[SQLR_MAX_DECIMAL_DIGITS + 3] = {};
    const int rc = sqlrxDecToCharWithDelimiter(static_cast<const uint8_t*>(v->data), text, precision, scale, '.');
    return rc == 0 ? text : "rc " + std::to_string(rc);
}

}  // namespace kvtvaluetest
