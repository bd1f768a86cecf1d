// The value forms of the export: each the inverse of the import's reading
// of the same form (ValueForm, tagescapes.h), so that an exporter names a
// parameter's form as the import's tables name it and the value reads back
// as it was. Parameter lines are written by Tag_File::write_parm, which
// refuses a value that would not read back whole (tag_writable).
#pragma once

#include <string_view>

#include "ZQSTRING.h"
#include "tagescapes.h"

// A text in its form: Raw as given; Text with "(" and ")" quoted; LongText
// quoted, then line feeds and tabs escaped. Number and Flag values are made
// by tag_decimal and tag_flag and pass through as given.
ZQSTRING tag_encode(ZQSTRING value, ValueForm form);

// True when value, standing between a parameter's parentheses, is read back
// whole as that parameter's value: it holds no line feed, and every
// parenthesis in it stands in a quoted group "'('" or "')'", as the
// parameter grammar scans them.
bool tag_writable(std::u16string_view value);

// The integer in decimal, "-" in front when negative.
ZQSTRING tag_decimal(long long n);
// The Y/N form: "Y" for a set flag, else "N".
ZQSTRING tag_flag(bool flag);
// The N/Y form of a flag the import reads inverted: "N" for a set flag.
ZQSTRING tag_inverse_flag(bool flag);
// The two-digit form: the decimal text with a "0" in front when it is one
// character long (7 gives "07", -1 stays "-1", 123 stays "123").
ZQSTRING tag_two_digit(long long n);
// The NAME key of a security group or agent site: "-99999" for the default
// one, else its name in the long-text form.
ZQSTRING tag_name_or_default(const ZQSTRING& name, bool isDefault);
// A schedule's start as the SCHTIME key: the calendar year, then month, day,
// hour, minute and second in the two-digit form, then ".000000";
// 2003-07-01-06:05:09.000000.
ZQSTRING tag_schedule_time(int year, int month, int day, int hour, int minute, int second);
