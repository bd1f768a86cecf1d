// The midrange catalog reader's nickname class (its readers come with the
// catalog queries).
#include "drdanickname.h"

sqlqg_drda_nickname_midrange::~sqlqg_drda_nickname_midrange() = default;

int sqlqg_drda_nickname_midrange::get_remote_table_info(Nickname_Info*) {
    return not_available("sqlqg_drda_nickname_midrange");
}
int sqlqg_drda_nickname_midrange::get_remote_column_info(Nickname_Info*) {
    return not_available("sqlqg_drda_nickname_midrange");
}
int sqlqg_drda_nickname_midrange::get_remote_index_info(Nickname_Info*) {
    return not_available("sqlqg_drda_nickname_midrange");
}
