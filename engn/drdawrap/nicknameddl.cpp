// Remote table DDL of every nickname class: CREATE TABLE with its primary
// key (and, for the servers that need one, the unique index behind it),
// ALTER TABLE ... ADD, DROP TABLE. Each statement runs through a
// DRDA_Query's statement; the first failure ends the operation and nothing
// that ran before is undone.
//
// Names are delimited identifiers (double quotes doubled); type names and
// schemas that a type mapping gives are checked to be identifiers before
// they are written. The table option SQL_SUFFIX is the one text of a
// request that is appended as it stands.
#include <strings.h>

#include <cctype>
#include <cstring>
#include <string>

#include "drdacatalog.h"
#include "drdanickname.h"
#include "drdatrace.h"
#include "sqlqg.h"

using namespace drda;

namespace {

// The statement buffer of the DDL: a text that would need more fails.
constexpr size_t kStatementRoom = 65535;

struct TypeId {
    const char* name;
    int id;
};
constexpr TypeId kRemoteTypeIds[] = {
    {"SMALLINT", 0},   {"INTEGER", 1},    {"INT", 1},           {"DECIMAL", 2},     {"FLOAT", 3},
    {"DOUBLE", 3},     {"REAL", 4},       {"BIGINT", 5},        {"CHAR", 256},      {"CHARACTER", 256},
    {"VARCHAR", 257},  {"LONG VARCHAR", 260}, {"LONGVAR", 260}, {"DATE", 261},      {"TIME", 262},
    {"TIMESTAMP", 263}, {"TIMESTMP", 263}, {"BLOB", 264},       {"CLOB", 265},      {"GRAPHIC", 512},
    {"VARGRAPHIC", 513}, {"VARGRAPH", 513}, {"LONG VARGRAPHIC", 514}, {"LONGVARG", 514}, {"DBCLOB", 515},
};

int remoteTypeId(const char* name) {
    for (const TypeId& t : kRemoteTypeIds)
        if (std::strcmp(name, t.name) == 0) return t.id;
    return -1;
}

bool oneOf(const char* name, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (std::strcmp(name, n) == 0) return true;
    return false;
}

// Letters, digits and '_' only: what a type mapping may paste into a
// statement.
bool isIdentifier(const char* text, size_t most) {
    const size_t n = std::strlen(text);
    if (n == 0 || n > most) return false;
    for (size_t i = 0; i < n; ++i)
        if (!std::isalnum(static_cast<unsigned char>(text[i])) && text[i] != '_') return false;
    return true;
}

bool uniqueIndexRule(const char* type) {
    return type && oneOf(type, {"KVT/KWB", "KVT/WGX", "KVT/VYR", "KVT/JWV"});
}

std::string qualified(const char* schema, const std::string& table) {
    return delimited(schema ? schema : "") + "." + delimited(table);
}

const char* optionValue(const Catalog_Info* record, const char* name) {
    Catalog_Option* option = nullptr;
    if (record->get_option(name, static_cast<int>(std::strlen(name)), &option) != 0) return nullptr;
    return option->get_value();
}

// The remote type of a request column, recorded as its options.
int remoteTypeOf(FencedRelational_Server* server, Column_Info* column) {
    if (!column->type_name.is_set) return SQLQG_NOT_PRESENT;
    const char* bitData = column->for_bit_data.is_set ? &column->for_bit_data.value : nullptr;
    if (std::strcmp(column->type_name.value, "LONG VARCHAR") == 0) {
        const char* replaced = bitData && *bitData == 'Y' ? "BLOB" : "CLOB";
        if (int rc = setText(column, column->type_name, replaced); rc != 0) return rc;
        column->length.set(32700);
    } else if (std::strcmp(column->type_name.value, "LONG VARGRAPHIC") == 0) {
        if (int rc = setText(column, column->type_name, "DBCLOB"); rc != 0) return rc;
        column->length.set(16350);
    }
    if (!column->column_name.is_set) return SQLQG_NOT_PRESENT;
    const Local_Type* remote = nullptr;
    const int looked = server->get_local_type(
        column->type_schema.is_set ? column->type_schema.value : nullptr, column->type_name.value,
        column->length.value, column->length.is_set ? 0 : 1, column->scale.value, column->scale.is_set ? 0 : 1,
        bitData ? *bitData : 'N', bitData ? 0 : 1, SQLQG_TO_REMOTE, &remote);
    if (looked != 0) return looked;
    if (remote == nullptr) return unknownType(column->column_name.value, column->type_name.value);
    const char* name = remote->type_name;
    if (!isIdentifier(name, SQLQG_MAX_NAME) ||
        (remote->type_schema[0] != '\0' && !isIdentifier(remote->type_schema, SQLQG_MAX_NAME)))
        return unknownType(column->column_name.value, name);
    int32_t length = remote->length;
    int16_t scale = remote->scale;
    bool writeLength = !remote->no_length, writeScale = !remote->no_scale;
    if (oneOf(name, {"CHAR", "CHARACTER", "VARCHAR", "GRAPHIC", "VARGRAPH", "VARGRAPHIC", "BLOB", "CLOB", "DBCLOB"})) {
        if (column->length.is_set) {
            length = column->length.value;
            writeLength = true;
            writeScale = false;
        }
    } else if (std::strcmp(name, "DECIMAL") == 0) {
        if (column->length.is_set) {
            length = column->length.value;
            writeLength = true;
            if (column->scale.is_set) {
                scale = column->scale.value;
                writeScale = true;
            }
        }
    } else if (!oneOf(name, {"INTEGER", "INT", "BIGINT", "FLOAT", "DOUBLE", "SMALLINT", "REAL", "LONGVAR", "DATE",
                             "TIME", "TIMESTMP", "TIMESTAMP", "LONGVARG"})) {
        return unknownType(column->column_name.value, name);
    }
    if (remote->type_schema[0] != '\0')
        if (int rc = addOption(column, "REMOTE_COLUMN_TYPE_SCHEMA", remote->type_schema); rc != 0) return rc;
    if (int rc = addOption(column, "REMOTE_COLUMN_TYPE", name); rc != 0) return rc;
    if (writeLength)
        if (int rc = addOption(column, "REMOTE_COLUMN_LENGTH", static_cast<long>(length)); rc != 0) return rc;
    if (writeScale)
        if (int rc = addOption(column, "REMOTE_COLUMN_SCALE", static_cast<long>(scale)); rc != 0) return rc;
    return 0;
}

int remoteTypesOf(FencedRelational_Server* server, Nickname_Info* request) {
    for (Column_Info* c = request->get_first_column(); c; c = c->get_next_column())
        if (int rc = remoteTypeOf(server, c); rc != 0) return rc;
    return 0;
}

// A column's clause from its options: name, type, length and scale, NOT
// NULL, FOR BIT DATA.
int columnClause(Column_Info* column, std::string* out) {
    const char* type = optionValue(column, "REMOTE_COLUMN_TYPE");
    if (type == nullptr) return SQLQG_NOT_PRESENT;
    std::string clause = delimited(column->column_name.value) + " ";
    if (const char* schema = optionValue(column, "REMOTE_COLUMN_TYPE_SCHEMA")) clause += std::string(schema) + ".";
    clause += std::string(type) + " ";
    const int id = remoteTypeId(type);
    if (id < 0) return unknownType(column->column_name.value, type);
    if (int rc = addOption(column, "REMOTE_COLUMN_NAME", column->column_name.value); rc != 0) return rc;
    if (int rc = addOption(column, "REMOTE_COLUMN_TYPE_ID", static_cast<long>(id)); rc != 0) return rc;
    const char* length = optionValue(column, "REMOTE_COLUMN_LENGTH");
    if (length != nullptr) {
        clause += " ( ";
        clause += id == 512 || id == 513 || id == 515 ? std::to_string(std::atoi(length) / 2) : std::string(length);
        if (const char* scale = optionValue(column, "REMOTE_COLUMN_SCALE")) clause += std::string(",") + scale;
        clause += " ) ";
    }
    if (column->nullable.is_set && column->nullable.value == 'N') clause += "NOT NULL";
    if (column->for_bit_data.is_set && column->for_bit_data.value == 'Y' && id != 264) clause += " FOR BIT DATA ";
    *out += clause;
    return 0;
}

// The key columns of the request's first index, delimited, " , " between.
int keyColumns(const Index_Info* index, std::string* out) {
    if (!index->column_names.is_set) return SQLQG_NOT_PRESENT;
    std::string copy = index->column_names.value;
    char* context = nullptr;
    bool first = true;
    for (char* token = Wrapper_Utilities::string_to_tokens(copy.data(), "+", &context); token;
         token = Wrapper_Utilities::string_to_tokens(nullptr, "+", &context)) {
        if (!first) *out += " , ";
        *out += delimited(token);
        first = false;
    }
    return 0;
}

int uniqueIndexText(const char* schema, const char* table, const Index_Info* index, std::string* out) {
    std::string keys;
    if (int rc = keyColumns(index, &keys); rc != 0) return rc;
    *out = "CREATE UNIQUE INDEX " + qualified(schema, std::string(table) + "X") + " ON " + qualified(schema, table) +
           " ( " + keys + " ) ";
    return 0;
}

}  // namespace

