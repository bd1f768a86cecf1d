// The mainframe catalog reader's nickname class (its readers come with the
// catalog queries).
#include "drdanickname.h"

sqlqg_drda_nickname_mainframe::~sqlqg_drda_nickname_mainframe() = default;

int sqlqg_drda_nickname_mainframe::get_remote_table_info(Nickname_Info*) {
    return not_available("sqlqg_drda_nickname_mainframe");
}
int sqlqg_drda_nickname_mainframe::get_remote_column_info(Nickname_Info*) {
    return not_available("sqlqg_drda_nickname_mainframe");
}
int sqlqg_drda_nickname_mainframe::get_remote_index_info(Nickname_Info*) {
    return not_available("sqlqg_drda_nickname_mainframe");
}
