// kvtgen's generator: from a table's CREATE TABLE text and a seed, the rows
// of a load input file in IXF form, and beside it the oracle: the good rows
// in the canonical CSV form and the rows made wrong with the code the
// reader must give. The same seed gives the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ixfwriter.h"

namespace kvtgen {

struct GenOptions {
    uint64_t seed = 1;
    int64_t rows = 10;
    double badRate = 0;        // the share of rows made wrong (only the first ends the input)
    int32_t version = 2;       // the table and column record layout
    int32_t maxRecord = 32771; // data bytes of one data record at most
    bool appRecords = false;   // application records between the records, 'S' and 'E'
    int32_t splitFiles = 1;    // the data continued over this many files ('C' records)
    bool longRecords = false;  // header, table and column records longer than their fixed part
    // BLOB, CLOB and DBCLOB values held in LOB files (IXF types 916, 920,
    // 924): each value names its file, alternately as a plain name (a file
    // of its own) and as a location 'name.offset.length/' in files shared
    // by several values; some nulls as a location of length -1.
    bool lobFiles = false;
    // LONG VARCHAR, CLOB and BLOB values of these lengths, one drawn for
    // each value (at most the column's length; empty: short values).
    std::vector<int64_t> longLengths;
    // DEL and ASC: the share of rows (after the first) whose first column
    // repeats the value of an earlier row, drawn at random among them.
    double dupKeyRate = 0;
};

// One column of the table as the generator sees it.
struct ColumnModel {
    std::string name;
    int32_t valueType = 0;     // the internal type code
    int64_t length = 0;
    int32_t scale = 0;
    bool nullable = true;
    bool withDefault = false;
    bool forBitData = false;
};

struct TableModel {
    std::string schema;
    std::string name;
    std::vector<ColumnModel> columns;
};

// The table of a CREATE TABLE text: false with the reason when it is none.
bool readSchema(const std::string& ddl, TableModel& table, std::string& why);

// The IXF description of the table: types, lengths, code pages, placement.
IxfFileSpec fileSpecOf(const TableModel& table, const GenOptions& options);

struct Generated {
    IxfFileSpec spec;
    std::vector<std::string> files;  // one, or splitFiles continued files
    std::string oracle;              // the good rows, canonical CSV
    std::string bad;                 // "row code" lines
    // With lobFiles: the LOB files the values name (names without a folder)
    // and their bytes.
    std::vector<std::pair<std::string, std::string>> lobFiles;
};

// Everything in memory: false with the reason when a value has no canonical form.
bool generate(const TableModel& table, const GenOptions& options, Generated& out, std::string& why);

// The rows of a table one at a time, from the same value model as the IXF
// files: each value as its canonical field (an empty field is a null), and
// further numbers of the same seeded stream for the writers' choices.
class RowSource {
public:
    RowSource(const TableModel& table, const GenOptions& options);
    ~RowSource();
    RowSource(const RowSource&) = delete;
    RowSource& operator=(const RowSource&) = delete;
    bool next(std::vector<std::string>& fields, std::string& why);
    uint64_t draw();
    int64_t below(int64_t n);
    bool chance(double p);
    const IxfFileSpec& spec() const;

private:
    struct State;
    State* state_;
};

}  // namespace kvtgen
