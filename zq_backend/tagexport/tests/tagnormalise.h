// A tag file with what differs from one export to the next made alike, so
// that two exports of the same definitions compare equal as texts: the
// header's time and database name and the footer's time blanked, the
// folder of the tag file's name dropped, and object ids (ten digits, also
// where letters follow, as in a program instance's key) numbered in the
// order they first appear: the first becomes #1, the next new one #2, and
// so on. Side-file numbers, names and every other value stay as written;
// line ends become line feeds.
//
// The program tagnormalise (tagnormalise_main.cpp) writes the normalised
// form of a tag file, or of standard input, to standard output.
#pragma once

#include <string>

namespace tagnormalise {

std::string normalised(const std::string& tagText);

}  // namespace tagnormalise
