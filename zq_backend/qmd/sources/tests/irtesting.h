// What the control-database tests of the source and target definitions
// share: a fresh complete schema per test, rows written and read around the
// class under test, and the stored forms of secrets computed independently.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "InformationResource.h"
#include "QmdDatabase.h"
#include "qmdfailure.h"
#include "zqcodes.h"
#include "ScratchFolder.h"

namespace irtest {

// A row of INFORESOURCE written by a test, in an older form where asked.
// Columns not named here take their table's defaults (NULL where allowed).
struct RawRow {
    std::string id{};
    std::string name{};
    std::string dbType = "KVT Family";
    std::string subdbType = "KVT Family";
    std::string password{};                 // the older column, as stored
    std::optional<int> encrypted{};         // NULL when unset
    std::optional<std::string> binaryPassword{};
    std::string connectString{};            // the older clear column
    std::optional<std::string> connectStringBin{};
    int isWarehouse = 0;
    std::string hostName{};
    std::string dbName = "DB";
};

// The enciphered form of a text as the row holds it: UTF-16 little-endian
// units, one zero unit, under the system key.
std::string storedForm(const std::u16string& text);

// An older enciphered password (8-bit text enciphered in place) whose stored
// bytes are printable, so that every back end keeps them in a text column;
// clear receives the password, the stem followed by a number.
std::string olderForm(std::string& clear, const std::string& stem = "pw");

// An older enciphered password whose stored bytes include bytes of 0x80 and
// above and no zero byte, in the form the test's back end keeps in a text
// column: on SQLite bytes that are no UTF-8 text; on PostgreSQL (a UTF-8
// database, which refuses those) bytes that are. clear receives the password.
std::string olderFormWithHighBytes(std::string& clear);
// Sets a text column of the table's row whose name column is name to
// exactly these bytes, as an older release stored them; committed.
void storeOldColumn(qmdtest::QmdDatabase& db, const char* table, const char* column, const std::string& name,
                    const std::string& bytes);

class IRDatabase : public testing::Test {
protected:
    void TearDown() override;

    // A definition with a name, a kind and a sub-kind, stored by create.
    void createNamed(InformationResource& ir, const char* name, int isWarehouse = 0);
    void writeRow(const RawRow& row);
    // The bytes of a binary column of the named row; nullopt for NULL.
    std::optional<std::string> storedBytes(const char* column, const std::string& name);
    // A text column of the named row ("<null>" for NULL, trailing blanks cut).
    std::string storedText(const char* column, const std::string& name);
    long long storedNumber(const char* column, const std::string& name);
    // Names a system key file of the given mode (0600: readable).
    void useKeyFile(const std::string& hexKey, unsigned mode);
    // The names of the rows a listing delivers, from a listFirst result on.
    std::vector<std::string> walk(InformationResource& ir, ZQRC first, ZQRC (InformationResource::*next)());

    qmdtest::QmdDatabase db{qmdtest::QmdDatabase::Schema::Complete};
    const zqtest::ScratchFolder folder{"zqirkey"};
};

}  // namespace irtest
