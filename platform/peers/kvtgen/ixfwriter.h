// The IXF writer of kvtgen: the records of an IXF file (header, table,
// column, data and application records, layout versions 1 and 2), written
// from the file format alone. It shares no code with the load's readers, so
// that each checks the other.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kvtgen {

// One column as its column record describes it.
struct IxfColumnSpec {
    std::string name;              // at most 256 bytes (18 in version 1)
    int32_t type = 452;            // the IXF type code
    bool nullable = false;
    bool withDefault = false;      // not nullable, with a default
    int32_t length = 0;            // by type: bytes, characters, the precision of DECIMAL, 4 or 8 of FLOAT
    int32_t scale = 0;
    uint32_t singleByteCp = 0;
    uint32_t doubleByteCp = 0;
    int32_t dataRecord = 1;        // from 1
    int32_t position = 1;          // from 1
};

struct IxfFileSpec {
    int32_t version = 2;
    std::string product = "KVT    02.00";
    std::string date = "20261229";  // 8 characters
    std::string time = "120000";    // 6 characters
    uint32_t singleByteCp = 1208;
    uint32_t doubleByteCp = 0;
    std::string tableName;
    std::string qualifier;
    std::string source = "kvtgen";
    std::vector<IxfColumnSpec> columns;
    // Bytes added behind the fixed part of the header, table and column
    // records (records longer than their fixed part are allowed).
    int32_t extraHeader = 0, extraTable = 0, extraColumn = 0;
};

// The bytes a value of the type takes in a data record at most.
int32_t ixfValueSpace(const IxfColumnSpec& column);

// Places the columns over data records of at most `maxRecord` bytes of
// data each, in order: a column that does not fit behind the ones before
// opens the next data record.
void placeColumns(std::vector<IxfColumnSpec>& columns, int32_t maxRecord);

std::string headerRecord(const IxfFileSpec& file);
std::string tableRecord(const IxfFileSpec& file);
std::string columnRecord(const IxfFileSpec& file, const IxfColumnSpec& column);

// One value of a row as the data part holds it (null indicator excluded):
// the caller encodes it with the helpers below.
struct IxfValue {
    bool null = false;
    std::string bytes;
};
// The data records of one row; varying values take their own length, the
// rest of a column's space is zero.
std::vector<std::string> dataRecords(const IxfFileSpec& file, const std::vector<IxfValue>& row);

// Application records. `identifier` is 12 characters; `kind` and its data
// follow the date and time. The record is `length` + 6 bytes long when
// `length` is given (at least what the fields take), else just its fields.
std::string appRecord(const std::string& identifier, char kind, const IxfFileSpec& file, const std::string& data,
                      int32_t length = -1);
// The first record of a continued file: an application record of this
// family with the numbers of the file that ended and of the next one.
std::string continuationRecord(const IxfFileSpec& file, uint16_t fileEnded);

// Value encodings of the data part.
std::string le16(uint16_t v);
std::string le32(uint32_t v);
std::string le64(uint64_t v);
std::string packedDecimal(const std::string& digits, bool negative, int32_t precision);

}  // namespace kvtgen
