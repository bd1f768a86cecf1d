// The load's pre-parser left its first slice: it is sqlulppParse in
// parthash/sqlulpp.cpp. This file stays empty until the media list drops it.
