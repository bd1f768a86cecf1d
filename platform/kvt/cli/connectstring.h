// Connect strings as ODBC reads them: "key=value" pairs separated by ';';
// a value in braces may hold ';', with a '}' inside doubled. Keys compare
// without regard to case. Values are held as SecretText: a connect string
// carries a password.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "secrettext.h"

namespace kvt::cli {

class ConnectString {
public:
    struct Attribute {
        std::string key;
        SecretText value;  // braces taken off, "}}" read as '}'
    };

    // The pairs of `text`; nothing for a string that cannot be read (a
    // part without '=', a brace left open, text after a closing brace).
    static std::optional<ConnectString> parse(std::string_view text);

    // The value of the first pair named `key`; empty when there is none.
    std::string_view value(std::string_view key) const;
    // The first key that names a library or file to load (DRIVER, FILEDSN,
    // SAVEFILE); empty when there is none.
    std::string_view loadingKeyword() const;
    // The string for the driver manager: each value in braces only where it
    // must be. Drivers differ in which values they take out of braces (one
    // reads "DSN={x}" as the data source "{x}"), so a plain value goes plain.
    SecretText forDriver() const;
    // The same with each password replaced by as many '*' as it has bytes,
    // for the statement recorder.
    std::string masked() const;

private:
    std::vector<Attribute> attributes_;
};

// "DSN={dsn};UID={uid};PWD={pwd};": every value in braces, a '}' in it
// doubled, so that no value can add an attribute.
SecretText quotedConnectString(std::string_view dsn, std::string_view uid, std::string_view pwd);

}  // namespace kvt::cli
