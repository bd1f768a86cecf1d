// ZQabsResourceJob: what the jobs on one warehouse source or target share
// (the imports, the DDL and database release jobs, the sample and file
// view jobs, the transformer installation). Such a job concerns no step:
// its reports name no step and edition 0, token 1 the source (or the id the
// job's table has), token 2 the job's short name.
//
// Its run is one resource command list on an agent of the resource's first
// agent site: Build (7254 when it fails, Build's code kept), an agent, the
// list executed (7256 when it fails, the list's code kept), the agent given
// back whatever happened. What the agent returned goes into the request
// afterwards, even after a failure, so the reply carries what was received.
//
// A reply must go out as one message: the lists put into it are cut at a
// whole record where they would pass the message limit, and the job's
// result then carries the warning flag (a reply past the limit could not be
// sent and its requester would wait for ever).
//
// The sample and file view jobs of a file fetched by FTP draw a fresh
// edition row for the name of the agent's local copy; that row is deleted
// again when the job ends.
#pragma once

#include <memory>

#include "InformationResource.h"
#include "ZQabsJob.h"

class ZQabsIRCommandList;
class ZQKernelMessage;

class ZQabsResourceJob : public ZQabsJob {
public:
    ZQabsResourceJob(const ZQAddress& address, const ZQSTRING& sourceName, ZQRequest* request);
    // Deletes the edition row that named an FTP copy.
    ~ZQabsResourceJob() override;

    const ZQSTRING& getSourceName() const { return sourceName; }
    const InformationResource& getSource() const { return source; }
    // The edition row of the FTP copy; null when the job drew none.
    const ZQBusinessEdition* getCopyEdition() const { return copyEdition.get(); }

protected:
    // Reads the source by name: 7017 (logQMDError) when it cannot be read;
    // with refuseFlatFile also 7316 (logKernelError) for database type 70.
    ZQRC readSourceByName(const char* method, bool refuseFlatFile);
    // The same by object id; the source name becomes the object's name.
    ZQRC readSourceById(const ZQSTRING& id, const char* method, bool refuseFlatFile);
    // The run of the list on resource (Build, agent, Execute, release);
    // token is token 1 of 7254 and 7256.
    ZQRC runList(ZQabsIRCommandList& list, InformationResource* resource, const char* method, const ZQSTRING& token);
    // Inserts an edition row of source type 71 whose number names the FTP
    // copy and becomes the job's edition number: 7050 (logQMDError, the
    // insert's code as secondary code) when it cannot be stored.
    ZQRC drawCopyEdition(const char* method, const ZQSTRING& token);
    // The request's message, to be answered; null without a request.
    ZQKernelMessage* replyMessage();
    // After the job has filled the reply: cuts its lists to fit one message
    // (the result rows with their count) and sets the warning flag on rc
    // when it cut anything. Returns rc.
    ZQRC fitReply(ZQRC rc);

    ZQSTRING sourceName;
    InformationResource source;
    std::unique_ptr<ZQBusinessEdition> copyEdition;
};
