// The canonical text of CREATE FUNCTION, CREATE PROCEDURE and RECREATE
// VIEW: what the parser keeps of them, in one spelling.
#include "ddlprinter.h"

namespace kvt::sqlfront {

void Printer::operator()(const CreateRoutine& s) {
    m_out += s.kind == RoutineKind::Function ? "CREATE FUNCTION " : "CREATE PROCEDURE ";
    objectName(s.routine);
    m_out += " (";
    for (size_t i = 0; i < s.parameters.size(); ++i) {
        const RoutineParameter& p = s.parameters[i];
        if (i) m_out += ", ";
        if (s.kind == RoutineKind::Procedure) m_out += p.mode + " ";
        if (!p.name.empty()) {
            name(p.name);
            m_out += " ";
        }
        dataType(p.type);
    }
    m_out += ")";
    if (s.kind == RoutineKind::Function) {
        m_out += " RETURNS ";
        if (s.returnsTable) m_out += "TABLE (C INTEGER)";
        else if (s.returns) dataType(*s.returns);
    }
    if (!s.specific.empty()) {
        m_out += " SPECIFIC ";
        name(s.specific);
    }
    if (!s.language.empty()) m_out += " LANGUAGE " + s.language;
    if (!s.parameterStyle.empty()) m_out += " PARAMETER STYLE " + s.parameterStyle;
    if (!s.externalName.empty()) {
        m_out += " EXTERNAL NAME ";
        quoted(s.externalName);
    }
    if (!s.source.empty()) {
        m_out += " SOURCE ";
        const size_t dot = s.source.find('.');
        if (dot == std::string::npos) {
            name(s.source);
        } else {
            name(s.source.substr(0, dot));
            m_out += ".";
            name(s.source.substr(dot + 1));
        }
    }
    if (!s.body.empty()) m_out += " " + s.body;
}

void Printer::operator()(const RecreateView& s) {
    m_out += "RECREATE VIEW ";
    objectName(s.view);
    m_out += s.cascaded ? " RESOLVE CONSERVATIVE CASCADED" : " RESOLVE CONSERVATIVE";
}

}  // namespace kvt::sqlfront
