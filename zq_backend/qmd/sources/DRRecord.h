// DRRecord: the stored part of a table definition (the 50 columns of
// DATARESOURCE after the common head) with the defaults of a new definition.
#pragma once

#include <cstdint>

#include "TimeStamp.h"
#include "ZQSTRING.h"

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
