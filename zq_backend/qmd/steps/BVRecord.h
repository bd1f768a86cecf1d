// BVRecord: the stored part of a step (the 36 columns of BUSINESSVIEW after
// the common head) with the defaults of a new step.
#pragma once

#include <cstdint>

#include "TimeStamp.h"
#include "ZQSTRING.h"

// The stored fields of a step; the status as its number (statusEnum).
struct BVRecord {
    std::int32_t persistentFlag = 0;
    std::int32_t status = 1;  // Development
    std::int32_t version = 1;
    ZQSTRING contact;
    TimeStamp createTs;  // the moment the record was made
    std::int32_t atomicFlag = 0;
    std::int32_t externPopulated = 0;
    std::int32_t dataNotPresent = 0;  // must_have_data
    std::int32_t byRequestSchedule = 0;
    std::int32_t autoGenSelectStmt = 0;
    std::int32_t grantToPublic = 0;
    std::int32_t retryInterval = 0;
    std::int32_t retryCount = 0;
    std::int32_t lastColSeqNmCreate = 0;
    std::int32_t lastColSeqNmAlter = 0;
    std::int32_t createTarTab = 0;
    std::int32_t bvType = 0;  // the bits of an unsigned step kind
    std::int32_t sqlWarning = 0;
    std::int32_t selectDistinct = 0;
    std::int32_t groupBy = 0;
    std::int32_t having = 0;
    ZQSTRING stepSubType;  // EUIJoinXY
    std::int32_t autoGenCreateStmt = 0;
    std::int32_t primaryKeyNew = 0;
    std::int32_t foreignKeyNew = 0;
    std::int32_t commitDelete = 0;
    std::int32_t commitRowCount = 0;
    std::int32_t populationType = 8;
    ZQSTRING progFuncId = "XXXXXXXXXX";  // an unset id
    std::int32_t schedulesFlag = 0;
    std::int32_t multiDRLinkFlag = 0;
    std::int32_t userGenUpdateStmt = 0;
    std::int32_t traceLevel = 0;
    std::int32_t enableTrace = 0;
    std::int32_t dependencyFlag = 1;
};
