package com.jqz.kvt.common.objmodels.dbobjs;

/**
 * Attachment to an instance under a context of the client API. The context
 * crosses to Java as a number that only the library can turn back into the
 * context; closeAttachment ends it, and the number is refused from then on.
 */
public class InstanceAttachment {
    static {
        System.loadLibrary("toolsjni");
    }

    /**
     * Makes the context current on this thread (a new one for 0 unless
     * switchOnly), sets the attach and connect node unless nodeNumber is -1,
     * and attaches (unless switchOnly). The outcome goes into exception.
     * Answers the context: the new one, or the one passed.
     */
    public native long openAttachment(String nodeName, String user, String password, int nodeNumber, long context,
            boolean switchOnly, Object exception);

    /** Detaches from the instance and ends the context; the outcome goes into exception. */
    public native void closeAttachment(long context, Object exception);
}