int sqlqg_drda_nickname::run_remote_statement(const char* text, sqlqg_drda_connection* connection) {
    Trace trace(kFnRemoteStatement);
    if (std::strlen(text) >= kStatementRoom) {
        logText(kFnRemoteStatement, 10, "remote DDL statement does not fit");
        return trace.result(sqlqgError(kNicknameWho, -1822, 3, -1, "Statement text does not fit", -1,
                                       get_server()->get_name(), -1, "65535 bytes"));
    }
    sqlri_rquery description{};
    description.statement = text;
    int rc = 0;
    auto* operation = new (&rc) Runtime_Operation(&rc, &description);
    if (rc != 0 || operation == nullptr) return trace.result(rc != 0 ? rc : nicknameError(-1822, "no memory"));
    auto* query = new (&rc) DRDA_Query(connection, operation, &rc);
    if (rc == 0 && query == nullptr) rc = nicknameError(-1822, "no memory");
    if (rc == 0) {
        query->status = 0;
        rc = query->statement.prepare();
        if (rc == 0) rc = query->statement.execute();
        if (rc == 100) rc = 0;
        if (rc == 0) rc = query->close_query(2);
    }
    delete query;
    delete operation;
    return trace.result(rc);
}

int sqlqg_drda_nickname::verify_my_create_remote_table(Nickname_Info* request, Nickname_Info** delta) {
    Trace trace(kFnCreateRemoteTable);
    const char* suffix = nullptr;
    for (Catalog_Option* o = request->get_first_option(); o; o = o->get_next_option()) {
        if (strcasecmp(o->get_name(), "SQL_SUFFIX") == 0) {
            suffix = o->get_value();
            continue;
        }
        if (is_reserved_table_option(o->get_name())) continue;
        return trace.result(sqlqgError("nickname", -1881, 3, -1, o->get_name(), -1, "TABLE", -1,
                                       get_server()->get_name()));
    }
    const char* schema = get_remote_schema();
    const char* table = get_remote_table();
    if (int rc = checkRemoteNames(schema, table); rc != 0) return trace.result(rc);
    if (int rc = makeDelta(delta, "verify_my_create_remote_table"); rc != 0) return trace.result(rc);
    Remote_Connection* connection = nullptr;
    if (int rc = sqlqgConnect(get_server()->get_name(), &connection); rc != 0) return trace.result(rc);
    auto* drda = static_cast<sqlqg_drda_connection*>(connection);
    const bool uniqueIndex = uniqueIndexRule(get_server()->get_type());
    if (int rc = remoteTypesOf(get_server(), request); rc != 0) return trace.result(rc);

    std::string text = "CREATE TABLE " + qualified(schema, table) + " ( ";
    bool first = true;
    for (Column_Info* c = request->get_first_column(); c; c = c->get_next_column()) {
        if (!first) text += " , ";
        first = false;
        if (int rc = columnClause(c, &text); rc != 0) return trace.result(rc);
    }
    Index_Info* key = request->get_first_index();
    if (key) {
        if (int rc = addOption(key, "REMOTE_INDEX_SCHEMA", schema); rc != 0) return trace.result(rc);
        text += ", PRIMARY KEY ( ";
        if (int rc = keyColumns(key, &text); rc != 0) return trace.result(rc);
        text += " ) ";
    }
    text += " ) ";
    if (suffix) text += suffix;
    if (int rc = run_remote_statement(text.c_str(), drda); rc != 0) return trace.result(rc);
    if (key && uniqueIndex) {
        if (int rc = uniqueIndexText(schema, table, key, &text); rc != 0) return trace.result(rc);
        if (int rc = run_remote_statement(text.c_str(), drda); rc != 0) return trace.result(rc);
    }
    return trace.result(0);
}

