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
// section's node array): 0, -3011, or the socket's code.
int sqlulxldLobInit(SQLO_MEM_POOL pool, const sqluCrossSection* cross, sqlulxldLobList** out);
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

private:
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
                     uint32_t keyCount, int32_t mode, const sqluCrossSection* cross, SQLO_MEM_POOL pool);
int sqlulxldmppFree(sqlulxldmppRowReader* reader);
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
