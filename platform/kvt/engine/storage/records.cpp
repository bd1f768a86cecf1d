/*
 * Reads a fixed-width text field without passing its end: width 4 holding "ABCD" gives all four
 * characters, terminated false.
 */
#include "records.h"

namespace kvt::storage {

std::string textOf(const uint8_t* record, kvtRecordField field, bool* terminated) {
    const uint8_t* text = place(record, field);
    uint32_t length = 0;
    while (length < field.width && text[length] != 0) ++length;
    if (terminated) *terminated = length < field.width;
    return std::string(reinterpret_cast<const char*>(text), length);
}

}  // namespace kvt::storage