int sqlqg_drda_nickname::verify_my_alter_remote_table(Nickname_Info* request, Nickname_Info** delta) {
    Trace trace(kFnAlterRemoteTable);
    if (int rc = makeDelta(delta, "verify_my_alter_remote_table"); rc != 0) return trace.result(rc);
    Remote_Connection* connection = nullptr;
    if (int rc = sqlqgConnect(get_server()->get_name(), &connection); rc != 0) return trace.result(rc);
    auto* drda = static_cast<sqlqg_drda_connection*>(connection);
    const bool uniqueIndex = uniqueIndexRule(get_server()->get_type());
    const char* schema = get_remote_schema();
    const char* table = get_remote_table() ? get_remote_table() : "";
    if (request->get_first_column()) {
        if (int rc = remoteTypesOf(get_server(), request); rc != 0) return trace.result(rc);
        std::string text = "ALTER TABLE " + qualified(schema, table);
        for (Column_Info* c = request->get_first_column(); c; c = c->get_next_column()) {
            text += " ADD ";
            if (int rc = columnClause(c, &text); rc != 0) return trace.result(rc);
        }
        if (int rc = run_remote_statement(text.c_str(), drda); rc != 0) return trace.result(rc);
    }
    if (Index_Info* key = request->get_first_index()) {
        std::string text;
        if (uniqueIndex) {
            if (int rc = uniqueIndexText(schema, table, key, &text); rc != 0) return trace.result(rc);
            if (int rc = run_remote_statement(text.c_str(), drda); rc != 0) return trace.result(rc);
        }
        text = "ALTER TABLE " + qualified(schema, table);
        if (int rc = addOption(key, "REMOTE_INDEX_SCHEMA", schema ? schema : ""); rc != 0) return trace.result(rc);
        text += " ADD PRIMARY KEY ( ";
        if (int rc = keyColumns(key, &text); rc != 0) return trace.result(rc);
        text += " ) ";
        if (int rc = run_remote_statement(text.c_str(), drda); rc != 0) return trace.result(rc);
    }
    return trace.result(0);
}

int sqlqg_drda_nickname::verify_my_drop_remote_table(const char* schema, const char* table) {
    Trace trace(kFnDropRemoteTable);
    Remote_Connection* connection = nullptr;
    if (int rc = sqlqgConnect(get_server()->get_name(), &connection); rc != 0) return trace.result(rc);
    const std::string text = "DROP TABLE " + qualified(schema, table ? table : "");
    return trace.result(run_remote_statement(text.c_str(), static_cast<sqlqg_drda_connection*>(connection)));
}
