// LogRow: the row of the log table LogMsgs being written, one value per
// column. The logger keeps one for its whole life; each message resets it
// and fills what the message's kind carries (logkinds.h).
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <cstdint>

#include "ZQSTRING.h"

struct LogRow {
    std::uint32_t MsgRecnum = 0;
    ZQSTRING MsgType;
    TIMESTAMP_STRUCT MsgTimeStamp{};
    ZQSTRING MsgBVName;
    std::uint32_t MsgBENumber = 0;
    ZQSTRING MsgHostName;
    ZQSTRING ErrorHostName;
    ZQSTRING ErrorProcessName;
    ZQSTRING ErrorMethodName;
    ZQSTRING ErrorDomain;
    std::int32_t ErrorRC1 = 0;
    std::int32_t ErrorRC2 = 0;
    ZQSTRING ErrorSQLState;
    ZQSTRING ErrorSystemMsg;
    ZQSTRING ErrorZQMsg;
    ZQSTRING ErrorComment;
    std::int32_t EventID = 0;
    ZQSTRING EventMsg;
    ZQSTRING BuildUser;
    ZQSTRING BuildAction;
    ZQSTRING BuildSubAction;
    ZQSTRING BuildObjectName;
    ZQSTRING BuildObjectType;
    ZQSTRING BuildMsg;
    ZQSTRING JobSource;
    ZQSTRING JobCommand;
    std::int32_t TreeLeafCount = 0;
    std::int32_t TreeLevelCount = 0;
    std::int32_t TreeRetryCount = 0;
    std::int32_t TreeRetryDelay = 0;
    ZQSTRING CLType;
    ZQSTRING CLSourceType;
    ZQSTRING CLSourceDBName;
    ZQSTRING CLTargetType;
    ZQSTRING CLTargetDBName;
    ZQSTRING CLCurrentCmd;
    std::int32_t CLRowCount = 0;
    std::int32_t CLByteCount = 0;
    std::int32_t CLStepTime = 0;
    std::int32_t CLTotalTime = 0;
    std::int32_t StepGroupType = 0;
    ZQSTRING ProcessName;

    // Every text empty and every number 0; the record number stays. The
    // fields keep their addresses.
    void reset() {
        const std::uint32_t number = MsgRecnum;
        *this = LogRow();
        MsgRecnum = number;
    }
};

// The text columns of the row: any may quote a connect string.
inline constexpr ZQSTRING LogRow::*kLogRowTexts[] = {
    &LogRow::MsgType,         &LogRow::MsgBVName,      &LogRow::MsgHostName,      &LogRow::ErrorHostName,
    &LogRow::ErrorProcessName, &LogRow::ErrorMethodName, &LogRow::ErrorDomain,     &LogRow::ErrorSQLState,
    &LogRow::ErrorSystemMsg,  &LogRow::ErrorZQMsg,     &LogRow::ErrorComment,     &LogRow::EventMsg,
    &LogRow::BuildUser,       &LogRow::BuildAction,    &LogRow::BuildSubAction,   &LogRow::BuildObjectName,
    &LogRow::BuildObjectType, &LogRow::BuildMsg,       &LogRow::JobSource,        &LogRow::JobCommand,
    &LogRow::CLType,          &LogRow::CLSourceType,   &LogRow::CLSourceDBName,   &LogRow::CLTargetType,
    &LogRow::CLTargetDBName,  &LogRow::CLCurrentCmd,   &LogRow::ProcessName,
};
