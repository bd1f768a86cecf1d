// A cursor as the source of a partitioned load: the column map ordered so
// that the partitioning keys lead every transfer row (sqluxrfc), the
// coordinator's cursor reader that fills formatted data buffers from the
// cursor, the partitioning side's row reader that cuts transfer rows out
// of the blocks it receives, the LOB writer that turns locators into LOB
// files before a row leaves the node where its locators are valid, and the
// locator list through which used locators go back to the cursor's node.
#pragma once

#include <stdint.h>

#include "sqlca.h"
#include "sqlomem.h"
#include "sqlofile.h"
#include "sqluCMediaListIO.h"
#include "sqlulxldrow.h"
#include "sqlusBufferFormat.h"
#include "sqlusRecordReaders.h"

class LdReqDesc;
class sqluCrossSection;
class sqluSocket;
struct sqle_agent_privatecb;
struct SQLU_CROSS_CB;

// Codes of this area.
#define SQLU_XMPP_RC_NO_MEMORY (-3011)
#define SQLU_XMPP_RC_ENGINE (-3012)          // a locator the engine does not give back
#define SQLU_XMPP_RC_BAD_ROW (-3031)         // a transfer row that does not parse
#define SQLU_XMPP_RC_REJECTED (-2746)        // a rejected row, handed on as such
#define SQLU_XMPP_RC_MORE_PIECES 6666        // a row piece with more to follow
#define SQLU_XMPP_RC_END_OF_DATA ((int32_t)0x870F0009)
#define SQLU_XMPP_RC_TOO_MANY_LOBFILES ((int32_t)0x850F000C)
#define SQLU_XMPP_TOO_MANY_LOBFILES_TEXT "Too many lobfiles"

// The longest piece of a row the row reader hands on at once.
#define SQLU_XMPP_PIECE 32768
// The column map positions sqluxrfc marks.
#define SQLU_XMPP_MAP_POSITIONS 3000

// Orders the column map of the request's cross section so that the
// partitioning-key columns take the first map positions in key order (the
// five per-position arrays swapped together, each key descriptor's words
// at 40 and 44 following its column): 0, or -3011 (sqlca set).
int sqluxrfc(sqle_agent_privatecb* agent, LdReqDesc* request, struct sqlca* ca);
// The ordering over plain arrays: `keys` holds `keyCount` 188-byte
// descriptors, `arrays` `arrayCount` arrays of `columns` words (null ones
// skipped). Keys whose position is outside the map take none.
void sqluxrfcOrder(uint8_t* keys, int32_t keyCount, int32_t** arrays, int32_t arrayCount, int32_t columns);

// ---------------------------------------------------------- locator list

// A message {u32 2, u32 length, 4-byte locator ids...} for the mini task on
// the cursor's node, which frees the ids it names.
#define SQLU_XMPP_LIST_KIND 2
#define SQLU_XMPP_LIST_HEADER 8
#define SQLU_XMPP_LIST_START 0x8000

struct sqlulxldLobList {
    SQLO_MEM_POOL pool = nullptr;
    sqluCMediaListIO* medium = nullptr;  // where SendList writes
    sqluSocket* socket = nullptr;        // the list's own socket (null: a medium given)
    uint8_t* buffer = nullptr;
    uint32_t capacity = 0;
    uint32_t used = 0;
};

// The list with a socket connected to the cursor's node (the cross
// section's node array), bringing the load's data-socket secret (null:
// none): 0, -3011, or the socket's code.
int sqlulxldLobInit(SQLO_MEM_POOL pool, const sqluCrossSection* cross, const uint8_t* secret, sqlulxldLobList** out);
// The list over a medium the caller owns.
int sqlulxldLobInitOn(SQLO_MEM_POOL pool, sqluCMediaListIO* medium, sqlulxldLobList** out);
// Ends the socket, frees the buffer and the list, clears *list.
int sqlulxldLobTerm(sqlulxldLobList** list);
// Appends `count` ids, growing the buffer by doubling: 0 or -3011.
int sqlulxldLobAddToList(sqlulxldLobList* list, const uint32_t* ids, uint32_t count);
// Sends the message unless it is empty, then empties it: 0 or the medium's code.
int sqlulxldLobSendList(sqlulxldLobList* list);
void sqlulxldLobListReset(sqlulxldLobList* list);
// The message's start (kind 2, length 0) written.
void sqlulxldLobListStart(sqlulxldLobList* list);
bool sqlulxldLobListEmpty(const sqlulxldLobList* list);
// The ids the list holds.
uint32_t sqlulxldLobListCount(const sqlulxldLobList* list);

// ------------------------------------------------------------ row reader

