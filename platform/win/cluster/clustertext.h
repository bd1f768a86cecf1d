// The inserts of the cluster service's log texts (clusterapi.h): "%n!fmt!"
// takes the argument numbered n after the format, "%n" takes it as a wide
// text, "%%" is a "%". Arguments are taken in their numbers' order, each as
// the type its conversion names; the numbers a format uses must run from 1
// without a gap, and from the first missing number on, inserts stay as
// written. Anything else in the format is copied.
#pragma once

#include <cstdarg>
#include <string>

namespace win::cluster {

std::u16string formatClusterText(const char16_t* format, va_list arguments);
std::u16string formatClusterTextOf(const char16_t* format, ...);

}  // namespace win::cluster
