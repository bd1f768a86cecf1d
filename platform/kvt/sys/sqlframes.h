// The SQL frames of a node's channel (kinds 11 to 18 and 25 of channelkinds.def):
// their bodies written and read field by field, little-endian, by the ODBC
// driver (requests out, answers in) and by the node (requests in, answers
// out). Pure code of the static library kvt_sqlframes.
//
// Every reader checks each count and length against the bytes that are
// left before it takes anything, so what it keeps is never more than the
// body it was given (at most one frame), and answers false for a body that
// does not hold exactly what it announces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sqlca.h"

namespace kvt::sqlframe {

// A parameter or result column: the engine's value type (valuetypes.def),
// its length (DECIMAL: precision), scale, nullability and label.
struct Description {
    uint16_t type = 0;
    uint32_t length = 0;
    int16_t scale = 0;
    uint8_t nullable = 1;
    std::string name;
    bool operator==(const Description&) const = default;
};

inline constexpr uint8_t kValue = 0, kNull = 1, kLong = 2, kPutData = 2;
inline constexpr uint16_t kAutocommit = 1, kPrefetch = 2;
inline constexpr uint16_t kCloseCursor = 0, kCloseStatement = 1;
inline constexpr uint16_t kCommit = 0, kRollback = 1;
inline constexpr uint16_t kCatalogTables = 0, kCatalogColumns = 1, kCatalogStatistics = 2, kCatalogPrimaryKeys = 3;
// The bytes of a long value that a row carries; the rest is read by GETDATA.
inline constexpr uint32_t kLongPiece = 16384;

// The ODBC SQL type (sqlext.h's SQL_INTEGER, ...) that an engine value type
// is described as: the driver's descriptions and the node's catalog rows.
int16_t odbcTypeOf(uint16_t type);

// A parameter of EXECUTE: a value in the engine's form of its type, a null,
// or the value sent before by PUTDATA.
struct Parameter {
    uint16_t type = 0;
    uint8_t state = kValue;
    std::string bytes;
    bool operator==(const Parameter&) const = default;
};

// A value of a fetched row: its bytes (a long value's first piece) and, for
// a long value, its whole length and the locator that GETDATA reads it by.
struct Cell {
    uint8_t state = kValue;
    std::string bytes;
    uint64_t total = 0;
    uint32_t locator = 0;
    bool operator==(const Cell&) const = default;
};

struct PrepareRequest {
    uint32_t statement = 0;
    std::string text;
};
struct PrepareAnswer {
    sqlca ca{};
    std::vector<Description> parameters;
    std::vector<Description> columns;
};
struct ExecuteRequest {
    uint32_t statement = 0;
    uint16_t flags = 0;
    std::vector<Parameter> parameters;
};
// A fetch's rows; `end` says that the cursor reached its end with them and
// is closed (its unit committed when automatic commit is on).
struct FetchAnswer {
    sqlca ca{};
    uint16_t columns = 0;
    std::vector<std::vector<Cell>> rows;
    uint8_t end = 0;
};
// With kPrefetch a query's answer carries its first rows, as FETCH's.
struct ExecuteAnswer {
    sqlca ca{};
    int64_t rows = 0;
    uint16_t columns = 0;
    uint8_t hasFirst = 0;
    FetchAnswer first;
};
struct FetchRequest {
    uint32_t statement = 0;
    uint32_t rows = 0;
};
struct GetDataRequest {
    uint32_t statement = 0;
    uint32_t locator = 0;
    uint64_t offset = 0;
    uint32_t length = 0;
};
struct GetDataAnswer {
    sqlca ca{};
    std::string bytes;
};
struct PutDataRequest {
    uint32_t statement = 0;
    uint16_t parameter = 0;  // from 1
    std::string bytes;
    uint8_t last = 0;
};
struct CloseRequest {
    uint32_t statement = 0;
    uint16_t mode = kCloseCursor;
};
struct CatalogRequest {
    uint32_t statement = 0;
    uint16_t kind = kCatalogTables;
    std::string patterns[4];  // catalog, schema, table, column (or type)
};

// Writers: the body into `out` (replaced).
void write(const PrepareRequest& r, std::vector<uint8_t>& out);
void write(const PrepareAnswer& r, std::vector<uint8_t>& out);
void write(const ExecuteRequest& r, std::vector<uint8_t>& out);
void write(const ExecuteAnswer& r, std::vector<uint8_t>& out);
void write(const FetchRequest& r, std::vector<uint8_t>& out);
void write(const FetchAnswer& r, std::vector<uint8_t>& out);
void write(const GetDataRequest& r, std::vector<uint8_t>& out);
void write(const GetDataAnswer& r, std::vector<uint8_t>& out);
void write(const PutDataRequest& r, std::vector<uint8_t>& out);
void write(const CloseRequest& r, std::vector<uint8_t>& out);
void write(const CatalogRequest& r, std::vector<uint8_t>& out);
void writeEndTran(uint16_t action, std::vector<uint8_t>& out);
void writeSqlca(const sqlca& ca, std::vector<uint8_t>& out);

// The bytes one row of a fetch answer takes.
std::size_t rowBytes(const std::vector<Cell>& row);

// Readers: true when the body is exactly one such message.
bool read(const uint8_t* body, std::size_t length, PrepareRequest& r);
bool read(const uint8_t* body, std::size_t length, PrepareAnswer& r);
bool read(const uint8_t* body, std::size_t length, ExecuteRequest& r);
bool read(const uint8_t* body, std::size_t length, ExecuteAnswer& r);
bool read(const uint8_t* body, std::size_t length, FetchRequest& r);
bool read(const uint8_t* body, std::size_t length, FetchAnswer& r);
bool read(const uint8_t* body, std::size_t length, GetDataRequest& r);
bool read(const uint8_t* body, std::size_t length, GetDataAnswer& r);
bool read(const uint8_t* body, std::size_t length, PutDataRequest& r);
bool read(const uint8_t* body, std::size_t length, CloseRequest& r);
bool read(const uint8_t* body, std::size_t length, CatalogRequest& r);
bool readEndTran(const uint8_t* body, std::size_t length, uint16_t& action);
bool readSqlca(const uint8_t* body, std::size_t length, sqlca& ca);

}  // namespace kvt::sqlframe
