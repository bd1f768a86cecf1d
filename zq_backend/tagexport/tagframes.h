// The fixed blocks of a tag file, written through a Tag_File: the header
// and footer of the file, the frame around an object instance's parameter
// lines, and the relation record between two objects.
#pragma once

#include "Euit_ParmList.h"
#include "Tag_File.h"
#include "ZQSTRING.h"

// The tag type name of a number: the object type table's name, else the
// relation kind table's, else "None".
ZQSTRING tag_type_name(int type);

// The header's and footer's time stamp, "MM/DD/YY hh:mm:ss" in local time,
// from the runtime's clock (RuntimeClock).
ZQSTRING tag_time_stamp();

// The 8 header lines: the disk control line, the system and product lines,
// the source database, the tag file's name and the time, between
// separators. The two names are written on one line each (a line feed or
// tab in them escaped), since a comment line cannot hold a line break.
void export_header(Tag_File& file, const ZQSTRING& metaDbName);
// The 4 footer lines: the tag file's name and the time between separators.
void export_footer(Tag_File& file);

// The 6 lines that open an object instance of the type (named by
// tag_type_name, "None" included), up to ":INSTANCE.".
void export_objHeader(Tag_File& file, int objType);
// The 3 lines that close it.
void export_objFooter(Tag_File& file, int objType);

// A relation record of 9 lines, "CONTAIN" or "LINK", from the source object
// (its type and key list) to the target object. Raises 13105 (method
// "export_relation") when either type has no name, and 13106 (tokens: the
// key's name, its object's type name and key list) when a key value would
// not read back whole; either way nothing of the record is written.
void export_relation(Tag_File& file, int srcType, const Euit_ParmList& srcKeys, int targType,
                     const Euit_ParmList& targKeys, bool isContain);
