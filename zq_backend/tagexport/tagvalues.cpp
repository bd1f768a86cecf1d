/*
 * Makes the text of parameter values and judges whether a finished value can stand between
 * parentheses. The functions share no state; the flag, name and time forms are built from the
 * simpler ones here.
 */
#include "tagvalues.h"

#include <string>

#include "Euit_Parm.h"

ZQSTRING tag_encode(ZQSTRING value, ValueForm form) {
    switch (form) {
        case ValueForm::Text:
            return tag_escape_parens(value);
        case ValueForm::LongText:
            return tag_escape_newlines(tag_escape_parens(value));
        case ValueForm::Raw:
        case ValueForm::Number:
        case ValueForm::Flag:
            break;
    }
    return value;
}

bool tag_writable(std::u16string_view value) {
    // The scan of the parameter grammar: a quoted group is stepped over
    // whole, so a quote next to a parenthesis counts only where the grammar
    // would see the group too.
    for (std::size_t i = 0; i < value.size(); ++i) {
        // Skips to the group's closing quote, and the loop's ++i passes it: in a'('b the group at
        // 1 moves i to 3, then 4.
        if (tag_quoted_paren_at(value, i))
            i += 2;
        else if (value[i] == u'(' || value[i] == u')' || value[i] == u'\n')
            return false;
    }
    return true;
}

ZQSTRING tag_decimal(long long n) { return ZQSTRING(std::to_string(n)); }

ZQSTRING tag_flag(bool flag) { return flag ? ZQSTRING("Y") : ZQSTRING("N"); }

ZQSTRING tag_inverse_flag(bool flag) { return tag_flag(!flag); }

ZQSTRING tag_two_digit(long long n) {
    const std::string text = std::to_string(n);
    return ZQSTRING(text.size() == 1 ? "0" + text : text);
}

ZQSTRING tag_name_or_default(const ZQSTRING& name, bool isDefault) {
    // With isDefault set the name is ignored, even when it is not empty.
    return isDefault ? ZQSTRING(std::u16string(kAbsentValue)) : tag_encode(name, ValueForm::LongText);
}

// Numbers are printed as given, so month counts from 1 and a std::tm's month and year need their
// offsets added first.
ZQSTRING tag_schedule_time(int year, int month, int day, int hour, int minute, int second) {
    return tag_decimal(year) + "-" + tag_two_digit(month) + "-" + tag_two_digit(day) + "-" + tag_two_digit(hour) +
           ":" + tag_two_digit(minute) + ":" + tag_two_digit(second) + ".000000";
}
