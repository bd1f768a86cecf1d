// The partition header calls left their first slice: they are in
// parthash/sqlu_header.cpp and sqluheaderskip.cpp. This file stays empty
// until the media list drops it.
