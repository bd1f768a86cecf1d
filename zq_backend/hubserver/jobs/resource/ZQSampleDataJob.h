// ZQSampleDataJob (SQL_PIPE with the select flag set): the first rows of a
// source's table or file, by the requester's own sampling statement, with
// their column descriptions and the number of rows the agent sent.
//
// Validate takes the source by its id, else the table by its id and the
// table's source and first-line-names flag, else 7324. For a file fetched
// by FTP it draws an edition row whose number names the agent's local copy
// "ZQ<edition>.TMP" and becomes the job's (and the reply's) edition number;
// a failed insert refuses the job, and the row is deleted when the job ends.
//
// Run substitutes the statement's date and edition tokens (a failure ends
// the job with it), replaces the first "&FTPfileName" (exact case) of an
// FTP file's statement by the copy's name, and runs the list that fits the
// source: database, flat file on the network, file fetched by FTP; a
// flat-file source of any other sub-type runs none and answers success with
// nothing. The server never runs, parses or rewrites the statement beyond
// that. A requested row count below 0 is taken as 0.
#pragma once

#include <memory>

#include "DataResource.h"
#include "RWTValSlist.h"
#include "ZQColAttrData.h"
#include "ZQResultSetData.h"
#include "ZQabsResourceJob.h"

class ZQSampleDataJob : public ZQabsResourceJob {
public:
    // The file name placeholder that names the local copy of an FTP file.
    static constexpr char16_t kFileNameToken[] = u"&FTPfileName";

    ZQSampleDataJob(const ZQAddress& address, const ZQSTRING& sourceId, const ZQSTRING& tableId, int rowLimit,
                    const ZQSTRING& statement, ZQRequest* request);
    ~ZQSampleDataJob() override;

    ZQRC Validate() override;
    int GetJobKind() const override;
    ZQSTRING GetShortName() const override;
    // Copies the job frame, the ids, the row limit and the statement; the
    // copy draws no edition row and reads its table again by the id.
    ZQSampleDataJob& operator=(const ZQSampleDataJob& other);

    // The statement with the first placeholder replaced by the copy's name.
    static ZQSTRING withCopyName(const ZQSTRING& statement, int editionNumber);

    int getFirstLineNames() const { return firstLineNames; }
    int getRowsReceived() const { return rowsReceived; }
    const ZQSTRING& getStatement() const { return statement; }
    const InformationResource* getSampledSource() const { return sampled; }

protected:
    ZQRC Run() override;

private:
    // The list's run and its results into the job and the reply.
    template <class List>
    ZQRC runAndTake(List& list, const ZQSTRING& token);

    ZQSTRING sourceId;
    ZQSTRING tableId;
    std::unique_ptr<DataResource> table;
    // The base's source when read by id, else the table's (owned by it).
    InformationResource* sampled = nullptr;
    int rowLimit = 0;
    int firstLineNames = 0;
    ZQSTRING statement;
    int rowsReceived = 0;
    RWTValSlist<ZQColAttrData> columns;
    RWTValSlist<ZQResultSetData> rows;
};
