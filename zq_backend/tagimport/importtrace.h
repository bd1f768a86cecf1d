// The import program's trace: when its level is above 3 (QMDTRACE), each
// traced routine writes an enter line and an exit line to standard output,
// "qmd: ts=<stamp>: tid=<tid>: enter method <signature>".
#pragma once

#include <string_view>

void setImportTraceLevel(int level);
int importTraceLevel();

// The enter line now, the exit line when the scope ends.
class ImportTrace {
public:
    explicit ImportTrace(std::string_view signature);
    ~ImportTrace();
    ImportTrace(const ImportTrace&) = delete;
    ImportTrace& operator=(const ImportTrace&) = delete;

private:
    std::string_view signature_;
};
