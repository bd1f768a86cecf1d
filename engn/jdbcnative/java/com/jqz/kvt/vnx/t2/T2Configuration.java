package com.jqz.kvt.vnx.t2;

/** The type-2 driver's configuration: what the native library tells of itself. */
public class T2Configuration {
    static {
        System.loadLibrary("jdbcnative");
    }

    /** The platform code of this build. */
    public static native int nativeGetPlatform();

    /** Fills version with the length of the build version and its bytes; 0, or -1 when it has no room. */
    public static native int getDriverDllBuildVersion(byte[] version);
}
