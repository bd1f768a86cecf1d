package com.jqz.kvt.common.objmodels.dbobjs;

/** The instance the tools run against: its name and its node type. */
public class CommonInstanceImpl {
    static {
        System.loadLibrary("toolsjni");
    }

    /** The current instance's name in upper case; empty when the client API cannot start. */
    public native String getKVTINSTANCE();

    /** The node type of the instance's database manager configuration. */
    public native int getNodeTypeFromCfg();
}
