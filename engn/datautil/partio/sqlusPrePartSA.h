// The pre-partitioning sub-agent ("kvtlpprt", sub-request 3): on the
// coordinator's node it reads the load's input media one after the other
// (files, named pipes, or files that arrive from the client), cuts them
// into blocks of whole records and sends the blocks over its outgoing data
// sockets to the partitioning sub-agents. Start, progress and end messages
// go into its ".prep" message file, which the load's pre-partitioning
// sub-agents may share.
#pragma once

#include <stdint.h>

#include "sqluCSection.h"
#include "sqluFile.h"
#include "sqluMediaSection.h"
#include "sqluModifierSection.h"
#include "sqluMppLoad.h"
#include "sqluNodeArray.h"
#include "sqluPipe.h"
#include "sqluRecordFormat.h"
#include "sqluRemote.h"
#include "sqluSectionLinks.h"
#include "sqluSocket.h"
#include "sqlusRawUserDataBuffer.h"
#include "sqlolatch.h"
#include "sqlotime.h"
#include "sqlusSubAgent.h"
#include "sqlusUserExitStatus.h"
#include "sqluint.h"

struct sqlusSubAgentKind;

#define SQLUS_PREPART_TEMP_PATH 256
#define SQLUS_RC_DEVICE_CHECK (-3025)
#define SQLUS_RC_HEADER_FOUND (-27992)
// A temporary path whose message-file name cannot be made whole.
#define SQLUS_RC_TEMP_PATH (-2036)
// The media type of a data source of the load's own named pipes (the
// user exit's): only such a list is read through the pipe layer.
#define SQLUS_PREPART_PIPE_MEDIA 'P'
#define SQLUS_MESSAGE_TOKEN 30

// The request's children, each through a holder that creates it on first use.
using sqlusCDynSerializableFileTModHolder = sqluChildLink<sqluModifierSection>;
using sqlusCDynSerializablePartNodeListHolder = sqluChildLink<sqluNodeArray>;
using sqlusCDynSerializableDataSourceHolder = sqluChildLink<sqluMediaSection>;
using sqlusCDynSerializablePreParser2Holder = sqluChildLink<sqluRecordFormat>;
using sqlusCDynSerializableMPPLoadInHolder = sqluChildLink<sqluMppLoadInput>;

class PrePartRequestDesc final : public sqluCSection {
public:
    int init(SQLO_MEM_POOL pool) override;
    int iInitMembers(SQLO_MEM_POOL pool) override;
    void iResetMembers() override;
    int iAddPart1(sqluSectionEntryList* list) override;
    // A received path ends inside its field, whatever the peer sent.
    int iAfterPart1(uint32_t) override {
        tempPath[sizeof tempPath - 1] = 0;
        return 0;
    }

    // A child made on first use and owned by its holder: 0 or the
    // creation's code.
    int createFileTMod() { return sqluOwnedChild(pool(), fileTModHolder, &fileTMod); }
    int createPartNodeList() { return sqluOwnedChild(pool(), partNodeListHolder, &partNodeList); }
    int createDataSource() { return sqluOwnedChild(pool(), dataSourceHolder, &dataSource); }
    int createPreParser2() { return sqluOwnedChild(pool(), preParser2Holder, &preParser2); }
    int createMPPLoadIn() { return sqluOwnedChild(pool(), mppLoadInHolder, &mppLoadIn); }

    int32_t index = 0;
    int32_t count = 0;
    int32_t clientMedia = 0;
    char fileType = 0;
    char tempPath[SQLUS_PREPART_TEMP_PATH] = {};
    int32_t latchRef = 0;
    int32_t counterRef = 0;
    int32_t pipeValue = 0;
    // After the eight: the secret the partitioning side's data sockets
    // expect of their senders (all zero: none is sent).
    uint8_t secret[SQLU_SOCKET_SECRET_SIZE] = {};
    // The coordinator's user exit status block (sqlusCoordRefs.h) when the
    // data source is the pipes the user's command writes into; else 0.
    int32_t userExitRef = 0;

    sqluModifierSection* fileTMod = nullptr;
    sqluNodeArray* partNodeList = nullptr;
    sqluMediaSection* dataSource = nullptr;
    sqluRecordFormat* preParser2 = nullptr;
    sqluMppLoadInput* mppLoadIn = nullptr;

