// Side files: a value held as bytes travels beside the tag file, in a file
// of its own named after the tag file and the value's number. The export
// names the files it writes, and the import the files it reads, here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ZQSTRING.h"

// The path up to and including the last "." of its file name (the part
// after the last "/"); a file name without "." gets one: "d.x/names" gives
// "d.x/names.", "./names.lst" gives "./names.". The export names its tag
// file after its control file with it, and side files after the tag file.
std::string fileNameStem(const std::string& path);

// The tag file's path up to and including the last "." of its file name,
// then number in decimal: "/x.y/exp.tag" gives "/x.y/exp.1" for 1. A file
// name without "." gets one ("/x.y/exp" gives "/x.y/exp.1"), so that a side
// file stays in the tag file's folder.
std::string sideFileName(const std::string& tagPath, std::uint64_t number);

// The largest side value that is read: ZQ_TAG_SIDE_MAX (bytes, decimal),
// 64 MiB when it is not set or no number.
std::uint64_t sideDataMax();

// The first length bytes of the side file that number (a parameter's
// value: decimal digits only) names beside the tag file. Raises, in the
// import's domain with token 1 the side file's path, 13222 when number is
// no decimal number, and 13001 when length is above sideDataMax() or the
// file cannot be opened or holds fewer bytes; module and method name the
// caller.
std::vector<std::byte> readSideData(const std::string& tagPath, const ZQSTRING& number, std::uint64_t length,
                                    const char* module, const char* method);
