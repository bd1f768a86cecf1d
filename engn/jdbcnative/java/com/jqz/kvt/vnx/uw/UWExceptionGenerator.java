package com.jqz.kvt.vnx.uw;

/** Turns a connection's error record into the parts of an SQLException. */
public class UWExceptionGenerator {
    static {
        System.loadLibrary("jdbcnative");
    }

    /**
     * The connection's sqlca into sqlca, its SQL code, SQLSTATE and message into element 0 of the other
     * arrays: 0, 1 when the message was cut, or a negative code.
     */
    public native int SQLConnectionError(long handle, String[] sqlstate, String[] message, int[] sqlcode, byte[] sqlca);
}
