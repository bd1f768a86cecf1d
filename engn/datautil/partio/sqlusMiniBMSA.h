// The mini buffer-manipulator sub-agent ("kvtlmjqz", sub-request 5): on one
// output node of a partition-only load it receives the record blocks the
// partitioning sub-agents send to its node and writes them, in arrival
// order, into that node's partition file "<name>.%03d", after the
// partition file header unless the load omits it. The files are synced and
// closed before the final reply, so a reply of success means the rows are
// on disk.
#pragma once

#include <stdint.h>

#include "sqluCSection.h"
#include "sqluFile.h"
#include "sqluMediaSection.h"
#include "sqluSocket.h"
#include "sqlusBufferFormat.h"
#include "sqlusReplyDescs.h"
#include "sqlusSmallSections.h"
#include "sqlusSubAgent.h"

class sqluTableInfo;
struct sqlusSubAgentKind;

#define SQLUS_MINIBM_SLOT_BYTES 32768
#define SQLUS_MINIBM_SOCKET_BUFFERS 16
#define SQLUS_MINIBM_FILE_OPEN 32
#define SQLUS_RC_PART_FILE_OPEN (-2708)

// The partitioned load's output parameters: the incoming data connections
// and the port range they are listened for in, whether the partition files
// go without their header, and the secret the load's senders bring on
// their data sockets (all zero: the listener draws its own).
class sqlusPartOutputParms final : public sqluCSection {
public:
    void iResetMembers() override;
    int iAddPart1(sqluSectionEntryList* list) override;
    int32_t socketCount = 0;
    uint16_t lowPort = 0;
    uint16_t highPort = 0;
    int32_t omitHeader = 0;
    uint8_t secret[SQLU_SOCKET_SECRET_SIZE] = {};
};

// The request: the number of incoming connections; the output file names
// (one media list of files), the cross-load section (taken by the
// cross-load output, which this node does not build: such a request is
// refused), the table, the partitioning information and the output
// parameters.
class sqlusMiniBMReq final : public sqluCSection {
public:
    int init(SQLO_MEM_POOL pool) override;
    int iInitMembers(SQLO_MEM_POOL pool) override;
    int iTermMembers() override;
    void iResetMembers() override { connections = 0; }
    int iAddPart1(sqluSectionEntryList* list) override { return addEntry(list, 4, &connections); }

    int32_t connections = 0;
    sqluMediaSection* files = nullptr;
    sqlusWordSection* crossLoad = nullptr;
    sqluTableInfo* table = nullptr;
    sqlusPartInfoSection partInfo;
    sqlusPartOutputParms* output = nullptr;
};

// The final reply: the statistics section with the copy's start and end
// time and the record bytes received.
class sqlusMiniBMRep final : public sqluCSection {
public:
    int iInitMembers(SQLO_MEM_POOL pool) override;
    int iTermMembers() override { return stats.term(); }
    sqlusCoordStatsDesc stats;
};

class sqlusMiniBMSA final : public sqlusSubAgent {
public:
    int run() override;
    int finish() override;

    // Init's steps after the request arrived: the own node's suffix on
    // every name, the files opened for writing, the incoming sockets, one
    // slot per connection. 0 or the first failure (-2708 for a file).
    int setUp();
    // The handshake: the port of the incoming sockets as the start reply,
    // the coordinator's answer.
    int handshake();
    // The header (unless omitted), the copy loop, the files synced: 0 or
    // the first failure.
    int writeFiles();
    // Fills from the sockets until every sender ended; each block's record
    // bytes go to the files without their tags.
    int copyData();

    sqlusMiniBMReq request;
    sqlusMiniBMRep reply;
    sqluCSerializableFile partFiles;
    sqluSocket sockets;
    FormattedDataBuffer data;
    char firstName[SQLU_MEDIA_TEXT] = {};
    int32_t node = 0;

private:
    int writeArea(uint32_t bytes);
    uint8_t* m_area = nullptr;
    bool m_filesSetUp = false;
    bool m_dataAllocated = false;
};

// The kind's factory in the router's kind table.
int sqlusMiniBMSAFactory(SQLO_MEM_POOL pool, sqle_agent_privatecb* agent, const sqlusSubAgentKind* kind,
                         sqlusSubAgent** subAgent);
