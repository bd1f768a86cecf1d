// ZQLogStatistics: the server's writer of the statistics table
// prefix.statistics, one row per promoted step: who the step reads and
// writes, how often it ran well or badly, how long its runs took and how
// many rows and bytes they moved, with the times of the last, longest,
// shortest, largest and smallest successful runs.
//
// The promotion of a step creates its row (AddBVInfo), the demotion deletes
// it (DeleteBVInfo), and the end of every population run adds the run
// (UpdateBVStats, through ZQKernelLogger::BVStatistics). Each operation is
// one unit of work (ControlWork): a promotion that fails leaves the step's
// former row in place, and runs of one step that end together are all
// counted. Values are bound as parameters; the step name is never part of a
// statement's text.
//
// The server reads and writes 31 columns (Row, in statement order); the
// twelve INTEGER row and byte columns of the table's earlier layout are left
// alone. The row and byte totals and counts are 64-bit, as their BIGINT
// columns: a busy step's totals do not wrap. A NULL in a column read (a row
// of the earlier layout that the migration did not fill) reads as 0, and a
// NULL time as the time of the read.
//
// UpdateBVStats writes a numbered diagnostic line for each failure, and for
// a step without a row, whatever the trace level ("ZQTrace: ts=..."). A
// short-lived object: construct one on the stack for one operation.
#pragma once

#include <cstdint>

#include "TimeStamp.h"
#include "ZQRC.h"
#include "ZQSTRING.h"

class ZQLogStatistics {
public:
    // The columns the server reads and writes.
    struct Row {
        ZQSTRING BVName, BVSourceDBType, BVSourceDBName, BVTargetDBType, BVTargetDBName;
        TimeStamp FirstPullTS;  // the first successful run; the creation until then
        std::uint32_t TotalGoodPulls = 0, TotalFailedPulls = 0, TotalExecTime = 0;
        TimeStamp LastExecTS;
        std::uint32_t LastExecElapsed = 0;
        TimeStamp MaxExecTS;  // the successful run of the longest elapsed time
        std::uint32_t MaxExecElapsed = 0;
        TimeStamp MinExecTS;  // the shortest
        std::uint32_t MinExecElapsed = 0;
        TimeStamp MaxSizeTS;  // the one that moved the most rows
        TimeStamp MinSizeTS;  // the fewest
        std::int32_t StepGroupType = 0;
        ZQSTRING ProcessName;
        std::int64_t TotalRowCountB = 0, TotalByteCountB = 0;
        std::int64_t LastExecRowsB = 0, LastExecBytesB = 0;
        std::int64_t MaxExecRowsB = 0, MaxExecBytesB = 0;
        std::int64_t MinExecRowsB = 0, MinExecBytesB = 0;
        std::int64_t MaxSizeRowsB = 0, MaxSizeBytesB = 0;
        std::int64_t MinSizeRowsB = 0, MinSizeBytesB = 0;
    };

    // Replaces the step's row by a fresh one: every counter 0, every time
    // now. Texts longer than their columns (80 bytes for the names of the
    // step and process, 32 for the others, in 8-bit form) are stored cut.
    ZQRC AddBVInfo(const ZQSTRING& stepName, const ZQSTRING& sourceKind, const ZQSTRING& sourceName,
                   const ZQSTRING& targetKind, const ZQSTRING& targetName, int stepGroupType,
                   const ZQSTRING& processName);
    // Deletes the step's row; a step without one is no failure.
    ZQRC DeleteBVInfo(const ZQSTRING& stepName);
    // Adds one run (success not 0: it succeeded) to the step's row. A
    // failed run only counts; a successful one adds to the totals, is the
    // last run, and becomes each extreme it equals or passes (the first one
    // all four). A step without a row is not counted: diagnostic 8, success.
    ZQRC UpdateBVStats(const ZQSTRING& stepName, int success, std::uint32_t elapsedSeconds, std::uint32_t rows,
                       std::uint32_t bytes);
    // Reads the step's row into row: 1 when it came, 0 when the step has
    // none (never promoted); the failure in rc.
    int RetrieveBVInfo(const ZQSTRING& stepName, ZQRC& rc);
    const Row& getRow() const { return row; }

private:
    // Clears the counters, and sets every time to now; the texts stay.
    void ResetStatAttrs();
    void addRun(int success, std::uint32_t elapsedSeconds, std::uint32_t rows, std::uint32_t bytes);
    // The statement's steps on the table, without the unit of work around them.
    ZQRC deleteRow(const ZQSTRING& table, const ZQSTRING& stepName);
    ZQRC insertRow(const ZQSTRING& table);
    // 1 when the row came, 0 when there is none; the failure in rc.
    int selectRow(const ZQSTRING& table, const ZQSTRING& stepName, ZQRC& rc);
    ZQRC updateRow(const ZQSTRING& table, const ZQSTRING& stepName);

    Row row;
};
