package com.jqz.kvt.vnx.uw;

/**
 * A connection of the type-2 JDBC driver. Its natives come with the
 * driver's connection natives; the library reads these fields.
 */
public class UWConnection {
    static {
        System.loadLibrary("jdbcnative");
    }

    protected int returnErrorCode_;
    protected long pCmnMgr_;
    protected char serverFlag_;
}
