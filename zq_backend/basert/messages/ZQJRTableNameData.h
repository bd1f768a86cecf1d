// ZQJRTableNameData: a replication source table as registered for capture,
// with its change-data (CD) table. The first six members follow the columns
// of the registration query; ArchLevel takes the architecture level it
// selects last. No equality and no trace.
#pragma once

#include "ZQSTRING.h"

class ZQJRTableNameData {
public:
    ZQSTRING SourceTableName;
    ZQSTRING SourceTableSchema;
    int SourceViewQual = 0;   // source view qualifier of the registration
    ZQSTRING CDTableName;
    ZQSTRING CDTableSchema;
    ZQSTRING CDPrefixChar;    // before-image prefix character
    int Number2 = 0;          // carried unchanged
    ZQSTRING DatabaseName;
    ZQSTRING CaptureSchema;
    ZQSTRING ArchLevel;

    ZQSTRING GetSourceTableName() const { return SourceTableName; }
    void SetSourceTableName(ZQSTRING s) { SourceTableName = std::move(s); }
    ZQSTRING GetSourceTableSchema() const { return SourceTableSchema; }
    void SetSourceTableSchema(ZQSTRING s) { SourceTableSchema = std::move(s); }
    ZQSTRING GetCDTableName() const { return CDTableName; }
    void SetCDTableName(ZQSTRING s) { CDTableName = std::move(s); }
    ZQSTRING GetCDTableSchema() const { return CDTableSchema; }
    void SetCDTableSchema(ZQSTRING s) { CDTableSchema = std::move(s); }
    ZQSTRING GetCDPrefixChar() const { return CDPrefixChar; }
    void SetCDPrefixChar(ZQSTRING s) { CDPrefixChar = std::move(s); }
    ZQSTRING GetDatabaseName() const { return DatabaseName; }
    void SetDatabaseName(ZQSTRING s) { DatabaseName = std::move(s); }
    ZQSTRING GetCaptureSchema() const { return CaptureSchema; }
    void SetCaptureSchema(ZQSTRING s) { CaptureSchema = std::move(s); }
    ZQSTRING GetArchLevel() const { return ArchLevel; }
    void SetArchLevel(ZQSTRING s) { ArchLevel = std::move(s); }
};
