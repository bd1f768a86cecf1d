// Column maps of an older control database: a token map whose expression
// is the edition token makes its output column an edition column and goes;
// the maps of steps that are not SQL steps go with their texts and links;
// the token maps left, and those of SQL steps whose SELECT the user wrote,
// become literal maps; line ends in map expressions become blanks.
#include <sqlext.h>

#include <string>
#include <vector>

#include "BusinessView.h"
#include "DIRId.h"
#include "controlsql.h"
#include "migrationsteps.h"
#include "releasesix.h"
#include "textbinding.h"

namespace {

using qmd::MigrationSteps;

const std::initializer_list<int> kWholeTable = {qmd::kMigrationWholeTable};

// The token maps whose expression is the edition token.
const std::string kEditionMaps =
    "SELECT m.rztid FROM {map} m WHERE m.typeOfMap = 'Token' AND EXISTS (SELECT 1 FROM {rztstrings} s"
    " WHERE s.rztid = m.rztid AND s.name = 'MAPexpression' AND s.text LIKE '&cur_edtn')";
// The maps of steps that are not SQL steps.
const std::string kMapsOfOtherSteps =
    "SELECT r.source_rztid FROM {relationship} r, {businessview} b WHERE r.relation_name = 'BV_TO_Map'"
    " AND r.target_rztid = b.rztid AND b.populationType <> 8";

void editionTokens(MigrationSteps& steps) {
    steps.run("UPDATE {attribute} SET isEditionCol = 1 WHERE rztid IN (SELECT r.target_rztid FROM {relationship} r"
              " WHERE r.relation_name = 'Attr_TO_MapOut_Rel' AND r.source_rztid IN (" + kEditionMaps + "))",
              kWholeTable)
        // The map's column links go with it, its input link too.
        .run("DELETE FROM {relationship} WHERE relation_name IN ('BV_TO_Map', 'Attr_TO_MapIn_Rel',"
             " 'Attr_TO_MapOut_Rel') AND source_rztid IN (" + kEditionMaps + ")",
             kWholeTable)
        .run("DELETE FROM {map} WHERE rztid IN (" + kEditionMaps + ")", kWholeTable)
        .run("DELETE FROM {rztstrings} WHERE name = 'MAPexpression' AND text LIKE '&cur_edtn'", kWholeTable);
}

void mapsOfOtherSteps(MigrationSteps& steps) {
    steps.run("DELETE FROM {map} WHERE rztid IN (" + kMapsOfOtherSteps + ")", kWholeTable)
        .run("DELETE FROM {rztstrings} WHERE name IN ('MAPLDesc', 'MAPexpression') AND rztid IN (" +
                 kMapsOfOtherSteps + ")",
             kWholeTable)
        // The column links of those maps, which name the map and not the step.
        .run("DELETE FROM {relationship} WHERE relation_name IN ('Attr_TO_MapIn_Rel', 'Attr_TO_MapOut_Rel')"
             " AND source_rztid IN (" + kMapsOfOtherSteps + ")",
             kWholeTable)
        .run("DELETE FROM {relationship} WHERE relation_name IN ('BV_TO_Map', 'Attr_TO_MapIn_Rel',"
             " 'Attr_TO_MapOut_Rel') AND target_rztid IN (SELECT rztid FROM {businessview}"
             " WHERE populationType <> 8)",
             kWholeTable);
}

void literalMaps(MigrationSteps& steps) {
    steps.run("UPDATE {map} SET typeOfMap = 'Literal' WHERE rztid IN (SELECT r.source_rztid FROM {relationship} r,"
              " {businessview} b WHERE r.relation_name = 'BV_TO_Map' AND r.target_rztid = b.rztid"
              " AND b.populationType = 8 AND b.AutoGenSelectStmt = 0)",
              kWholeTable)
        .run("UPDATE {map} SET typeOfMap = 'Literal' WHERE typeOfMap = 'Token'", kWholeTable);
}

// One stored piece of a map expression.
struct Expression {
    std::string id;
    SQLSMALLINT seqno = 0;
    ZQSTRING text;
};

// The expressions with a carriage return and a line feed, each read whole.
ZQRC readExpressions(MigrationSteps& steps, std::vector<Expression>& found) {
    ZQSTRING sql;
    ZQRC rc = steps.sql("SELECT rztid, COALESCE(seqno, 0), text FROM {rztstrings} WHERE name = 'MAPexpression'"
                        " AND text LIKE ?",
                        sql);
    qmd::Statement cursor(steps.connection());
    WideParameter pattern(ZQSTRING("%\r\n%"));
    char id[DIRId::kLength + 1] = {};
    SQLLEN idLength = 0;
    Expression row;
    if (rc == 0) rc = cursor.prepare(sql);
    if (rc == 0) rc = pattern.bind(cursor, 1, SQL_VARCHAR);
    if (rc == 0) rc = cursor.bindCol(1, SQL_C_CHAR, id, sizeof id, &idLength);
    if (rc == 0) rc = cursor.bindCol(2, SQL_C_SSHORT, &row.seqno, 0, nullptr);
    while (rc == 0 && cursor.fetch(rc) == 1) {
        bool isNull = false;
        rc = readWideData(cursor, 3, row.text, isNull);
        row.id = id;
        found.push_back(row);
    }
    return rc;
}

// Each line feed, then each carriage return, becomes a blank; the text is
// written back bound, whatever its length.
ZQRC blankLineEnds(MigrationSteps& steps) {
    std::vector<Expression> found;
    if (ZQRC rc = readExpressions(steps, found); rc != 0) return rc;
    for (Expression& e : found) {
        WideParameter text(BusinessView::getNameReplaceString(
            BusinessView::getNameReplaceString(e.text, "\n", " "), "\r", " "));
        steps.run("UPDATE {rztstrings} SET text = ? WHERE name = 'MAPexpression' AND rztid = ?"
                  " AND COALESCE(seqno, 0) = ?",
                  [&](ZQOdbcCursor& cursor) {
                      ZQRC rc = text.bind(cursor, 1, SQL_WLONGVARCHAR);
                      if (rc == 0) rc = qmd::bindChars(cursor, 2, e.id.c_str(), DIRId::kLength);
                      if (rc == 0)
                          rc = cursor.bindParameter(3, SQL_PARAM_INPUT, SQL_C_SSHORT, SQL_SMALLINT, 0, 0, &e.seqno,
                                                    0, nullptr);
                      return rc;
                  });
    }
    return steps.result();
}

}  // namespace

ZQRC migrateMaps(ZQOdbcConnect* connection, const ZQSTRING& prefix, const ZQSTRING&, const ZQSTRING&,
                 const ZQSTRING&, const ZQSTRING&) {
    MigrationSteps steps(*connection, prefix);
    editionTokens(steps);
    mapsOfOtherSteps(steps);
    literalMaps(steps);
    return steps.then([&steps] { return blankLineEnds(steps); }).result();
}
