import java.util.Enumeration;
import java.util.jar.JarEntry;
import java.util.jar.JarFile;

/**
 * The smoke run of the binding under the java launcher: loads libqmdjni.so, which finds the
 * metadata library and the runtime beside it, then initialises every class of the binding's jar.
 */
public class QmdjniSmoke {
    /** Initialises every class of the jar, each of which loads the library; returns how many. */
    public static int initialiseAll(String jar) throws Exception {
        int count = 0;
        try (JarFile file = new JarFile(jar)) {
            for (Enumeration<JarEntry> entries = file.entries(); entries.hasMoreElements();) {
                String name = entries.nextElement().getName();
                if (!name.endsWith(".class")) continue;
                String className = name.substring(0, name.length() - ".class".length()).replace('/', '.');
                Class.forName(className, true, QmdjniSmoke.class.getClassLoader());
                ++count;
            }
        }
        return count;
    }

    public static void main(String[] args) throws Exception {
        System.loadLibrary("qmdjni");
        int classes = initialiseAll(args[0]);
        System.out.println("QmdjniSmoke: libqmdjni loaded, " + classes + " bound classes initialised");
    }
}
