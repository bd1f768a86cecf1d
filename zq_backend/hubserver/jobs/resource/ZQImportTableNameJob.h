// ZQImportTableNameJob (IMPORT_TABLE_NAMES): the tables of a warehouse
// source that match the requester's filters, and, with bit 0x40000000 of
// the filter flag, the tables registered there as replication sources. The
// reply's table list (and then its replication table list) is replaced by
// what the agent returned; without the bit the replication list stays as
// sent. A flat-file source is refused with 7316.
#pragma once

#include "ZQJRTableNameData.h"
#include "ZQTableNameData.h"
#include "ZQabsResourceJob.h"

class ZQImportTableNameJob : public ZQabsResourceJob {
public:
    // The bit of the filter flag that asks for the registered replication sources.
    static constexpr int kReplicationSources = 0x40000000;
    ZQImportTableNameJob(const ZQAddress& address, const ZQSTRING& sourceName, const RWTValSlist<ZQTableNameData>& tables, const RWTValSlist<ZQJRTableNameData>& replicationTables, int filterFlag, ZQRequest* request);
    ~ZQImportTableNameJob() override;

    ZQRC Validate() override;
    int GetJobKind() const override;
    ZQSTRING GetShortName() const override;
    // Copies the job frame, the source name and what the request gave; the
    // source and the results are not copied.
    ZQImportTableNameJob& operator=(const ZQImportTableNameJob& other);

protected:
    ZQRC Run() override;

private:
    RWTValSlist<ZQTableNameData> tables;
    RWTValSlist<ZQJRTableNameData> replicationTables;
    int filterFlag = 0;
};
