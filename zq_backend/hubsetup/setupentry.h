// The set-up program's entry: the function code and that code's words run
// one operation, whose result the report tells and the program ends with.
//
//   hubsetup <code 0 to 20> [word...]
//
// The code is read as the C library's atol reads it (leading blanks, a
// sign, digits; 0 when it is no number) and compared unsigned with 20, so
// that 21 and -1 end at once with 9204. The table below gives each code's
// number of words; another number is refused with 9203 and the code's
// message. The codes that take a password show it as "xxxxx" in the report's
// command line, which is rebuilt from the words; the password's word is
// wiped from the process's argument memory at start, and an empty one is
// taken from $ZQ_PASSWORD_FILE or $ZQ_PASSWORD.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "ZQRC.h"
#include "ZQSTRING.h"

// The words after the code, converted to text.
using SetupWords = std::vector<ZQSTRING>;
using SetupOperation = ZQRC (*)(const SetupWords& words);

struct SetupFunction {
    int code;
    const char* name;
    int words;                  // the number of words after the code
    const char* countMessage;   // the context of a wrong number
    std::vector<int> layout{};  // the rebuilt report command line: word numbers, a password's negated
    bool takesServiceNumber = false;
    SetupOperation run = nullptr;  // null: not part of this program yet
};

// The function table, by code (0 to 20).
std::span<const SetupFunction> setupFunctions();

// The first argument as the function code: atol's reading.
long functionCodeOf(const char* text);

// The report's command line of a code that takes a password, rebuilt from
// the words with each password as "xxxxx"; positions with no word are left
// out. Empty for the other codes.
ZQSTRING rebuiltCommandLine(const SetupFunction& function, const SetupWords& words);

// Runs the program: never returns.
[[noreturn]] void setupMain(int argc, char** argv);
