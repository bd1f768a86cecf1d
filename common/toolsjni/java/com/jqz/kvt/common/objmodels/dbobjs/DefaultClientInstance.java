package com.jqz.kvt.common.objmodels.dbobjs;

/** The local client's install and instance folders. */
public class DefaultClientInstance {
    static {
        System.loadLibrary("toolsjni");
    }

    public native String getKVTPath();

    public native String getKVTInstancePath();
}
