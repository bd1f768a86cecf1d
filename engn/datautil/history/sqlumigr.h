// The old fixed-record layout of a history file, which the migration
// converts: a 512-byte header (skipped), then per entry a 512-byte main
// record, its 64-byte table-space records, an optional 196-byte error
// record and an optional command record (its length and 2 bytes).
#pragma once

#include <cstdint>
#include <string>

#include "sqluhist.h"

#define SQLUM_OLD_HEADER 512
#define SQLUM_MAIN_RECORD 512
#define SQLUM_TABLESPACE_RECORD 64
#define SQLUM_ERROR_RECORD 196

#define SQLUM_RECORD_MAIN 1
#define SQLUM_RECORD_TABLESPACE 2
#define SQLUM_RECORD_ERROR 3
#define SQLUM_RECORD_COMMAND 4

// The fields of the records read last, terminated and without their
// trailing blanks.
struct SQLUM_OLD_RECORD {
    char operation, object, operationType, deviceType, status;
    bool hasError;
    char objectPart[18], firstLog[13], lastLog[13], identifier[15], qualifier[9], tableName[19];
    char location[256], comment[31], endTime[15];
    uint32_t tablespaceCount, extensionCount, commandLength;
    char tablespace[19];     // of the table-space record read last
    sqlca error;             // of the error record
    std::string command;     // of the command record
};

// Reads one record of `kind` at the file position: 0, SQLO_END_OF_FILE when
// no byte is left, -2161 for a short or malformed record.
extern "C" int sqlumigrReadRecord(SQLO_FHANDLE file, SQLUM_OLD_RECORD* record, int kind);
// Migrates the database's history file from the release `release` (bits
// 8-11: 9 the current text layout, 6 the old record layout).
extern "C" int sqlumigr(struct sqle_dbcb* db, uint16_t release);
