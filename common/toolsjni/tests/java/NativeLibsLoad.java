/** Loads a library by its name as a Java class does (a caller class of the application's loader). */
public class NativeLibsLoad {
    public static void load(String name) {
        System.loadLibrary(name);
    }
}
