#include "drdanickname.h"

#include "sqlqg.h"

sqlqg_drda_nickname::sqlqg_drda_nickname(const char* schema, const char* table, FencedRelational_Server* server,
                                         int* rc)
    : FencedRelational_Nickname(schema, table, server, rc) {}

sqlqg_drda_nickname::~sqlqg_drda_nickname() = default;

int sqlqg_drda_nickname::not_available(const char* routine) {
    return sqlqgError(routine, -901, 1, -1, "nickname operation not available");
}

int sqlqg_drda_nickname::verify_my_register_nickname_info(Nickname_Info*, Nickname_Info**) {
    return not_available("sqlqg_drda_nickname");
}
int sqlqg_drda_nickname::verify_my_create_remote_table(Nickname_Info*, Nickname_Info**) {
    return not_available("sqlqg_drda_nickname");
}
int sqlqg_drda_nickname::verify_my_drop_remote_table(const char*, const char*) {
    return not_available("sqlqg_drda_nickname");
}
int sqlqg_drda_nickname::verify_my_alter_remote_table(Nickname_Info*, Nickname_Info**) {
    return not_available("sqlqg_drda_nickname");
}
int sqlqg_drda_nickname::get_remote_table_info(Nickname_Info*) { return not_available("sqlqg_drda_nickname"); }
int sqlqg_drda_nickname::get_remote_column_info(Nickname_Info*) { return not_available("sqlqg_drda_nickname"); }
int sqlqg_drda_nickname::get_remote_index_info(Nickname_Info*) { return not_available("sqlqg_drda_nickname"); }
int sqlqg_drda_nickname::get_remote_view_info(Nickname_Info*) { return not_available("sqlqg_drda_nickname"); }
