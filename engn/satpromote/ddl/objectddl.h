// The definition statements of source objects: the catalog readers of the
// three catalog families (the product's own servers under SYSCAT, the host
// servers under SYSJQZ, the midrange servers under KOBRI), the table
// generators with the processing loop they share, and the writers of
// view, index and table-space statements. Readers answer 0, 400 for a
// missing name or a value longer than its field, 700 for what the family
// does not keep, or the outcome check's result; they copy their sqlca to
// the caller's and hand back a new list holding what they read, also
// after a failure. Generators set their step code when they fail.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "catalogrecords.h"
#include "promotesteps.h"
#include "promotetext.h"

namespace satpromote::ddl {

// Names as delimited identifiers come from the promotion's text helpers
// (delimitedName, qualifiedName); values enter as string constants, in
// single quotes with any single quote doubled.
inline std::string quotedLiteral(std::string_view value) { return "'" + doubledQuotes(value) + "'"; }

// The output text of one object's statements: each statement is formatted
// here before it is written to the script. It lives in the working state
// of the generateObjectDdl call, never in static storage.
inline constexpr size_t kOutputTextSize = 10240;
// Statement working buffers of the table generators.
inline constexpr size_t kSyscatStatementSize = 16896;
inline constexpr size_t kHostStatementSize = 2048;

struct OutputText {
    char text[kOutputTextSize];
    void clear() { text[0] = '\0'; }
};

// Formats before + statement + after into the output text and writes it:
// 0; 500 when the statement does not fit `workingSize` or the formatted
// text the output text; else writeScriptLine's result.
int writeFormatted(OutputText& output, PromoteScript& script, std::string_view before, std::string_view statement,
                   std::string_view after, size_t workingSize);

// The arguments of one table generator.
struct DdlRequest {
    PromoteScript* script;
    const char* server;
    const char* tag;
    const char* qualifier;
    const char* family;
    const char* schema;
    const char* table;
    int16_t kind;
    ProcessedObjectList** processed;
    StepCode* code;
    sqlca* ca;
    OutputText* output;
};

// The family rule of a version tag: the table generator (null when no
// rule takes the tag) and the catalog qualifier, by the family code alone.
struct FamilyChoice {
    int (*generator)(DdlRequest&);
    const char* qualifier;
};
FamilyChoice chooseFamily(std::string_view tag);

// --- Readers ------------------------------------------------------------------
int readTableDefinitions(const char* family, const char* tag, const char* qualifier, const char* schema,
                         const char* table, TableList** list, sqlca& ca);
int readColumnDefinitions(const char* family, const char* tag, const char* qualifier, const char* schema,
                          const char* table, ColumnList** list, sqlca& ca);
int readViewText(const char* family, const char* tag, const char* creator, const char* name, ViewTextList** list,
                 sqlca& ca);
// By exact family code: "SQL", "HVQ", "WPJ"; any other 100, the list untouched.
int readIndexDefinitions(const char* family, const char* tag, const char* qualifier, const char* schema,
                         const char* table, IndexList** list, sqlca& ca);
int readSyscatIndexes(const char* qualifier, const char* schema, const char* table, IndexList** list, sqlca& ca);
int readHostIndexes(const char* tag, const char* qualifier, const char* schema, const char* table, IndexList** list,
                    sqlca& ca);
int readMidrangeIndexes(const char* qualifier, const char* schema, const char* table, IndexList** list, sqlca& ca);
// Keys "HVQ31", "HVQ41", "HVQ61" (first five bytes) and "SQL" (first three);
// another key reads nothing and answers 0.
int readTableSpaceInfo(const char* key, const char* tableSpace, const char* database, TableSpaceInfo& info,
                       StepCode& code, sqlca& ca);
// Where one table is placed; no operation of the promotion calls it.
int readTableTableSpace(const char* family, const char* creator, const char* table, TableEntry& entry, StepCode& code,
                        sqlca& ca);

// --- Statement texts (no catalog reads) -------------------------------------------
enum class HostFlavour { V4, V3, Midrange };
// CREATE TABLE of the product's own servers: 0, or 100 with "21UCOT".
int syscatCreateTable(const TableEntry& table, const ColumnList& columns, std::string& statement, StepCode& code);
std::string syscatDataCapture(const TableEntry& table);
// CREATE [UNIQUE] INDEX from a SYSCAT index entry: 0, or 400 for a
// malformed columns text.
int syscatCreateIndex(const TableEntry& table, const IndexEntry& index, std::string& statement);
bool syscatWantsVolatile(const TableEntry& table);
std::string syscatVolatile(const TableEntry& table);
// CREATE TABLE of the host and midrange servers: 0, or 100 with "41UCOT",
// "31UCOT" or "QSUCOT".
int hostCreateTable(HostFlavour flavour, const TableEntry& table, const ColumnList& columns, std::string& statement,
                    StepCode& code);
// The two lines of one index from its consecutive key entries: 0, or 400
// for a malformed key entry.
int hostCreateIndex(HostFlavour flavour, const IndexEntry* first, int32_t count, std::string& firstLine,
                    std::string& keyLine);

// One container as the container query gives it.
struct Container {
    std::string name;
    int32_t type;  // 1 a device, 2 a file
    int32_t totalPages;
};
std::string syscatCreateTableSpace(const TableSpaceInfo& info, std::string_view bufferPool,
                                   const std::vector<Container>& containers);
// One row of the host partition catalog.
struct PartitionRow {
    int16_t partition;
    int32_t primaryQuantity, secondaryQuantity;
    char storageType;
    std::string storageGroup, catalogName;
    int16_t freePage, percentFree;
    char groupBufferPoolCache;
};
std::string hostCreateTableSpace(bool v4, const TableSpaceInfo& info, const std::vector<PartitionRow>& partitions);

// --- Writers -------------------------------------------------------------------------
int generateViewDdl(PromoteScript& script, const char* tag, const char* family, const char* creator, const char* name,
                    StepCode& code, sqlca& ca);
int generateTableSpaceDdl(const char* server, const char* tag, const char* creator, const char* table,
                          const char* tableSpace, const char* database, PromoteScript& script, StepCode& code,
                          sqlca& ca);
int generateHostTableSpaceDdlV4(const char* creator, const char* table, const char* tableSpace, const char* database,
                                PromoteScript& script, StepCode& code, sqlca& ca);
int generateHostTableSpaceDdlV3(const char* creator, const char* table, const char* tableSpace, const char* database,
                                PromoteScript& script, StepCode& code, sqlca& ca);
int readAuxiliaryTables(const char* creator, const char* table, PromoteScript& script, sqlca& ca, StepCode& code);
int generateSyscatTableSpaceDdl(const char* creator, const char* table, const char* tableSpace, PromoteScript& script,
                                StepCode& code, sqlca& ca);

// --- Table generators ---------------------------------------------------------------
int generateSyscatTableDdl(DdlRequest& request);
int generateHostTableDdlV4(DdlRequest& request);
int generateHostTableDdlV3(DdlRequest& request);
int generateMidrangeTableDdl(DdlRequest& request);

// The table statements of one entry, written by the family's generator
// after the loop decided to write them: 0 or the failing step's result.
int writeSyscatTable(DdlRequest& request, const TableEntry& table);
int writeHostTable(HostFlavour flavour, DdlRequest& request, const TableEntry& table);

}  // namespace satpromote::ddl
