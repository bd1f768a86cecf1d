#include "recordfields.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "cfgrecords.h"

namespace kvt::cfg {

namespace {

const unsigned char* at(const void* record, const RecordField& field) {
    return static_cast<const unsigned char*>(record) + field.offset;
}

unsigned char* at(void* record, const RecordField& field) { return static_cast<unsigned char*>(record) + field.offset; }

template <typename Number>
std::string numberText(const void* record, const RecordField& field) {
    Number value;
    std::memcpy(&value, at(record, field), sizeof value);
    return std::to_string(value);
}

// Numbers of an entry are the store's checked decimal texts.
template <typename Number>
void setNumber(void* record, const RecordField& field, const std::string& text) {
    const auto value = static_cast<Number>(std::stol(text));
    std::memcpy(at(record, field), &value, sizeof value);
}

}  // namespace

const char* textOf(const RecordField& field, const void* record) {
    return reinterpret_cast<const char*>(at(record, field));
}

void putFields(std::span<const RecordField> fields, const void* record, inst::DirEntry& entry) {
    for (const RecordField& field : fields) {
        switch (field.kind) {
        case RecordField::Text: {
            const char* text = textOf(field, record);
            const size_t length = strnlen(text, field.width);
            if (length) entry.set(field.field, std::string(text, length));
            break;
        }
        case RecordField::Char:
            if (*at(record, field)) entry.set(field.field, std::string(1, static_cast<char>(*at(record, field))));
            break;
        case RecordField::U8: entry.set(field.field, numberText<uint8_t>(record, field)); break;
        case RecordField::U16: entry.set(field.field, numberText<uint16_t>(record, field)); break;
        case RecordField::S16: entry.set(field.field, numberText<int16_t>(record, field)); break;
        }
    }
}

void takeFields(std::span<const RecordField> fields, const inst::DirEntry& entry, void* record) {
    for (const RecordField& field : fields) {
        if (!entry.has(field.field)) continue;
        const std::string value = entry.get(field.field);
        if (value.empty() && field.kind != RecordField::Text) continue;
        switch (field.kind) {
        case RecordField::Text:
            cfgSetText(reinterpret_cast<char*>(at(record, field)), field.width, value.c_str());
            break;
        case RecordField::Char: *at(record, field) = static_cast<unsigned char>(value[0]); break;
        case RecordField::U8: setNumber<uint8_t>(record, field, value); break;
        case RecordField::U16: setNumber<uint16_t>(record, field, value); break;
        case RecordField::S16: setNumber<int16_t>(record, field, value); break;
        }
    }
}

}  // namespace kvt::cfg
