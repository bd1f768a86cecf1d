// A statement as it may be shown: every string literal that follows the
// word PASSWORD or USING (in any case, with anything between) becomes
// '***', so that a password in a statement reaches no trace and no record.
#pragma once

#include <string>
#include <string_view>

std::string wmiMaskedStatement(std::string_view statement);