    sqlusCDynSerializableFileTModHolder* fileTModHolder = nullptr;
    sqlusCDynSerializablePartNodeListHolder* partNodeListHolder = nullptr;
    sqlusCDynSerializableDataSourceHolder* dataSourceHolder = nullptr;
    sqlusCDynSerializablePreParser2Holder* preParser2Holder = nullptr;
    sqlusCDynSerializableMPPLoadInHolder* mppLoadInHolder = nullptr;
};

// What the reply carries back of the run: the bytes read and the run's
// start and end in the engine's seconds.
class sqlusPrePartTracker final : public sqluCSection {
public:
    void iResetMembers() override;
    int iAddPart1(sqluSectionEntryList* list) override;
    uint64_t bytesRead = 0;
    uint32_t startSeconds = 0;
    uint32_t endSeconds = 0;
};

class PrePartReplyDesc final : public sqluCSection {
public:
    int init(SQLO_MEM_POOL pool) override;
    int iInitMembers(SQLO_MEM_POOL pool) override;
    sqlusPrePartTracker* tracker = nullptr;
    sqluChildLink<sqlusPrePartTracker>* trackerHolder = nullptr;
};

// Whether the bytes read reached another whole progress interval (in
// megabytes << 8) past the last reported megabyte count, which is then
// moved on. The count is 64-bit: it goes on past 4 GiB.
bool sqlusProgressDue(uint64_t bytesRead, uint32_t interval, uint32_t* lastReported);
// The elapsed hours, minutes and seconds of the end message, "%2.1d" each.
void sqlusElapsedTokens(uint32_t elapsed, char tokens[3][SQLUS_MESSAGE_TOKEN]);

class sqlusPrePartSA final : public sqlusSubAgent {
public:
    int run() override;
    int finish() override;

    // Set-up's steps after the request arrived: the progress interval, the
    // outgoing sockets, the data source, the raw buffer, the ".prep" file.
    // 0 or the first failure.
    int setUp();
    // The latch, opener counter and client reader the request names, as
    // live ones of this node: 0 or -901.
    int resolveReferences();
    // The data source alone (files, pipes or the client's): 0 or a code.
    int setUpDataSource();
    // Whether the data source is a list of the load's named pipes. A FIFO
    // the user names among the input files is one of those files: the pipe
    // layer opens only pipes of the run folder, so it would wait for it
    // without end.
    bool pipeMedia() const { return request.dataSource && request.dataSource->mediaType == SQLUS_PREPART_PIPE_MEDIA; }
    // The ".prep" message file, shared under the request's latch when it
    // names one: 0 or a code.
    int openMessageFile();
    // One medium: fill, header check, progress, send; 0 at its end.
    int prePartitionMedium();

    PrePartRequestDesc request;
    PrePartReplyDesc reply;
    sqluSocket sockets;
    // Where the blocks go: the outgoing sockets.
    sqluCMediaListIO* output = &sockets;
    uint32_t progressInterval = 0;  // megabytes << 8
    uint32_t lastReported = 0;      // megabytes
    int32_t clientMedia = 0;
    sqlusCRawUserDataBuffer raw;
    // Bytes read so far: 64-bit, so that progress stays right past 4 GiB.
    uint64_t bytesRead = 0;
    SQLO_TIME startTime{};
    SQLO_TIME endTime{};
    sqluCMediaListIO* source = nullptr;
    SQLU_SUBAGENT_MSGFILE msgFile{};

private:
    // The user exit's pipes have nothing to read: the command's course
    // decides (sqluPipeWatch).
    static int userExitWatch(void* context);
    void message(int32_t code, const char* probe, int32_t count, const char* const* tokens);
    void startMessages();
    void endMessages();
    int readMedia();
    SQLO_LATCH* m_latch = nullptr;
    int32_t* m_openers = nullptr;
    SQLU_REMLD_CB* m_reader = nullptr;
    sqlusUserExitStatus* m_userExit = nullptr;
    uint32_t m_userExitSeen = 0;
    bool m_userExitDoneSeen = false;
    bool m_firstFill = true;
    bool m_rawReady = false;
    sqluCSerializablePipe m_pipe;
    sqluCSerializableFile m_file;
    sqluCRemoteMediaListIO m_remote;
};

// The kind's factory in the router's kind table.
int sqlusPrePartSAFactory(SQLO_MEM_POOL pool, sqle_agent_privatecb* agent, const sqlusSubAgentKind* kind,
                          sqlusSubAgent** subAgent);
