// ZQAlterTableJob (ALTER_TABLE): alters a target table given by its object
// id. An agent runs the table's pending ALTER statement on the target that
// holds the table (ZQAlterTableCommandList, built for that target); only
// after the list succeeded is the alteration recorded, in a unit of its own.
// The id is the job's name, so every report of the job carries it.
//
// Validate: the table read by its id (7048), then the running jobs: a second
// alteration of the table is 7312 (an alteration of a step never conflicts
// with it). Run: the table's source or target (7018), Build (7253), an
// agent, the list; a record that cannot be stored is 7001.
#pragma once

#include <memory>

#include "ZQabsJob.h"

class DataResource;

class ZQAlterTableJob : public ZQabsJob {
public:
    ZQAlterTableJob(const ZQAddress& address, const ZQSTRING& dataResourceId, ZQRequest* request);
    ~ZQAlterTableJob() override;

    ZQRC Validate() override;
    ZQRC CheckConflict(ZQabsJob& running) override;
    int GetJobKind() const override;
    ZQSTRING GetShortName() const override;
    // Copies the job frame and the id; the table is not copied.
    ZQAlterTableJob& operator=(const ZQAlterTableJob& other);

protected:
    ZQRC Run() override;

private:
    ZQSTRING dataResourceId;
    std::unique_ptr<DataResource> table;
};
