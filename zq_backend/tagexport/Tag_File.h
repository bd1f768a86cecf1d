// Tag_File: the tag file an export writes, with its side files and its
// checkpoint numbers. Lines are written as UTF-8 and end with carriage
// return and line feed, as tag files travel between installations (the
// import reads either line end). Lines are gathered in a buffer of 64 KiB
// and written when it fills, at each checkpoint and at the end, so that
// the file holds every line up to the last checkpoint when the program
// stops; a failure to write shows where the buffer is written.
//
//   Tag_File file;
//   if (ZQRC rc = file.init(path)) ...;              // 13001
//   export_header(file, database);                    // tagframes.h
//   export_objHeader(file, type); file.write_parm(...); export_objFooter(file, type);
//   file.write_chkpid();
//   export_footer(file);
//   if (ZQRC rc = file.clean_up()) ...;              // 13001
//
// Lines that cannot be written whole raise 13001 (token 1 the file's
// name) from the call that writes the buffer; the writer's failures are thrown as ZQRC, as the export's are, and
// caught once by the run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "ZQRC.h"
#include "ZQSTRING.h"

namespace tagx {
// The executable-name member of the writer's and the exporters' failures.
inline constexpr const char* kObjModule = "TAGXOBJ";
}  // namespace tagx

class Tag_File {
public:
    Tag_File() = default;
    // Closes a file still open; what closing it reports is lost, so a run
    // ends with clean_up.
    ~Tag_File();
    Tag_File(const Tag_File&) = delete;
    Tag_File& operator=(const Tag_File&) = delete;

    // Opens tagfile for writing, replacing a file of that name, after
    // closing one still open. 13001 (method "Tag_File::init", token 1 the
    // name) when it cannot be created; the name is then not kept. Side-file
    // and checkpoint numbers go on from where they stood.
    [[nodiscard]] ZQRC init(const std::string& tagfile);

    // Adds the line and its line end to the buffer, writing the buffer
    // when it is full.
    void write_line(const ZQSTRING& line);
    // Writes the parameter line "    NAME(value)", value in its form
    // already (tagvalues.h). Raises 13106 (token 1 the name), writing
    // nothing, when the value would not read back whole (tag_writable);
    // the exporters write through export_parm (exportparms.h), whose 13106
    // names the object too.
    void write_parm(std::u16string_view name, const ZQSTRING& value);
    // Adds 10 to the checkpoint number and writes ":COMMIT.CHKPID(n)": 10,
    // 20, 30 and on for the life of the object; the buffer goes to the file.
    void write_chkpid();
    // Writes the buffered lines: 13001 (method "Tag_File::flush") when they
    // cannot be written whole; 0 when no file is open.
    [[nodiscard]] ZQRC flush();

    // The name of the next side file (sideFileName of the tag file and the
    // next number: 1, 2, ...), valid until the next call; blob_number()
    // then gives its number.
    const char* next_blob_filename();
    std::uint64_t blob_number() const { return blobs_; }
    // Writes bytes to the next side file, created 0600 in the tag file's
    // folder (a file or link of that name is replaced, never followed), and
    // returns its number. Raises 13001 (token 1 the side file's name) when
    // it cannot be created or written whole.
    std::uint64_t write_side_file(std::span<const std::byte> bytes);

    // Writes the buffered lines and closes the tag file: 13001 (method
    // "Tag_File::clean_up") when what was written cannot be kept; 0 when
    // none is open.
    [[nodiscard]] ZQRC clean_up();

    // The tag file's name as init opened it; empty when none is open.
    const std::string& tagfile_name() const { return name_; }

private:
    static constexpr std::size_t kBufferBytes = 64 * 1024;
    // The buffer to the file; false when it could not be written whole (it
    // is dropped either way).
    bool writeBuffered();
    void flushOrThrow(const char* method);

    int fd_ = -1;
    std::string buffer_;
    std::string name_;
    std::string blobName_;
    std::uint64_t blobs_ = 0;
    std::uint64_t chkpid_ = 0;
};