// What the row reader knows of the rows: per map position its fixed
// transfer length (0: length-prefixed), the locator columns, the longest row.
struct sqlulxldmppRowShape {
    int32_t columns = 0;
    const int32_t* fixedLengths = nullptr;
    int32_t locatorColumns = 0;
    uint32_t maxRowLength = 0;
};

// The partitioning side's reader of transfer rows. A row is handed on
// whole up to 32,768 bytes (0), longer ones in pieces of 32,768 (6666) with
// the last piece 0; a rejected row as its 6 bytes with -2746. A slot whose
// position is above 0 takes the next column entry of the row: the key
// columns lead every row. A row whose header or bytes span blocks is
// gathered in the scratch row.
class sqlulxldmppRowReader final : public sqlusReaderBase {
public:
    int nextRecord(sqluCMediaListIO* media, sqlusPartCacheEntry* keys, const uint8_t** record, uint32_t* length,
                   sqlusConversionInfo* info, int32_t defaults) override;
    int continueRecord(sqluCMediaListIO* media, const uint8_t** piece, uint32_t* length) override;
    // The key values are in the engine's form already.
    int convertDate(sqlusPartCacheEntry*, sqlusConversionInfo*) override { return 0; }
    int convertTime(sqlusPartCacheEntry*, sqlusConversionInfo*) override { return 0; }
    int convertTimestamp(sqlusPartCacheEntry*, sqlusConversionInfo*) override { return 0; }
    int convertDecimal(sqlusPartCacheEntry*) override { return 0; }
    int term() override;

    sqlulxldmppRowShape shape;
    uint8_t* scratch = nullptr;  // maxRowLength bytes
    sqlulxldLobList* list = nullptr;
    bool ownsList = false;
    // With a key area, each fed slot gets its value's canonical key bytes
    // there (the hash's own reduction of the engine value), marked to be
    // taken as they stand; without one, the slot points at the value.
    uint8_t* keyArea = nullptr;  // SQLUS_KEY_MAX_FIELD bytes per key slot
    sqle_agent_privatecb* agent = nullptr;
    int32_t* ownedFixed = nullptr;  // the fixed lengths AllocForKeys made

private:
    int canonicalKey(sqlusPartCacheEntry* key, uint32_t slot, const uint8_t* data, uint32_t length, int32_t fixed);
    int take(sqluCMediaListIO* media, uint8_t* into, uint32_t n, bool* ended);
    int gather(sqluCMediaListIO* media, const uint8_t** row, uint32_t length);
    int feedKeys(const uint8_t* row, uint32_t length, sqlusPartCacheEntry* keys);
    int32_t sender_ = -1;
    const uint8_t* row_ = nullptr;
    uint32_t rowLength_ = 0;
    uint32_t handed_ = 0;  // bytes of the current row handed on
};

// Sets up a reader of `slots` senders of `size` bytes for `keyCount` key
// slots; in partitioned-load mode 4 with locator columns also the locator
// list to the cursor's node (`cross`): 0 or a code.
int sqlulxldmppAlloc(sqlulxldmppRowReader* reader, const sqlulxldmppRowShape& shape, uint32_t slots, uint32_t size,
                     uint32_t keyCount, int32_t mode, const sqluCrossSection* cross, SQLO_MEM_POOL pool,
                     const uint8_t* secret = nullptr);
int sqlulxldmppFree(sqlulxldmppRowReader* reader);
// The partitioning sub-agent's reader of a cursor's rows: the key slots'
// entries lead each row (their fixed lengths from their types), rows as
// long as the table's columns allow, canonical key bytes for the hash.
int sqlulxldmppAllocForKeys(sqlulxldmppRowReader* reader, const sqlusPartCacheEntry* keys, uint32_t keyCount,
                            const class sqluTableInfo* table, uint32_t slots, uint32_t size,
                            sqle_agent_privatecb* agent, SQLO_MEM_POOL pool);
int sqlulxldmppNextRow(sqlulxldmppRowReader* reader, sqluCMediaListIO* media, sqlusPartCacheEntry* keys,
                       const uint8_t** row, uint32_t* length);
int sqlulxldmppNextPiece(sqlulxldmppRowReader* reader, sqluCMediaListIO* media, const uint8_t** piece,
                         uint32_t* length);
// A row with locators that will not be converted: their ids go to the
// list, which is sent; the key slots lose their locator mark. 0 or a code.
int sqlulxldmppDropRowLocators(sqlulxldmppRowReader* reader, const uint8_t* row, uint32_t length,
                               sqlusPartCacheEntry* keys, uint32_t keyCount);

// The walk over a row's column entries both the reader and the LOB writer
// take: the entry at `at` of map position `column`, its size into *size.
// 0, or SQLU_XMPP_RC_BAD_ROW when it does not fit before `end`.
int sqlulxldmppEntrySize(const uint8_t* at, const uint8_t* end, int32_t fixedLength, uint32_t* size);

