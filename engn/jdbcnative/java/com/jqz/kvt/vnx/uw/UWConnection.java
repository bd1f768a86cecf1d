package com.jqz.kvt.vnx.uw;

/**
 * A connection of the type-2 JDBC driver: connect, disconnect, cancel and the reply parse of a package
 * section. The handle the natives answer stands for the native connection record.
 */
public class UWConnection {
    static {
        System.loadLibrary("jdbcnative");
    }

    protected int returnErrorCode_;
    protected long pCmnMgr_;
    protected char serverFlag_;

    public native long DBConnect(String database, int[] serverAttributes, String[] serverStrings,
                                 String[] propertyNames, String[] propertyValues, int resourceManagerId, boolean xa);

    public native long SPConnect(int[] serverAttributes, String[] serverStrings);

    public native boolean isAlive(long handle);

    public native int DBDisconnect(long handle, int resourceManagerId, boolean xa);

    public native int DBDisconnect2(long handle, int resourceManagerId, boolean xa, boolean releaseOnly);

    public native int StatementCancel(long handle);

    public native int currentSPNestLevel();

    public native int CreateCCB(long handle, byte[] collection, short collectionLength, byte[] packageName,
                                short packageNameLength, byte[] token, short section, byte[] reply, int replyLength,
                                int codePoint, int unused);

    /** The handles of the native library that are live (this system's own: no handle is left after a release). */
    public static native int liveHandles();

    public int returnErrorCode() {
        return returnErrorCode_;
    }

    public long communicationManager() {
        return pCmnMgr_;
    }

    public char serverFlag() {
        return serverFlag_;
    }
}
