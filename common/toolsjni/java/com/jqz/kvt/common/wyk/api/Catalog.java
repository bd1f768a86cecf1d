package com.jqz.kvt.common.wyk.api;

/** What the tools' catalog views may show: whether the user administers the instance. */
public class Catalog {
    static {
        System.loadLibrary("toolsjni");
    }

    /**
     * True when the user holds an administrative authority of the instance
     * (system administration, control or maintenance, directly or through a
     * group, or database administration); a failed check throws
     * java.sql.SQLException with the check's message.
     */
    public static native boolean isJniSuperuser() throws java.sql.SQLException;
}
