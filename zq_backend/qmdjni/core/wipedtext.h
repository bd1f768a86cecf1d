// A text result that may hold a password value in clear (a program
// parameter's value, a run's parameter string): the member's text wrapped
// so that the native's copy is wiped once the Java string is made. A
// lambda returns it in place of the member's ZQSTRING, for kind S:
//
//   constexpr auto parmData = [](ProgParm& p) { return qmdjni::WipedText{p.getParmData()}; };
//   return qmdjni::text<ProgParm, parmData>(env, self);
#pragma once

#include <string.h>

#include "ZQSTRING.h"

namespace qmdjni {

// An aggregate, so that the member's text is made in place; every copy the
// kinds make of it wipes its whole buffer when it goes, the units a move or
// a shorter text left behind included.
struct WipedText {
    ZQSTRING text;

    ~WipedText() { explicit_bzero(text.data(), text.capacity() * sizeof(char16_t)); }
    operator const ZQSTRING&() const { return text; }
};

}  // namespace qmdjni
