// The items of an ODBC connect string, read as the driver manager reads
// them, for every program that takes a connect string apart: the items
// that carry a password cut out, or masked for a log, and the migration's
// move of items to a source's own fields. Unlike the driver layer's strict
// parser (kvt::cli::ConnectString), it reads any text, malformed items
// included, and keeps where each item stands, so that what it does not cut
// stays exactly as stored.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ZQSTRING.h"

// One item: "key=value" and the ";" that ends it. A value in braces
// (blanks before the brace allowed) runs to its closing brace, "}}"
// standing for one "}" inside it, so that it may hold ";" and "="; then on
// to the next ";". Text without "=" before its ";" is an item without key.
struct ConnectItem {
    std::size_t begin = 0;
    std::size_t end = 0;        // after its ";", else the text's end
    bool hasKey = false;
    std::u16string key;         // the text before "=", as it stands
    std::size_t valueBegin = 0;  // where the value starts (its brace, when braced)
    std::size_t valueEnd = 0;    // after it (after its closing brace)
    std::u16string value;       // a braced value without its braces, "}}" as one
};
std::vector<ConnectItem> connectItems(std::u16string_view connectString);

// Whether the item's keyword is PWD, PASSWD or PASSWORD, in any letter
// case and with blanks around it.
bool isPasswordItem(const ConnectItem& item);

// The connect string without every password item (the keyword, its value
// and the ";" that ends it); the other items stay as they were stored.
ZQSTRING withoutPasswords(const ZQSTRING& connectString);

// The connect string for a log: each password item's value replaced by
// "xxxxx", which tells nothing of its length; the rest as it stands.
ZQSTRING maskedPasswords(const ZQSTRING& connectString);
