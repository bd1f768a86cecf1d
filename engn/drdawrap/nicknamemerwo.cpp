// The MERWO catalog reader's nickname class (its readers come with the
// catalog queries).
#include "drdanickname.h"

sqlqg_drda_nickname_merwo::~sqlqg_drda_nickname_merwo() = default;

int sqlqg_drda_nickname_merwo::get_remote_table_info(Nickname_Info*) {
    return not_available("sqlqg_drda_nickname_merwo");
}
int sqlqg_drda_nickname_merwo::get_remote_column_info(Nickname_Info*) {
    return not_available("sqlqg_drda_nickname_merwo");
}
int sqlqg_drda_nickname_merwo::get_remote_index_info(Nickname_Info*) {
    return not_available("sqlqg_drda_nickname_merwo");
}
