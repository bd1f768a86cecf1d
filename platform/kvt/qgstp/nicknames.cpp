// The framework's part of nicknames: the registration and the remote-table
// requests are checked, then handed to the wrapper's slots; the reserved
// option lists.
#include <cstring>
#include <iterator>

#include "qgtrace.h"
#include "sqlomem.h"
#include "sqlotext.h"
#include "sqlqgclasses.h"

using kvt::qg::raise;

namespace {

// The engine's names come bounded; a copy stops at this many bytes, which
// still lets the wrapper see (and refuse) a name longer than it allows.
constexpr size_t kMaxGivenName = 1024;

char* copyGiven(const char* name) {
    if (name == nullptr) return nullptr;
    const size_t n = strnlen(name, kMaxGivenName);
    void* block = nullptr;
    if (sqlogmblk(nullptr, n + 1, 0, &block) != 0) return nullptr;
    std::memcpy(block, name, n);
    static_cast<char*>(block)[n] = '\0';
    return static_cast<char*>(block);
}

const char* const kNicknameOptions[] = {"REMOTE_SCHEMA", "REMOTE_TABLE", "READ_ONLY", "COLLATING_SEQUENCE",
                                        "TIMESTAMP", "DROP_PENDING"};
const char* const kColumnOptions[] = {"REMOTE_COLUMN_NAME", "REMOTE_COLUMN_TYPE_ID", "REMOTE_COLUMN_TYPE",
                                      "REMOTE_COLUMN_TYPE_SCHEMA", "REMOTE_COLUMN_LENGTH", "REMOTE_COLUMN_SCALE",
                                      "KVT_GENERATED", "KVT_IDENTITY"};
const char* const kTableOptions[] = {"REMOTE_SCHEMA", "REMOTE_TABLE", "TIMESTAMP"};

template <size_t N>
int reserved(const char* const (&list)[N], const char* name) {
    if (name == nullptr) return 0;
    for (const char* option : list)
        if (sqlomcpi(option, name, 0) == 0) return 1;
    return 0;
}

// A request the wrapper's slots can read: a record, and a place for the delta.
int checkRequest(Nickname_Info* info, Nickname_Info** delta, const char* routine) {
    if (info == nullptr) return raise(routine, "null Nickname_Info");
    if (delta == nullptr) return raise(routine, "null delta pointer");
    return 0;
}

}  // namespace

Nickname::Nickname(const char* schema, const char* table, FencedRelational_Server* server, int* rc)
    : m_server(server), m_schema(copyGiven(schema)), m_table(copyGiven(table)) {
    if (rc && ((schema && !m_schema) || (table && !m_table)))
        *rc = raise("Nickname", "no memory for names", kvt::qg::kNoMemory);
}

Nickname::~Nickname() {
    if (m_schema) sqlofmblkEx(m_schema);
    if (m_table) sqlofmblkEx(m_table);
}

int Nickname::initialize_nickname(Nickname_Info* info) { return initialize_my_nickname(info); }
int Nickname::initialize_my_nickname(Nickname_Info*) { return 0; }

int Nickname::register_nickname(Nickname_Info* info, Nickname_Info** delta) {
    kvt::qg::TraceCall trace(kvt::qg::kFnRegisterNickname);
    return trace.result(verify_register_nickname_info(info, delta));
}

int Nickname::verify_register_nickname_info(Nickname_Info* info, Nickname_Info** delta) {
    if (int rc = checkRequest(info, delta, "register_nickname"); rc != 0) return rc;
    return verify_my_register_nickname_info(info, delta);
}

int Nickname::is_reserved_nickname_option(const char* name) { return reserved(kNicknameOptions, name); }
int Nickname::is_reserved_column_option(const char* name) { return reserved(kColumnOptions, name); }

FencedNickname::FencedNickname(const char* schema, const char* table, FencedRelational_Server* server, int* rc)
    : Nickname(schema, table, server, rc) {}
FencedNickname::~FencedNickname() = default;

int FencedNickname::create_remote_table(Nickname_Info* info, Nickname_Info** delta) {
    kvt::qg::TraceCall trace(kvt::qg::kFnRemoteTable);
    return trace.result(verify_create_remote_table_info(info, delta));
}

int FencedNickname::verify_create_remote_table_info(Nickname_Info* info, Nickname_Info** delta) {
    if (int rc = checkRequest(info, delta, "create_remote_table"); rc != 0) return rc;
    return verify_my_create_remote_table(info, delta);
}

int FencedNickname::drop_remote_table(Nickname_Info* info, Nickname_Info** delta) {
    kvt::qg::TraceCall trace(kvt::qg::kFnRemoteTable);
    return trace.result(verify_drop_remote_table_info(info, delta));
}

int FencedNickname::verify_drop_remote_table_info(Nickname_Info*, Nickname_Info**) {
    if (get_remote_table() == nullptr) return raise("drop_remote_table", "no remote table");
    return verify_my_drop_remote_table(get_remote_schema(), get_remote_table());
}

int FencedNickname::alter_remote_table(Nickname_Info* info, Nickname_Info** delta) {
    kvt::qg::TraceCall trace(kvt::qg::kFnRemoteTable);
    return trace.result(verify_alter_remote_table_info(info, delta));
}

int FencedNickname::verify_alter_remote_table_info(Nickname_Info* info, Nickname_Info** delta) {
    if (int rc = checkRequest(info, delta, "alter_remote_table"); rc != 0) return rc;
    return verify_my_alter_remote_table(info, delta);
}

int FencedNickname::is_reserved_table_option(const char* name) { return reserved(kTableOptions, name); }

FencedRelational_Nickname::FencedRelational_Nickname(const char* schema, const char* table,
                                                     FencedRelational_Server* server, int* rc)
    : FencedNickname(schema, table, server, rc) {}
FencedRelational_Nickname::~FencedRelational_Nickname() = default;
