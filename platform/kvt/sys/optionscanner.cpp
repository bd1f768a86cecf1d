/*
 * Scans a command line one option letter per call and keeps its place in the caller's state, so
 * letters may share a word, as in "-ab". A call answers the letter, or '?' when it is unknown or
 * lacks its value. It answers -1 at the end or at the first word that is no option, with index
 * left there.
 */
#include <cstring>

#include "kvtexport.h"
#include "sqlotext.h"

namespace {

// Moves the scan on to the next word.
void nextWord(SQLO_OPTION_STATE* state) {
    ++state->index;
    state->position = 0;
}

}  // namespace

extern "C" KVT_EXPORT int sqloGetOption(int argc, char* const argv[], const char* options, SQLO_OPTION_STATE* state) {
    if (state->index < 1) state->index = 1;
    state->value = nullptr;
    if (state->index >= argc) return -1;
    const char* word = argv[state->index];
    if ((word[0] != '-' && word[0] != '+') || word[1] == '\0') return -1;
    if (state->position < 1) state->position = 1;  // a new word: its first letter
    state->sign = word[0] == '-' ? -1 : 1;
    const char letter = word[state->position];
    state->letter = static_cast<unsigned char>(letter);
    const char* known = letter == ':' ? nullptr : std::strchr(options, letter);
    if (!known) {
        if (word[++state->position] == '\0') nextWord(state);
        return '?';
    }
    if (known[1] != ':') {
        if (word[++state->position] == '\0') nextWord(state);
        return state->letter;
    }
    // With options "f:", "-fout" gives the value "out", and "-f out" takes the whole next word,
    // even one that begins with '-'.
    const char* rest = word + state->position + 1;
    nextWord(state);
    if (*rest) {
        state->value = const_cast<char*>(rest);
    } else if (state->index < argc) {
        state->value = argv[state->index];
        nextWord(state);
    } else {
        return '?';  // the letter ends the last word: its value is missing
    }
    return state->letter;
}
