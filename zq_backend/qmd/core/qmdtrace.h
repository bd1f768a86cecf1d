// The metadata library's trace level and its trace lines. Above level 3
// every traced method writes the enter and exit lines of the warehouse
// trace convention, beginning "qmd: ts=".
#pragma once

#include <string_view>

inline constexpr std::string_view kQmdTs = "qmd: ts=";

// The library's trace level, 0 when the library is loaded.
void setDebugQMD(int level);
int getDebugQMD();

// Enter line now and exit line when the scope ends, each written only while
// the library's trace level is above 3 (read again for the exit line).
class QmdTrace {
public:
    explicit QmdTrace(std::string_view method);
    ~QmdTrace();
    QmdTrace(const QmdTrace&) = delete;
    QmdTrace& operator=(const QmdTrace&) = delete;

private:
    std::string_view method_;
};
