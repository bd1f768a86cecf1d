package com.jqz.kvt.common.objmodels.dbobjs;

/** The product's level, filled by setKVTLevelInfo. */
public class KVTLevel {
    static {
        System.loadLibrary("toolsjni");
    }

    public int instanceWordWidth;
    public String productid;
    public String internalReleaseNum;
    public String pad;
    public String KVTvrmf;
    public String bldLevel;
    public String ptf;
    public int fixpackNum;
    public String fixpackNumStr;
    public int dateAsInt;

    /** Fills the fields: 0, or the level call's code (no field is set then). */
    public native int setKVTLevelInfo();
}
