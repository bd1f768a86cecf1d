// CREATE FUNCTION and CREATE PROCEDURE (the head: name, parameters, what a
// function returns, and the options the catalog records; the other
// options are passed over, an SQL body kept as written) and RECREATE VIEW.
#include <cctype>

#include "ddlparser.h"

namespace kvt::sqlfront {

namespace {

std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

// A parameter: [IN | OUT | INOUT] (a procedure's), then a name and a type,
// or (a function's) a type alone.
RoutineParameter Parser::routineParameter(RoutineKind kind) {
    RoutineParameter p;
    if (kind == RoutineKind::Procedure) {
        for (std::string_view mode : {"IN", "OUT", "INOUT"})
            if (isWord(mode) && isName(1) && !isSymbol("(", 1) && !isSymbol(",", 1) && !isSymbol(")", 1)) {
                p.mode = mode;
                ++m_at;
                break;
            }
        if (p.mode.empty()) p.mode = "IN";
    }
    const size_t start = m_at;
    if (kind == RoutineKind::Function) {
        try {
            p.type = dataType();
            if (isSymbol(",") || isSymbol(")")) return p;
        } catch (const Failed&) {
        }
        m_at = start;
    }
    p.name = name();
    p.type = dataType();
    return p;
}

void Parser::routineOptions(CreateRoutine& r) {
    while (peek().kind != TokenKind::End && !isSymbol(";")) {
        if (peek().kind == TokenKind::Bad) fail("a token");
        if (accept("SPECIFIC")) {
            r.specific = dottedName(2).back();
        } else if (accept("LANGUAGE")) {
            if (!isName()) fail("a language");
            r.language = upper(textOf(m_tokens[m_at++]));
        } else if (acceptWords({"PARAMETER", "STYLE"})) {
            if (!isName()) fail("a parameter style");
            r.parameterStyle = upper(textOf(m_tokens[m_at++]));
        } else if (acceptWords({"EXTERNAL", "NAME"})) {
            r.externalName = peek().kind == TokenKind::String ? stringConstant() : name();
        } else if (accept("SOURCE")) {
            const std::vector<std::string> parts = dottedName(2);
            r.source = parts.size() == 2 ? parts[0] + "." + parts[1] : parts[0];
            if (isSymbol("(")) parenthesisedText();
        } else if (isWord("RETURN") || isWord("BEGIN")) {
            r.body = textToEnd();
        } else if (isSymbol("(")) {
            parenthesisedText();
        } else {
            ++m_at;  // an option the store keeps only in the statement's text
        }
    }
}

Statement Parser::createRoutine(SourcePos pos, RoutineKind kind) {
    CreateRoutine r;
    r.pos = pos;
    r.kind = kind;
    r.routine = objectName();
    expectSymbol("(");
    if (!acceptSymbol(")")) {
        do r.parameters.push_back(routineParameter(kind));
        while (acceptSymbol(","));
        expectSymbol(")");
    }
    if (kind == RoutineKind::Function) {
        expect("RETURNS");
        if (accept("TABLE")) {
            r.returnsTable = true;
            parenthesisedText();
        } else {
            r.returns = dataType();
            if (acceptWords({"CAST", "FROM"})) dataType();
        }
    }
    routineOptions(r);
    return r;
}

Statement Parser::recreateView(SourcePos pos) {
    RecreateView v;
    v.pos = pos;
    v.view = objectName();
    expectWords({"RESOLVE", "CONSERVATIVE"});
    v.cascaded = accept("CASCADED");
    return v;
}

}  // namespace kvt::sqlfront
