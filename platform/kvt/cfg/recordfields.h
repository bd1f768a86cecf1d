// Records as directory entries: a table of a record's fields, each with its
// directory field, turns a record into an entry and back. Texts go by their
// NUL; an entry's text that is longer than its record field is cut as the
// setters cut it.
#pragma once

#include <cstddef>
#include <span>

#include "dirstore.h"

namespace kvt::cfg {

struct RecordField {
    const char* field;  // the directory field
    size_t offset;
    size_t width;
    enum Kind { Text, Char, U8, U16, S16 } kind;
};

#define CFG_RECORD_FIELD(record, member, name, kind) \
    ::kvt::cfg::RecordField { name, offsetof(record, member), sizeof(record::member), ::kvt::cfg::RecordField::kind }

// Sets the entry's fields from the record; empty texts are left out.
void putFields(std::span<const RecordField> fields, const void* record, inst::DirEntry& entry);
// Sets the record's fields from those the entry has.
void takeFields(std::span<const RecordField> fields, const inst::DirEntry& entry, void* record);
// The text of a text field.
const char* textOf(const RecordField& field, const void* record);

}  // namespace kvt::cfg
