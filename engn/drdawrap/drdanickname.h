// The nickname classes that create_nickname makes by the server's kind:
// the common sqlqg_drda_nickname (kind 1, the workstation catalog) and its
// mainframe (kinds 2 to 4), MERWO (5) and midrange (6) subclasses. Their
// registration, catalog and remote table operations come with the catalog
// readers; until then each answers -901 "nickname operation not available".
#pragma once

#include "sqlqgstp.h"

class sqlqg_drda_nickname : public FencedRelational_Nickname {
public:
    sqlqg_drda_nickname(const char* schema, const char* table, FencedRelational_Server* server, int* rc);
    ~sqlqg_drda_nickname() override;
    int verify_my_register_nickname_info(Nickname_Info* info, Nickname_Info** delta) override;
    int verify_my_create_remote_table(Nickname_Info* info, Nickname_Info** delta) override;
    int verify_my_drop_remote_table(const char* schema, const char* table) override;
    int verify_my_alter_remote_table(Nickname_Info* info, Nickname_Info** delta) override;
    int get_remote_table_info(Nickname_Info* info) override;
    int get_remote_column_info(Nickname_Info* info) override;
    int get_remote_index_info(Nickname_Info* info) override;
    int get_remote_view_info(Nickname_Info* info) override;

protected:
    // The answer of an operation that is not there yet.
    static int not_available(const char* routine);
};

class sqlqg_drda_nickname_mainframe : public sqlqg_drda_nickname {
public:
    using sqlqg_drda_nickname::sqlqg_drda_nickname;
    ~sqlqg_drda_nickname_mainframe() override;
    int get_remote_table_info(Nickname_Info* info) override;
    int get_remote_column_info(Nickname_Info* info) override;
    int get_remote_index_info(Nickname_Info* info) override;
};

class sqlqg_drda_nickname_merwo : public sqlqg_drda_nickname {
public:
    using sqlqg_drda_nickname::sqlqg_drda_nickname;
    ~sqlqg_drda_nickname_merwo() override;
    int get_remote_table_info(Nickname_Info* info) override;
    int get_remote_column_info(Nickname_Info* info) override;
    int get_remote_index_info(Nickname_Info* info) override;
};

class sqlqg_drda_nickname_midrange : public sqlqg_drda_nickname {
public:
    using sqlqg_drda_nickname::sqlqg_drda_nickname;
    ~sqlqg_drda_nickname_midrange() override;
    int get_remote_table_info(Nickname_Info* info) override;
    int get_remote_column_info(Nickname_Info* info) override;
    int get_remote_index_info(Nickname_Info* info) override;
};
