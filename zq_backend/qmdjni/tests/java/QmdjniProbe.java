/**
 * Natives that only the test host defines (and registers): JNI calls that -Xcheck:jni must
 * report, made from a native method as the binding's natives would make them.
 */
public class QmdjniProbe {
    static native void useDeletedLocalRef();

    static native void skipExceptionCheck();

    static void nothing() {}
}
