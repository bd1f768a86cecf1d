// The token reader: one call of the scanner's lexer per token, counted in
// the scanner's position words so that the walk can tell whether a token
// was consumed, whoever read it.
#include "kvtexport.h"
#include "sqlag.h"

extern "C" KVT_EXPORT int16_t sqlagl_get_token(sqlagl_scanner* scanner) {
    if (scanner == nullptr || scanner->lexer == nullptr) return SQLAGP_BAD_TABLES;
    const int result = scanner->lexer(scanner);
    ++scanner->next_position[0];
    return static_cast<int16_t>(result);
}
