package com.jqz.kvt.vnx.uw;

import com.jqz.kvt.vnx.KVTXid;

/**
 * The driver's XA resource: each branch call rebuilds the XID from its parts and reports the connection's
 * transaction state into the holder.
 */
public class UWXAResource {
    static {
        System.loadLibrary("jdbcnative");
    }

    public native int xaStart(int formatId, int rmid, int gtridLength, byte[] gtrid, int bqualLength, byte[] bqual,
                              int flags, long handle, Integer state);

    public native int xaEnd(int formatId, int rmid, int gtridLength, byte[] gtrid, int bqualLength, byte[] bqual,
                            int flags, long handle, Integer state);

    public native int xaPrepare(int formatId, int rmid, int gtridLength, byte[] gtrid, int bqualLength, byte[] bqual,
                                long handle, Integer state);

    public native int xaCommit(int formatId, int rmid, int gtridLength, byte[] gtrid, int bqualLength, byte[] bqual,
                               int flags, long handle, Integer state);

    public native int xaRollback(int formatId, int rmid, int gtridLength, byte[] gtrid, int bqualLength,
                                 byte[] bqual, long handle, Integer state);

    public native int xaForget(int formatId, int rmid, int gtridLength, byte[] gtrid, int bqualLength, byte[] bqual,
                               long handle, Integer state);

    public native KVTXid[] xaRecover(int rmid, Integer count, int flags);

    public native boolean xaIsSameRM(long handle1, long handle2);

    public native int xaSetTransTimeOut(int seconds);

    public native int xaGetTransTimeOut(int unused);
}