// --------------------------------------------------------------- LOB writer

// The LOB writer of a partitioned load, in one of two modes. Mode 1 (the
// partitioning side, one slot per destination) marks in each buffer the
// last row with locators (0x8), so that the receiver knows where to stop
// converting. Mode 2 (the side that stores the partitioned output on the
// cursor's node) turns each locator into bytes of a LOB file
// "<base>.lobFFF.NNN" (file FFF, node NNN) and the locator entry into a LOB
// file reference {u64 offset, u32 length, u32 file number} with flags 0x4.
#define SQLU_XMPP_LOB_MARK 1
#define SQLU_XMPP_LOB_CONVERT 2
#define SQLU_XMPP_LAST_LOBFILE SQLU_XLOBFILE_LAST
#define SQLU_XMPP_COPY_PIECE 0x20000
// A base path of at most 255 characters and the file part ".lobFFF.NNN".
#define SQLU_XMPP_NAME_SIZE 272
// The headers of what SendLobBuffer, SendBuffer and SendRecord write on the
// data channel: {u32 kind, u32 length}, then length bytes.
#define SQLU_XMPP_RECORD_ROWS 2    // whole transfer rows
#define SQLU_XMPP_RECORD_RAW 4     // a buffer's bytes as they stand
#define SQLU_XMPP_RECORD_HEADER 8
// A slot's buffer holds a row with locators.
#define SQLU_XMPP_SLOT_LOBS 0x8
// A write that took fewer bytes than it was given.
#define SQLU_XMPP_RC_SHORT_WRITE (-6555)

struct sqlulxldmppLobWriter {
    int32_t mode = 0;
    SQLO_MEM_POOL pool = nullptr;
    sqlulxldmppRowShape shape;
    // Mode 1, per slot: the status word of its last row with locators, the
    // status of a row split across its buffers, its buffer's flags.
    uint32_t slots = 0;
    uint8_t** lastLobRow = nullptr;
    uint16_t* splitStatus = nullptr;
    int32_t* slotFlags = nullptr;
    // Mode 2.
    void* relational = nullptr;  // the agent whose locators the rows name
    char base[SQLU_XMPP_NAME_SIZE] = {};
    char name[SQLU_XMPP_NAME_SIZE] = {};
    int32_t node = 0;
    int32_t fileNumber = 0;
    SQLO_FHANDLE file = -1;
    uint64_t fileEnd = 0;
    bool unsynced = false;      // LOB bytes written since the file's last sync
    sqlulxldLobList* list = nullptr;
    bool ownsList = false;
    uint8_t* copyBuffer = nullptr;  // SQLU_XMPP_COPY_PIECE bytes
    uint8_t* carry = nullptr;       // a row longer than a buffer, maxRowLength bytes
    uint32_t carried = 0;
    // Memory mode of SendBuffer: the buffers' bytes appended here.
    uint8_t* memory = nullptr;
    uint32_t memoryRoom = 0;
    uint32_t memoryUsed = 0;
};

// A writer in `mode` (1: `slots` slots; 2: LOB files under `base` for the
// node `node`, the locators of `relational`, their ids into `list`, which
// the writer does not own): 0 or -3011.
int sqlulxldmppLobFile(sqlulxldmppLobWriter** out, int32_t mode, const sqlulxldmppRowShape& shape, uint32_t slots,
                       const char* base, int32_t node, void* relational, sqlulxldLobList* list, SQLO_MEM_POOL pool);
// Mode 2, once every reader is done with them: its LOB files closed and
// removed (one never made is no failure). 0 or the first failure.
int sqlulxldmppLobFilesRemove(sqlulxldmppLobWriter* writer);
// Closes the open LOB file (synced first), frees the writer, clears *writer.
int sqlulxldmppLobFileTerm(sqlulxldmppLobWriter** writer);
// Mode 1: a row placed into `slot` (`status` its status word in the slot's
// buffer); `split` when it goes on in the slot's next buffer.
void sqlulxldmppMarkLobRow(sqlulxldmppLobWriter* writer, uint32_t slot, uint8_t* status, bool split);
// Mode 1: the slot's buffer was sent.
void sqlulxldmppResetSlot(sqlulxldmppLobWriter* writer, uint32_t slot);
// Mode 2: the locators of one row into the LOB files, the entries into
// references, the status without 0x4 and 0x8; *lastMarked when it carried
// 0x8. 0, -3012, -3031, 0x850F000C or the file layer's code.
int sqlulxldmppWriteLobs(sqlulxldmppLobWriter* writer, uint8_t* row, uint32_t length, bool* lastMarked);
// Mode 2: the buffer's whole rows, every row with locators converted, on
// `medium` as one rows record after the LOB file is synced (a row carried
// over from the previous buffer completed first, as its own record); a
// trailing partial row kept for the next buffer; then the locator list
// sent.
int sqlulxldmppSendLobBuffer(sqlulxldmppLobWriter* writer, sqlusDataBuffer* buffer,
                             sqluCMediaListIO* medium);
