package com.jqz.kvt.vnx.uw;

/** The request side of a connection: bytes into the connection's send buffer. */
public class UWRequest {
    static {
        System.loadLibrary("jdbcnative");
    }

    public native int sendBuff(byte[] data, int length, long handle);
}
