// The 50 columns of DATARESOURCE after the common head, described once, in
// the order the row is written and read (insert, update and select add them
// in this order), each with the field of DRRecord that it holds. DRRecord
// is the stored part of a table definition with its defaults; a loaded row
// starts from those defaults, so that a NULL column gives its field the
// value of a new definition. DRKVT2Cols_t is the row buffer a select binds.
#pragma once

#include <cstdint>
#include <span>

#include "TimeStamp.h"
#include "ZQRC.h"
#include "ZQSTRING.h"
#include "rowcolumns.h"

// The stored fields of a table definition; the enumeration fields hold
// their values as numbers.
struct DRRecord {
    ZQSTRING irName;
    std::int32_t fileType = 0;  // DataResource::fType
    std::int32_t keyLoc = 0;
    std::int32_t keyLen = 0;
    std::int32_t recLen = 0;
    std::int32_t pcbInd = 0;
    std::int32_t maxSegLen = 0;
    std::int32_t blockSize = 0;
    TimeStamp created;                // the moment the record was made
    std::int32_t typeOfCreation = 1;  // DataResource::createType
    ZQSTRING password;
    ZQSTRING tableSpace;
    std::int32_t binaryFlag = 0;
    std::int32_t dimensionTableFlag = 0;
    std::int32_t factTableFlag = 0;
    std::int32_t inPartTbsp = 0;
    std::int32_t replFlag = 0;
    std::int32_t ksdsFlag = 0;
    std::int32_t firstLineNames = 0;
    ZQSTRING charDelm;
    std::int32_t viewFlag = 0;
    std::int32_t aliasFlag = 0;
    ZQSTRING schemaName;
    ZQSTRING tableName;
    std::int32_t persistent = 0;
    std::int32_t maxEditions = 0;
    std::int32_t grantToPublic = 1;
    std::int32_t lastColSeqNmCreate = 0;
    std::int32_t lastColSeqNmAlter = 0;
    std::int32_t createTarTab = 1;
    std::int32_t primaryKeyNew = 0;
    std::int32_t autoGenCreateStmt = 1;
    std::int32_t tableCreated = 0;
    ZQSTRING cdTableSchema;
    ZQSTRING cdTableName;
    ZQSTRING beforeImgPrefix;
    ZQSTRING tableIndex;
    ZQSTRING dbNameWGX;
    std::int32_t highestStatus = 1;  // BusinessView::statusEnum, Development
    std::int32_t dataImportFlag = 0;
    std::int32_t dataImportId = 0;
    std::int32_t siteId = 0;
    std::int32_t createPrimaryKeyFlag = 0;
    std::int32_t createIndexFlag = 0;
    ZQSTRING pKeyIndexName;
    ZQSTRING pKeyIndexOwner;
    ZQSTRING captureSchema;
    ZQSTRING archLevel;
    std::int32_t fileRowCount = 20;
    ZQSTRING decimalSymbol = ".";
};

namespace drcol {

inline constexpr std::size_t kCount = 50;

// The column specs in the row's order.
std::span<const rowcol::Spec> specs();
// The record's values in the row's order: the enumerations as their fixed
// texts (a value without a row as the empty text).
rowcol::Values values(const DRRecord& record);
// A fetched row's values as a record: NULL columns keep the defaults; a
// fixed text that names no row of its enumeration gives -1.
DRRecord record(const rowcol::Values& values);

// "prefix.DataResource" with the configured schema prefix.
ZQSTRING table();

}  // namespace drcol

// The row buffer of a select of the 50 columns, in the row's order.
struct DRKVT2Cols_t : rowcol::RowBuffer {
    DRKVT2Cols_t() : RowBuffer(drcol::specs()) {}
};
