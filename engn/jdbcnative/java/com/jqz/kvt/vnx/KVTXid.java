package com.jqz.kvt.vnx;

/** A transaction branch's identifier as xaRecover returns it. */
public class KVTXid {
    private final int formatId;
    private final byte[] gtrid;
    private final byte[] bqual;

    public KVTXid(int formatId, byte[] gtrid, byte[] bqual) {
        this.formatId = formatId;
        this.gtrid = gtrid.clone();
        this.bqual = bqual.clone();
    }

    public int getFormatId() {
        return formatId;
    }

    public byte[] getGlobalTransactionId() {
        return gtrid.clone();
    }

    public byte[] getBranchQualifier() {
        return bqual.clone();
    }
}
