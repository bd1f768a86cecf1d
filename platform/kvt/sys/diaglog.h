// What the diagnostic and the administration log share: the inserts of a
// 0xFF-ended token text, the message text of a number, the level names.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kvt {

// The tokens of a token text: each token ends with 0xFF and one more 0xFF
// follows the last; reading also stops at a zero byte and after
// SQLT_MAX_LOG_TEXT bytes. Null gives none.
std::vector<std::string_view> tokenInserts(const char* tokens);

// Message `number` of "kvtsql.mo" with the inserts of `tokens`, bounded.
std::string messageText(int number, const char* tokens);

// The name of a level: "Severe", "Error", "Warning", "Info".
const char* levelName(int level);

}  // namespace kvt
