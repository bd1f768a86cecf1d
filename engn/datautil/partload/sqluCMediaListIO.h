// The media list interface of a partitioned load's data media (named pipes,
// files, data sockets): a list of media addressed by index, one of which is
// current, through which the formatted data buffers open, switch, read,
// write and close them. The members implement it beside the section
// channel interface, so that a section can travel on a medium as well.
#pragma once

#include <stdint.h>

// The receive mode that reads the whole length asked for (short only at the
// end of the medium's data).
#define SQLU_MEDIA_RECEIVE_FULL 3
// iSwitchMedia's and iCloseMedia's index for "the next ready medium" and
// "the current medium".
#define SQLU_MEDIA_CURRENT (-3)
// iOpenMedia's and iCloseMedia's "every medium" (open: -2 stops at the
// first failure); iSwitchMedia's next medium with a wrap to the first (-1)
// or without (-2, answered when the current one is the last), and -4.
#define SQLU_MEDIA_ALL (-1)
#define SQLU_MEDIA_ALL_UNTIL_FAILURE (-2)
#define SQLU_MEDIA_NEXT_WRAP (-1)
#define SQLU_MEDIA_NEXT (-2)
#define SQLU_MEDIA_NO_MORE (-2)
#define SQLU_MEDIA_NOTHING (-4)
// iSwitchMedia's answer when every medium is done.
#define SQLU_MEDIA_ALL_DONE 4
// A medium that is gone (closed or failed in use).
#define SQLU_MEDIA_GONE (-3)
// The engine's end of a medium's data.
#define SQLU_MEDIA_END_OF_DATA ((int)0x870F0009)

class sqluCMediaListIO {
public:
    // Slot 0: opens one medium (index >= 0) or all of them (-1, -2).
    virtual int iOpenMedia(int32_t index, uint32_t openFlags, int32_t timeout) = 0;
    // Slot 1: closes one medium, all (-1) or the current one (-3).
    virtual int iCloseMedia(int32_t index) = 0;
    // Slot 2: writes `length` bytes to the current medium.
    virtual int iSendBuffer(const void* buffer, uint32_t length, uint32_t* written) = 0;
    // Slot 3: reads up to `length` bytes from the current medium; `*got`
    // tells how many came, also with SQLU_MEDIA_END_OF_DATA.
    virtual int iReceiveBuffer(void* buffer, uint32_t length, uint32_t* got, int32_t mode) = 0;
    // Slot 4: makes another medium current.
    virtual int iSwitchMedia(int32_t index, int32_t timeout) = 0;
    // Slot 5: closes every medium and ends the list.
    virtual int iTerm() = 0;
    // Slot 6: the media whose flags hold all of `required` and none of
    // `excluded`.
    virtual int iCountMedia(uint32_t required, uint32_t excluded) = 0;

protected:
    ~sqluCMediaListIO() = default;
};
