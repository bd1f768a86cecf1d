#include "actiontext.h"

#include <cctype>

#include "sqlidentifier.h"
#include "sqlu.h"

namespace kvt::app {

namespace {

// Reads the action's words and names from left to right.
class Scanner {
public:
    explicit Scanner(std::string_view text) : m_text(text) {}

    void skipBlanks() {
        while (m_at < m_text.size() && (m_text[m_at] == ' ' || m_text[m_at] == '\t' || m_text[m_at] == '\r' ||
                                        m_text[m_at] == '\n'))
            ++m_at;
    }
    // A keyword, without regard to case, followed by a blank or the end.
    bool keyword(std::string_view word) {
        skipBlanks();
        if (m_text.size() - m_at < word.size()) return false;
        for (size_t i = 0; i < word.size(); ++i)
            if (std::toupper(static_cast<unsigned char>(m_text[m_at + i])) != word[i]) return false;
        const size_t after = m_at + word.size();
        if (after < m_text.size() && m_text[after] != ' ' && m_text[after] != '\t' && m_text[after] != '(') return false;
        m_at = after;
        return true;
    }
    bool symbol(char c) {
        skipBlanks();
        if (m_at >= m_text.size() || m_text[m_at] != c) return false;
        ++m_at;
        return true;
    }
    // An identifier, checked: empty when there is none.
    std::string identifier() {
        skipBlanks();
        const size_t length = values::identifierLength(m_text.substr(m_at));
        std::string name(m_text.substr(m_at, length));
        m_at += length;
        return name;
    }
    bool atEnd() {
        skipBlanks();
        return m_at == m_text.size();
    }

private:
    std::string_view m_text;
    size_t m_at = 0;
};

Outcome notValid() { return badParameter("action"); }

}  // namespace

namespace {

// "<table>" or "<schema>.<table>" at the scanner: empty when there is none.
std::string tableName(Scanner& scan) {
    std::string table = scan.identifier();
    if (table.empty() || !scan.symbol('.')) return table;
    const std::string name = scan.identifier();
    return name.empty() ? std::string() : table + "." + name;
}

// "(<column>, ...)" when it comes: false for a list that is no list.
bool columnList(Scanner& scan, std::vector<std::string>& columns) {
    if (!scan.symbol('(')) return true;
    do {
        const std::string column = scan.identifier();
        if (column.empty()) return false;
        columns.push_back(column);
    } while (scan.symbol(','));
    return scan.symbol(')');
}

}  // namespace

Outcome parseImportAction(std::string_view text, ImportAction& action) {
    Scanner scan(text);
    if (scan.keyword("INSERT_UPDATE")) return Outcome(SQLU_RC_NOT_SUPPORTED, {"INSERT_UPDATE"});
    if (scan.keyword("CREATE")) return Outcome(SQLU_RC_NOT_SUPPORTED, {"CREATE"});
    action = ImportAction();
    if (scan.keyword("REPLACE")) action.replace = true;
    else if (!scan.keyword("INSERT")) return notValid();
    if (!scan.keyword("INTO")) return notValid();
    action.table = tableName(scan);
    if (action.table.empty() || !columnList(scan, action.columns)) return notValid();
    return scan.atEnd() ? Outcome() : notValid();
}

Outcome parseLoadAction(std::string_view text, LoadAction& action) {
    Scanner scan(text);
    action = LoadAction();
    if (scan.keyword("REPLACE")) action.action = 'R';
    else if (scan.keyword("RESTART")) action.action = ' ';
    else if (scan.keyword("TERMINATE")) action.action = 'T';
    else if (!scan.keyword("INSERT")) return notValid();
    if (!scan.keyword("INTO")) return notValid();
    action.table = tableName(scan);
    if (action.table.empty() || !columnList(scan, action.columns)) return notValid();
    if (scan.keyword("FOR")) {
        if (!scan.keyword("EXCEPTION")) return notValid();
        action.exceptionTable = tableName(scan);
        if (action.exceptionTable.empty()) return notValid();
    }
    return scan.atEnd() ? Outcome() : notValid();
}

}  // namespace kvt::app
