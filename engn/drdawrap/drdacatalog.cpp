#include "drdacatalog.h"

#include <cstdio>
#include <cstring>

#include "drdatrace.h"
#include "sqlqg.h"

namespace drda {

int nicknameError(int sqlcode, const char* text) {
    return sqlqgError(kNicknameWho, sqlcode, 1, static_cast<int>(std::strlen(text) + 1), text);
}

int unknownType(const char* column, const char* type) {
    return sqlqgError(kNicknameWho, -3324, 2, -1, column ? column : "", -1, type ? type : "");
}

namespace {

std::string doubled(std::string_view name, char quote) {
    std::string out;
    out.reserve(name.size() + 2);
    for (char c : name) {
        out += c;
        if (c == quote) out += c;
    }
    return out;
}

}  // namespace

std::string literalText(std::string_view name) { return doubled(name, '\''); }
std::string delimited(std::string_view name) { return '"' + doubled(name, '"') + '"'; }

std::string substitute(const char* shape, std::initializer_list<std::string> values) {
    std::string out;
    auto next = values.begin();
    for (const char* p = shape; *p; ++p) {
        if (p[0] == '%' && p[1] == 's' && next != values.end()) {
            out += *next++;
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

CatalogColumn textColumn(char* buffer, int16_t length, uint16_t flags) { return {258, length, buffer, flags}; }
CatalogColumn integerColumn(int32_t* value, uint16_t flags) { return {1, 4, value, flags}; }
CatalogColumn bigintColumn(int64_t* value, uint16_t flags) { return {5, 8, value, flags}; }
CatalogColumn doubleColumn(double* value, uint16_t flags) { return {3, 8, value, flags}; }

CatalogQuery::CatalogQuery(const std::vector<CatalogColumn>& columns) : m_columns(columns.size()) {
    size_t i = 0;
    for (const CatalogColumn& c : columns) {
        sqlri_rcol& column = m_columns[i++];
        std::memcpy(column.eye, SQLRI_RCOL_EYE, 4);
        column.buffer_length = c.length;
        column.value.type = c.type;
        column.value.length = c.length;
        column.value.flags = c.flags;
        column.value.data = c.data;
        // A text's bound width is its buffer, terminator included.
        if (c.type == 258) column.column_length = c.length;
        column.bit_data = c.bitData;
    }
    for (sqlri_rcol& column : m_columns) m_pointers.push_back(&column);
    std::memcpy(m_list.eye, SQLRI_RCOLLIST_EYE, 4);
    m_list.count = static_cast<int32_t>(m_columns.size());
    m_list.columns = m_pointers.data();
}

CatalogQuery::~CatalogQuery() { close(); }

int CatalogQuery::start(const std::string& text, FencedServer* server, sqlqg_drda_connection* connection) {
    m_text = text;
    if (connection == nullptr) {
        Remote_Connection* found = nullptr;
        if (int rc = server->find_connection(&found); rc != 0) return rc;
        connection = static_cast<sqlqg_drda_connection*>(found);
    }
    m_connection = connection;
    m_query.statement = m_text.c_str();
    m_query.output = &m_list;
    int rc = 0;
    m_operation = new (&rc) Runtime_Operation(&rc, &m_query);
    if (rc != 0 || m_operation == nullptr) return rc != 0 ? rc : sqlqgError(kNicknameWho, -1822, 0);
    m_drdaQuery = new (&rc) DRDA_Query(connection, m_operation, &rc);
    if (rc != 0 || m_drdaQuery == nullptr) {
        delete m_drdaQuery;
        m_drdaQuery = nullptr;
        return rc != 0 ? rc : sqlqgError(kNicknameWho, -1822, 0);
    }
    m_drdaQuery->status = 0;
    return 0;
}

int CatalogQuery::fetch() {
    if (!m_drdaQuery) return sqlqgError(kNicknameWho, -901, 1, -1, "catalog query not started");
    const int rc = m_drdaQuery->fetch_row();
    // A null leaves its buffer as the row before left it: it reads as
    // zero or an empty text instead.
    if (rc == 0)
        for (sqlri_rcol& column : m_columns)
            if ((column.value.flags & 1) != 0) std::memset(column.value.data, 0, static_cast<size_t>(column.buffer_length));
    return rc;
}

int CatalogQuery::close() {
    int rc = 0;
    if (m_drdaQuery) {
        rc = m_drdaQuery->close_query(2);
        delete m_drdaQuery;
        m_drdaQuery = nullptr;
    }
    delete m_operation;
    m_operation = nullptr;
    return rc;
}

int fetchOneRow(CatalogQuery& query, const Nickname& nickname) {
    int rc = query.fetch();
    if (rc == SQLQG_END_OF_DATA) {
        char token[3 * 1024 + 3];
        std::snprintf(token, sizeof token, "%s.%s.%s", nickname.get_server()->get_name(),
                      nickname.get_remote_schema() ? nickname.get_remote_schema() : "", nickname.get_remote_table());
        rc = sqlqgError(kNicknameWho, -204, 1, -1, token);
    }
    const int closed = query.close();
    return rc != 0 ? rc : closed;
}

int endOfRows(CatalogQuery& query, int fetched) {
    const int closed = query.close();
    return fetched == SQLQG_END_OF_DATA ? closed : fetched;
}

int addOption(Catalog_Info* record, const char* name, const char* value) {
    return record->add_option(name, static_cast<int>(std::strlen(name)), value, static_cast<int>(std::strlen(value)), 0,
                              "");
}

int addOption(Catalog_Info* record, const char* name, long value) {
    char text[24];
    std::snprintf(text, sizeof text, "%ld", value);
    return addOption(record, name, text);
}

int setText(Catalog_Info* record, Catalog_Text& attribute, const char* text) {
    return record->copy_set_valid_and_terminate(text, static_cast<int>(std::strlen(text)), attribute);
}

int setText(Catalog_Info* record, Catalog_Text& attribute, const char* text, size_t length) {
    return record->copy_set_valid_and_terminate(text, static_cast<int>(length), attribute);
}

void trimRight(char* text) {
    size_t n = std::strlen(text);
    while (n > 0 && text[n - 1] == ' ') text[--n] = '\0';
}

void blanksToZero(char* text, size_t size) {
    for (size_t i = 0; i < size; ++i)
        if (text[i] == ' ') text[i] = '\0';
    text[size - 1] = '\0';
}

int insertColumn(Nickname_Info* info, int16_t number, Column_Info** out) {
    int rc = 0;
    auto* column = new (&rc) Column_Info(&rc);
    if (rc != 0 || column == nullptr) {
        delete column;
        return rc != 0 ? rc : nicknameError(-1822, "Can't build column info object");
    }
    column->column_number.set(number);
    if (rc = info->insert_column(column); rc != 0) {
        delete column;
        return rc;
    }
    *out = column;
    if (info->get_column_count() > kMaxNicknameColumns) return sqlqgError(kNicknameWho, -680, 0);
    return 0;
}

int insertIndex(Nickname_Info* info, Index_Info** out) {
    int rc = 0;
    auto* index = new (&rc) Index_Info(&rc);
    if (rc != 0 || index == nullptr) {
        delete index;
        return rc != 0 ? rc : nicknameError(-1822, "Can't build index info object");
    }
    if (rc = info->insert_index(index); rc != 0) {
        delete index;
        return rc;
    }
    *out = index;
    return 0;
}

void setCodepages(Column_Info* column, bool bitData) {
    column->sb_codepage.set(bitData ? 0 : Wrapper_Utilities::get_sb_DB_codepage());
    column->db_codepage.set(bitData ? 0 : Wrapper_Utilities::get_db_DB_codepage());
}

int localTypeOf(FencedRelational_Server* server, const char* column, const TypeLookup& lookup,
                const Local_Type** found) {
    *found = nullptr;
    const int rc = server->get_local_type(nullptr, lookup.type, lookup.length, lookup.lengthNull ? 1 : 0, lookup.scale,
                                          lookup.scaleNull ? 1 : 0, lookup.bitData ? 'Y' : 'N', 0, SQLQG_TO_LOCAL,
                                          found);
    if (rc != 0) return rc;
    if (*found == nullptr) return unknownType(column, lookup.type);
    return 0;
}

bool takesLength(const char* localType, bool withVarg) {
    static const char* const kNames[] = {"CHAR", "CHARACTER", "GRAPHIC", "VARGRAPHIC", "DBCLOB", "BLOB", "CLOB",
                                         "VARCHAR"};
    for (const char* name : kNames)
        if (std::strcmp(localType, name) == 0) return true;
    return withVarg && std::strcmp(localType, "VARG") == 0;
}

bool isDecimal(const char* localType) { return std::strcmp(localType, "DECIMAL") == 0; }

int checkServer(const Nickname& nickname, bool kindToo) {
    if (nickname.get_server() == nullptr) return nicknameError(-901, "No server");
    if (kindToo && serverKind(nickname) == 0) return nicknameError(-901, "No server version");
    return 0;
}

int serverKind(const Nickname& nickname) {
    return static_cast<sqlqg_drda_server*>(nickname.get_server())->server_kind;
}

bool KeyText::append(char sign, std::string_view name) {
    if (m_text.size() + 1 + name.size() + 1 > m_room) return false;
    m_text += sign;
    m_text += name;
    return true;
}

int keyTextOverflow(const char* index) {
    logText(kFnCreateNickname, 10, "key text does not fit");
    return sqlqgError(kNicknameWho, -1822, 3, -1, "Key columns do not fit the key text", -1, index ? index : "", -1,
                      "1499 characters");
}

}  // namespace drda
