package com.jqz.kvt.vnx.uw;

/** The reply side of a connection: the server's bytes into a Java buffer. */
public class UWReply {
    static {
        System.loadLibrary("jdbcnative");
    }

    public native int recvBuff(int offset, byte[] buffer, int capacity, int minimum, long handle, Integer error);
}
