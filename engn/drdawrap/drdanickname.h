// The nickname classes that create_nickname makes by the server's kind:
// the common sqlqg_drda_nickname (kind 1, the workstation catalog) and its
// mainframe (kinds 2 to 4), MERWO (5) and midrange (6) subclasses. None
// adds a data member. Registration and the remote table DDL are the common
// class's (drdanickname.cpp, nicknameddl.cpp); each family reads its own
// remote catalog (nicknameworkstation.cpp, nickname<family>.cpp).
#pragma once

#include "sqlqgstp.h"

class sqlqg_drda_connection;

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

private:
    // One statement of the remote DDL through a DRDA_Query (nicknameddl.cpp).
    int run_remote_statement(const char* text, sqlqg_drda_connection* connection);
};

class sqlqg_drda_nickname_mainframe : public sqlqg_drda_nickname {
public:
    using sqlqg_drda_nickname::sqlqg_drda_nickname;
    ~sqlqg_drda_nickname_mainframe() override;
    int get_remote_table_info(Nickname_Info* info) override;
    int get_remote_column_info(Nickname_Info* info) override;
    int get_remote_index_info(Nickname_Info* info) override;
    // The key text and column count of one index (sysjqz.syskeys), on the
    // connection of the index query; the texts are trimmed in place.
    int get_remote_index_keys(Index_Info* index, char* name, char* creator, int flag,
                              sqlqg_drda_connection* connection);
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
    int get_remote_view_info(Nickname_Info* info) override;
    // The key columns of an index (kobri.syskeys), the primary-key
    // constraints as indexes (kobri.syscst) and their columns
    // (kobri.syskeycst); name and schema texts are trimmed in place.
    int get_remote_index_keys(Index_Info* index, char* name, char* schema, sqlqg_drda_connection* connection);
    int get_remote_primary_keys(Nickname_Info* info);
    int get_remote_constraint_keys(Index_Info* index, char* name, char* schema, sqlqg_drda_connection* connection);
};
