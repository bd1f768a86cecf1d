// What the nickname classes share: the runner of a remote catalog query
// (its output buffers, its runtime operation and DRDA_Query, released
// together), the quoting of names into statement texts, the errors of the
// family and the helpers that fill catalog records.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "drdawrap.h"
#include "sqlqgstp.h"

namespace drda {

// Who every nickname error names.
inline constexpr const char* kNicknameWho = "sqlqg_drda_nickname";
// More columns than this fail a column reader with -680.
inline constexpr int kMaxNicknameColumns = 5000;
// Added to a character type's id for bit data.
inline constexpr int kBitDataType = 0x8000;

// The registration's and the DDL's name checks: -1822 for an absent
// schema, a schema or table name over 128 bytes, an absent table name.
int checkRemoteNames(const char* schema, const char* table);
// An empty Nickname_Info in *delta unless one is there; a failure is
// logged under the operation's name and answers -1822.
int makeDelta(Nickname_Info** delta, const char* operation);

// A fixed message (its token length counts the terminator).
int nicknameError(int sqlcode, const char* text);
// -3324 with the column's name and the type text.
int unknownType(const char* column, const char* type);

// A name inside a single-quoted literal (quotes doubled) and as a
// delimited identifier (between double quotes, double quotes doubled).
std::string literalText(std::string_view name);
std::string delimited(std::string_view name);
// `shape` with each "%s" replaced, in order, by the values as they stand.
std::string substitute(const char* shape, std::initializer_list<std::string> values);

// One select-list column of a catalog query: its local buffer type (1
// integer, 3 double, 5 big integer, 258 terminated text), the buffer and
// its length, the flag word (2, or 0), and binary fetch for a text.
struct CatalogColumn {
    uint16_t type;
    int16_t length;
    void* data;
    uint16_t flags = 2;
    uint8_t bitData = 0;
};
CatalogColumn textColumn(char* buffer, int16_t length, uint16_t flags = 2);
CatalogColumn integerColumn(int32_t* value, uint16_t flags = 2);
CatalogColumn bigintColumn(int64_t* value, uint16_t flags = 2);
CatalogColumn doubleColumn(double* value, uint16_t flags = 2);

// A catalog query run through the wrapper's query machinery on the
// server's current connection (or one given). The runtime operation is
// released with the query.
class CatalogQuery {
public:
    explicit CatalogQuery(const std::vector<CatalogColumn>& columns);
    ~CatalogQuery();
    CatalogQuery(const CatalogQuery&) = delete;
    CatalogQuery& operator=(const CatalogQuery&) = delete;

    // Builds the query of `text` on `connection`, or on the server's
    // current one when it is null. 0 or the code of what failed.
    int start(const std::string& text, FencedServer* server, sqlqg_drda_connection* connection = nullptr);
    // 0 with a row in the buffers, SQLQG_END_OF_DATA, or an error code.
    int fetch();
    // Whether column i of the row is null (flag bit 0).
    bool null(int i) const { return (m_columns[static_cast<size_t>(i)].value.flags & 1) != 0; }
    // The bytes a text column received (binary columns).
    int received(int i) const { return m_columns[static_cast<size_t>(i)].value.length; }
    // close_query (2) and the query deleted; the close's code (0 when
    // there was nothing to close).
    int close();
    sqlqg_drda_connection* connection() const { return m_connection; }

private:
    std::vector<sqlri_rcol> m_columns;
    std::vector<sqlri_rcol*> m_pointers;
    sqlri_rcollist m_list{};
    sqlri_rquery m_query{};
    std::string m_text;
    Runtime_Operation* m_operation = nullptr;
    DRDA_Query* m_drdaQuery = nullptr;
    sqlqg_drda_connection* m_connection = nullptr;
};

// One-row readers: the first fetch; no row is -204 naming
// server.schema.table. Either way the query is closed; its code counts
// only when nothing failed before.
int fetchOneRow(CatalogQuery& query, const Nickname& nickname);
// The end of a many-row reader's loop: end of data answers the close's
// code, another result is kept (the query closed either way).
int endOfRows(CatalogQuery& query, int fetched);

// Record helpers.
int addOption(Catalog_Info* record, const char* name, const char* value);
int addOption(Catalog_Info* record, const char* name, long value);
int setText(Catalog_Info* record, Catalog_Text& attribute, const char* text);
int setText(Catalog_Info* record, Catalog_Text& attribute, const char* text, size_t length);
// Trailing blanks removed in place.
void trimRight(char* text);
// Every blank of a fixed buffer made a zero byte (the text ends at its
// first blank).
void blanksToZero(char* text, size_t size);
// A new column numbered `number`, inserted at once; -680 past 5000.
int insertColumn(Nickname_Info* info, int16_t number, Column_Info** column);
int insertIndex(Nickname_Info* info, Index_Info** index);
// The column's code pages: both 0 for bit data, else the database's.
void setCodepages(Column_Info* column, bool bitData);

// The local type of a catalog type (direction 0): -3324 naming the column
// and `type` when nothing maps it.
struct TypeLookup {
    const char* type;
    int32_t length;
    bool lengthNull;
    int16_t scale;
    bool scaleNull;
    bool bitData;
};
int localTypeOf(FencedRelational_Server* server, const char* column, const TypeLookup& lookup,
                const Local_Type** found);
// Whether a local type name takes the catalog length ("CHAR", ... ).
bool takesLength(const char* localType, bool withVarg = false);
bool isDecimal(const char* localType);

// The server's checks of the readers: -901 "No server" or "No server
// version".
int checkServer(const Nickname& nickname, bool kindToo = true);
int serverKind(const Nickname& nickname);

// Key texts: 1,500 bytes with their terminator; an index whose columns
// need more fails with -1822 naming the index.
class KeyText {
public:
    static constexpr size_t kRoom = 1500;
    explicit KeyText(size_t room = kRoom) : m_room(room) {}
    // False when the column does not fit.
    bool append(char sign, std::string_view name);
    const std::string& text() const { return m_text; }

private:
    size_t m_room;
    std::string m_text;
};
int keyTextOverflow(const char* index);

}  // namespace drda
