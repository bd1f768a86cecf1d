// What the tests of the migration driver share: the parts of a release-7.2
// database (releaseseventwotesting.h), the old program table and
// its rows, rows of sources, users and agent sites whose passwords are kept
// in each older form, and a search of every table (and, on SQLite, of the
// control file and its write-ahead log) for passwords in clear.
#pragma once

#include <string>
#include <vector>

#include "releaseseventwotesting.h"

namespace r3test {

using r6test::Values;

// How a fixture row keeps its password.
enum class Form {
    Clear,      // `encrypted` 0, the older column in clear
    Older,      // `encrypted` 1, the older column in the older character cipher
    ZeroBytes,  // `encrypted` 2, the binary column two zero bytes (no password)
    Binary,     // `encrypted` 2, the binary column enciphered
};

// A password of a fixture row: in clear, and as the row keeps it.
struct Password {
    std::string clear;
    Form form = Form::Clear;
    std::string stored{};  // the older column's or the binary column's bytes
};

// A stored value of a binary column, and of a text column as its bytes, as
// an SQL literal of the back end.
std::string binaryLiteral(const std::string& bytes);
std::string textLiteral(const std::string& bytes);

class ReleaseThreeDatabase : public r72test::ReleaseSevenTwoDatabase {
protected:
    ZQRC migrate();

    // A password of the form: an Older one is a number and the stem, whose
    // enciphered bytes the back end keeps as text.
    Password password(Form form, const std::string& stem);
    // The columns that keep the password in its form: the older column,
    // the binary column, `encrypted`.
    Values passwordValues(const char* older, const char* binary, const Password& p);
    void sourceWithPassword(const std::string& id, const std::string& name, const Password& p);
    void userWithPassword(const std::string& id, const std::string& name, const Password& p,
                          const Values& values = {});
    void siteWithPassword(const std::string& id, const std::string& name, const Password& p,
                          const Values& values = {});
    // The older layout of a password column: wider than the current one.
    void widen(const char* table, const char* column, int width);

    // The old program table of the oldest layout, and one of its rows.
    void oldProgramTable();
    void oldProgram(const std::string& id, const std::string& name, const std::string& description,
                    const std::string& parms, const std::string& kind);

    // Where a password is found in clear: "table" for a row of a table
    // holding it (as text, or its UTF-8 or UTF-16 bytes in a binary value);
    // on SQLite "file" and "log" for the control file and its write-ahead
    // log holding its UTF-8 or UTF-16 bytes. The caller has committed.
    std::vector<std::string> foundIn(const std::string& clear);

    // The rows of every table that holds rows of the fixture.
    std::vector<std::string> tables();

    // The stored `encrypted` of the row of the table with that id.
    std::string form(const char* table, const std::string& id);
};

}  // namespace r3test