// The buffer's bytes as they stand: appended to the writer's memory area
// when it has one, else as a raw record; the buffer reset.
int sqlulxldmppSendBuffer(sqlulxldmppLobWriter* writer, sqlusDataBuffer* buffer, sqluCMediaListIO* medium);
// One record as a rows record.
int sqlulxldmppSendRecord(sqlulxldmppLobWriter* writer, const uint8_t* record, uint32_t length,
                          sqluCMediaListIO* medium);

// -------------------------------------------------- coordinator's reader

// The coordinator's cursor reader: one data buffer filled with transfer
// rows from the cursor (its control block opened on this agent), tagged as
// ending with a whole row (2) or inside one (4), for the partitioning side.
class sqlulxldmppCursorReader final : public FormattedDataBuffer {
public:
    SQLU_CROSS_CB* cross = nullptr;
};

// A reader of buffers of `size` bytes over `cb`, its blocks sent as `sender`: 0 or -3011.
int sqlulxldmppInit(sqlulxldmppCursorReader* reader, SQLU_CROSS_CB* cb, uint32_t size, int32_t sender,
                    SQLO_MEM_POOL pool);
// Fills the buffer (its tag words set, *length its bytes): 0, 0x870F0009
// once every row was fetched and nothing came, or the fetch's code.
int sqlulxldmppFill(sqlulxldmppCursorReader* reader, uint32_t* length);
int sqlulxldmppTerm(sqlulxldmppCursorReader* reader);

// The coordinator's feed of a cursor load: each call fills one buffer and
// sends it on the next of `count` media (one per partitioning sub-agent);
// a buffer that ends inside a row keeps its medium for the next, so a
// receiver always gets a row from one sender. At the end every medium gets
// its end mark and the answer is 0x870F0009.
struct sqlulxldmppCursorFeed {
    sqlulxldmppCursorReader reader;
    sqluCMediaListIO* media = nullptr;
    int32_t count = 0;
    int32_t next = 0;
    bool ended = false;
    // A cursor with locator columns: its LOB values into LOB files before a
    // row leaves (mode 2), the used locators' ids on `list`; a row longer
    // than a buffer gathered in the writer's carry buffer first.
    sqlulxldmppLobWriter* lobs = nullptr;
    sqlulxldLobList* list = nullptr;
    // The LOB files outlive the feed (the rows go into partition files
    // that name them, no load reads them now).
    bool keepLobFiles = false;
};
int sqlulxldmppFeedStart(sqlulxldmppCursorFeed* feed, SQLU_CROSS_CB* cb, sqluCMediaListIO* media, int32_t count,
                         uint32_t size, SQLO_MEM_POOL pool);
int sqlulxldmppFeedOne(sqlulxldmppCursorFeed* feed);
inline bool sqlulxldmppFeedEnded(const sqlulxldmppCursorFeed* feed) { return feed->ended; }
int sqlulxldmppFeedEnd(sqlulxldmppCursorFeed* feed);
// The feed of a load from a cursor made whole on the coordinator's agent:
// the control block allocated and the request's cursor opened, the feed
// started over `media`; Destroy closes the cursor and
// frees everything. 0 or the cursor's code (the request's sqlca set).
int sqlulxldmppFeedCreate(sqle_agent_privatecb* agent, LdReqDesc* request, sqluCMediaListIO* media, int32_t count,
                          uint32_t size, SQLO_MEM_POOL pool, sqlulxldmppCursorFeed** out);
int sqlulxldmppFeedDestroy(LdReqDesc* request, sqlulxldmppCursorFeed** feed);
// The feed's LOB files under the request's lobFileBase for its
// lobFileNode, the locator list on `listMedium` (the mini task's data
// port; none: the list stays unsent); nothing for a cursor without locator
// columns. 0 or -3011.
int sqlulxldmppFeedLobs(sqlulxldmppCursorFeed* feed, const LdReqDesc* request, sqluCMediaListIO* listMedium,
                        SQLO_MEM_POOL pool);
// Mode 2: every row of the buffer (whole rows only) with its locators
// turned into LOB file references, then the LOB file synced. 0 or a code.
int sqlulxldmppConvertBuffer(sqlulxldmppLobWriter* writer, uint8_t* rows, uint32_t length);
