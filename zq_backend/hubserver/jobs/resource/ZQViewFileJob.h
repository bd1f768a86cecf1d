// ZQViewFileJob (VIEW_FILE): the first rows of a flat file defined as a
// table of a flat-file source, with its column descriptions and the number
// of rows the agent sent.
//
// Validate reads the table by id (7324 without one, 7027), its source
// (7018) and takes only a flat-file source (7316). For a file fetched by
// FTP it draws an edition row whose number names the agent's local copy
// "ZQ<edition>.TMP" and becomes the job's (and the reply's) edition number;
// a failed insert refuses the job, and the row is deleted when the job ends.
// Run views the file itself (sub-type 70) or the copy (71); a flat-file
// source of any other sub-type runs nothing and answers success with
// nothing.
#pragma once

#include <memory>

#include "DataResource.h"
#include "RWTValSlist.h"
#include "ZQColAttrData.h"
#include "ZQResultSetData.h"
#include "ZQabsResourceJob.h"

class ZQViewFileJob : public ZQabsResourceJob {
public:
    ZQViewFileJob(const ZQAddress& address, const ZQSTRING& dataResourceId, int rowsRequested, ZQRequest* request);
    ~ZQViewFileJob() override;

    ZQRC Validate() override;
    int GetJobKind() const override;
    ZQSTRING GetShortName() const override;
    // Copies the job frame, the id and the rows requested; the copy draws
    // no edition row and reads its table again by the id.
    ZQViewFileJob& operator=(const ZQViewFileJob& other);

    const ZQSTRING& getFileName() const { return fileName; }
    int getFirstLineNames() const { return firstLineNames; }

protected:
    ZQRC Run() override;

private:
    template <class List>
    ZQRC runAndTake(List& list);

    ZQSTRING dataResourceId;
    std::unique_ptr<DataResource> table;
    // The table's source, owned by the table.
    InformationResource* fileSource = nullptr;
    int rowsRequested = 0;
    ZQSTRING fileName;
    int firstLineNames = 0;
    int rowsReceived = 0;
    RWTValSlist<ZQColAttrData> columns;
    RWTValSlist<ZQResultSetData> rows;
};
