// The local commands' records through the parse-only entry: HISTORY, EDIT
// (with its default editor), RUNCMD, ECHO, the operating-system escape, the
// LIST forms and UPDATE COMMAND OPTIONS, and the clauses they refuse.
#include <stdlib.h>

#include "ClpParseRig.h"
#include "clplocal.h"
#include "kvtnumbers.h"

namespace {

using clptest::firstLine;
using clptest::Parsed;
using clptest::tokensOf;

// One expected value of a record. A width of 0 has the text member compared, while another width
// has that many bytes read as a number.
struct Field {
    uint32_t offset;
    uint32_t width;  // 0: a text
    std::string text;
    // Unsigned, so a signed value must be brought to the width of its field before it is stored
    // here.
    uint64_t number = 0;
};

Field text(uint32_t offset, std::string value) { return {offset, 0, std::move(value)}; }
// The cast goes through uint32_t so that -1 becomes 0xffffffff. Converted straight to 64 bits it
// would be sign-extended and would not equal the four bytes read back.
Field word(uint32_t offset, int32_t value) { return {offset, 4, "", static_cast<uint32_t>(value)}; }
// Takes the offset alone from the record field; the width is set to one byte here.
Field byte(kvtRecordField f, uint8_t value) { return {f.offset, 1, "", value}; }
// Width 0 makes expectAccepted compare it as a text, and the options test below lay it down as a
// file name.
Field file(kvtRecordField f, std::string value) { return {f.offset, 0, std::move(value)}; }

// A statement that must parse, with the command number, the name text and the fields it leaves. An
// empty field list checks number and name alone.
struct Accepted {
    std::string statement;
    int32_t id;
    std::string name;
    std::vector<Field> fields;
};

// Both variables feed the default editor of EDIT, so each test starts without them and the
// caller's values come back afterwards.
class ClpLocalRecords : public clptest::ClpParseTest {
protected:
    void SetUp() override {
        ClpParseTest::SetUp();
        for (const char* name : {"VISUAL", "EDITOR"}) {
            const char* value = getenv(name);
            // An unset variable is kept as nullopt and an empty one as "", because TearDown must
            // restore these as two different states.
            m_saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
            unsetenv(name);
        }
    }
    void TearDown() override {
        for (const auto& [name, value] : m_saved)
            value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
        ClpParseTest::TearDown();
    }
    // A failed ASSERT leaves this function only, so a caller's loop still goes on with its next
    // row.
    void expectAccepted(const Accepted& row) {
        const Parsed p = parse(row.statement);
        // The fields mean nothing after a refused parse, hence ASSERT here and EXPECT for the
        // rest.
        ASSERT_EQ(p.ca.sqlcode, 0) << row.statement << ": " << clptest::screen();
        EXPECT_EQ(clp_cmd_id(), row.id) << row.statement;
        EXPECT_EQ(std::string(cmd_name), row.name) << row.statement;
        for (const Field& f : row.fields) {
            if (f.width == 0)
                EXPECT_EQ(p.text(f.offset), f.text) << row.statement << " at +" << std::hex << f.offset;
            else
                EXPECT_EQ(p.number(f.offset, f.width), f.number) << row.statement << " at +" << std::hex << f.offset;
        }
    }
    // Refused with `expected` as the report's expected item.
    void expectRefused(const std::string& statement, const std::string& expected) {
        // The token at index 2 is read only once -104 is certain, since another outcome need not
        // carry three tokens.
        const Parsed p = parse(statement);
        ASSERT_EQ(p.ca.sqlcode, -104) << statement << ": " << clptest::screen();
        EXPECT_EQ(tokensOf(p.ca).at(2), expected) << statement;
    }
    // Returns a value, so the check is an EXPECT: the ASSERT macros work only in functions that
    // return void.
    std::string editorOf(const std::string& statement) {
        const Parsed p = parse(statement);
        EXPECT_EQ(p.ca.sqlcode, 0) << statement;
        return p.text(clplocal::kEditor);
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

TEST_F(ClpLocalRecords, HistoryEditRuncmdEchoAndTheEscapeFillTheirRecords) {
    using namespace clplocal;
    // Counts and numbers span the signed 16-bit range. HISTORY without a count gives 20, RUNCMD
    // and EDIT without a number give -1. ECHO drops the single blank after its keyword, so two
    // blanks and a leave " a", whereas the escape keeps whatever follows the exclamation mark.
    // Quotes, case and commas stay as typed in both.
    const Accepted rows[] = {
        {"HISTORY", 165, "HISTORY", {word(kHistoryOrder, 0), word(kHistoryCount, 20)}},
        {"H R 5", 165, "HISTORY", {word(kHistoryOrder, 1), word(kHistoryCount, 5)}},
        {"history reverse", 165, "HISTORY", {word(kHistoryOrder, 1), word(kHistoryCount, 20)}},
        {"HISTORY -32768", 165, "HISTORY", {word(kHistoryOrder, 0), word(kHistoryCount, -32768)}},
        {"R", 166, "RUNCMD", {word(kHistoryNumber, -1)}},
        {"R -2", 166, "RUNCMD", {word(kHistoryNumber, -2)}},
        {"RUNCMD 32767", 166, "RUNCMD", {word(kHistoryNumber, 32767)}},
        {"EDIT", 164, "EDIT", {word(kHistoryNumber, -1), text(kEditor, "vi")}},
        {"E EDITOR nano 3", 164, "EDIT", {word(kHistoryNumber, 3), text(kEditor, "nano")}},
        {"edit editor \"/opt/ed it\" -4", 164, "EDIT", {word(kHistoryNumber, -4), text(kEditor, "/opt/ed it")}},
        {"ECHO", 135, "ECHO", {text(kText, "")}},
        {"ECHO  a", 135, "ECHO", {text(kText, " a")}},
        {"echo It's \"as\"  TYPED, list tables", 135, "ECHO", {text(kText, "It's \"as\"  TYPED, list tables")}},
        {"! touch f", 144, "OPERATING SYSTEM", {text(kText, " touch f")}},
        {"!ls -l 'a  b' \"c", 144, "OPERATING SYSTEM", {text(kText, "ls -l 'a  b' \"c")}},
        {"LIST ODBC DATA SOURCES", 142, "LIST USER ODBC DATA SOURCES", {word(0, 1)}},
        {"LIST USER ODBC DATA SOURCES", 142, "LIST USER ODBC DATA SOURCES", {word(0, 1)}},
        {"LIST COMMAND OPTIONS", 138, "LIST COMMAND OPTIONS", {}},
    };
    for (const Accepted& row : rows) expectAccepted(row);
    // SYSTEM: the scope 2, and the name is the handler's to set.
    const Parsed p = parse("LIST SYSTEM ODBC DATA SOURCES");
    ASSERT_EQ(p.ca.sqlcode, 0);
    EXPECT_EQ(clp_cmd_id(), 142);
    // Same word as in the two USER rows above, where it is 1.
    EXPECT_EQ(p.number(0, 4), 2u);
    EXPECT_NE(std::string(cmd_name), "LIST USER ODBC DATA SOURCES");
}

TEST_F(ClpLocalRecords, RefusedClausesNameWhatWasExpected) {
    // Each text is a catalogue number whose first line must be the expected item. The lengths sit
    // just past a limit: 81 characters for an editor, 261 for a file name. L ON without a file
    // gives the same text 210 as a file name that is too long.
    const struct {
        std::string statement;
        int32_t text;
    } cases[] = {
        {"R 40000", 300},  {"RUNCMD x", 300}, {"HISTORY R 1.5", 300}, {"EDIT 99999", 300},
        {"EDIT EDITOR " + std::string(81, 'e'), 205}, {"!", 530},
        {"UPDATE COMMAND OPTIONS USING L ON", 210}, {"UPDATE COMMAND OPTIONS USING R ON " + std::string(261, 'f'), 210},
    };
    for (const auto& c : cases) expectRefused(c.statement, firstLine(kClpCatalogue, c.text));
    // An editor of exactly 80 characters is taken.
    EXPECT_EQ(editorOf("EDIT EDITOR " + std::string(80, 'E')), std::string(80, 'E'));
}

TEST_F(ClpLocalRecords, TheDefaultEditorIsTheFirstOneSet) {
    // nullptr means not set and "" means set but empty; both are passed over. In the fourth row
    // VISUAL is empty, so EDITOR's ed is chosen, and vi is left when nothing has a value.
    const struct {
        const char* preferred;
        const char* visual;
        const char* editor;
        std::string chosen;
    } cases[] = {
        {nullptr, nullptr, nullptr, "vi"},
        {"emacs", "vim", "ed", "emacs"},
        {nullptr, "vim", "ed", "vim"},
        {nullptr, "", "ed", "ed"},
        {"", "", "", "vi"},
        {nullptr, nullptr, "nano", "nano"},
    };
    // All three sources are set or cleared in each round, so no row sees a value of the row
    // before.
    for (const auto& c : cases) {
        setVariable(SQLO_ENV_CLP_EDITOR, c.preferred);
        c.visual ? setenv("VISUAL", c.visual, 1) : unsetenv("VISUAL");
        c.editor ? setenv("EDITOR", c.editor, 1) : unsetenv("EDITOR");
        EXPECT_EQ(editorOf("EDIT"), c.chosen) << (c.preferred ? c.preferred : "-") << " / "
                                              << (c.visual ? c.visual : "-") << " / " << (c.editor ? c.editor : "-");
    }
    // A default that is too long is cut to 80 characters, whereas a typed EDITOR of 81 is refused.
    setVariable(SQLO_ENV_CLP_EDITOR, std::string(100, 'p').c_str());
    EXPECT_EQ(editorOf("EDIT"), std::string(80, 'p'));
    // The preferred setting has to go first, or it would hide VISUAL. EDITOR still holds nano from
    // the last row and must lose to VISUAL.
    setVariable(SQLO_ENV_CLP_EDITOR, nullptr);
    setenv("VISUAL", std::string(100, 'v').c_str(), 1);
    EXPECT_EQ(editorOf("EDIT"), std::string(80, 'v'));
}

class ClpUpdateOptionsRecords : public clptest::ClpParseTest {};

TEST_F(ClpUpdateOptionsRecords, EachClauseChangesItsFieldOfTheCopy) {
    // Lists only the fields that the clauses change. Clauses apply from left to right, so "E ON s
    // E OFF" ends at 0, and Z OFF also empties the file name that Z ON stored. For E, the value c
    // gives 2 and s gives 1.
    const struct {
        std::string clauses;
        std::vector<Field> fields;
    } cases[] = {
        {"V ON", {byte(CLPF_opt_v, 1)}},
        {"E ON c", {byte(CLPF_opt_e, 2)}},
        {"E ON S", {byte(CLPF_opt_e, 1)}},
        {"E ON s E OFF", {byte(CLPF_opt_e, 0)}},
        {"Z ON out.txt", {byte(CLPF_opt_z, 1), file(CLPF_opt_z_file, "out.txt")}},
        {"Z ON out.txt Z OFF", {byte(CLPF_opt_z, 0), file(CLPF_opt_z_file, "")}},
        {"A ON C OFF", {byte(CLPF_opt_a, 1), byte(CLPF_opt_c, 0)}},
        {"L ON \"h st.log\" R ON r.txt", {byte(CLPF_opt_l, 1), file(CLPF_opt_l_file, "h st.log"), byte(CLPF_opt_r, 1),
                                        file(CLPF_opt_r_file, "r.txt")}},
        {"G ON N ON O OFF P OFF S ON W OFF X ON", {byte(CLPF_opt_g, 1), byte(CLPF_opt_n, 1), byte(CLPF_opt_o, 0),
                                                  byte(CLPF_opt_p, 0), byte(CLPF_opt_s, 1), byte(CLPF_opt_w, 0),
                                                  byte(CLPF_opt_x, 1)}},
    };
    for (const auto& c : cases) {
        const std::string statement = "UPDATE COMMAND OPTIONS USING " + c.clauses;
        const Parsed p = parse(statement);
        ASSERT_EQ(p.ca.sqlcode, 0) << statement << ": " << clptest::screen();
        EXPECT_EQ(clp_cmd_id(), 78);
        EXPECT_EQ(std::string(cmd_name), "UPDATE COMMAND OPTIONS");
        // Every field but the changed ones is the live block's.
        uint8_t expected[CLPF_opt_block.width] = {};
        // Starting from the live options keeps the test independent of their current values; the
        // clauses' changes are then laid over this image.
        clp_write_option_block(expected, sizeof expected);
        for (const Field& f : c.fields) {
            // One-byte switches are stored directly; file names go through kvtPutText with a field
            // width of 261.
            if (f.width == 1) expected[f.offset] = static_cast<uint8_t>(f.number);
            else kvtPutText(expected, sizeof expected, kvtRecordField{f.offset, 261}, f.text.data(), f.text.size());
        }
        // Comparing byte by byte lets a failure name the offset. The last byte of the block is
        // left out of the comparison.
        for (uint32_t i = 0; i < CLPF_opt_block.width - 1; ++i)
            ASSERT_EQ(p.parms[i], expected[i]) << statement << " at +" << i;
    }
}

TEST_F(ClpUpdateOptionsRecords, LettersAndValuesOutsideTheTableAreRefused) {
    // Covers E without its value, E with a wrong or doubled letter, letters that the command does
    // not take, and V with no value or an unknown one.
    for (const char* clauses : {"E ON", "E ON x", "E ON cc", "F ON f.txt", "T ON", "U ON", "V", "V MAYBE"}) {
        const std::string statement = std::string("UPDATE COMMAND OPTIONS USING ") + clauses;
        EXPECT_EQ(parse(statement).ca.sqlcode, -104) << statement;
    }
    // For a wrong value after E ON, the report names C as the expected item.
    const Parsed p = parse("UPDATE COMMAND OPTIONS USING E ON x");
    EXPECT_EQ(tokensOf(p.ca).at(2), "C");
}

}  // namespace
