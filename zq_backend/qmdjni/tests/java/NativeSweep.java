import java.lang.reflect.Array;
import java.lang.reflect.Constructor;
import java.lang.reflect.Field;
import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Method;
import java.lang.reflect.Modifier;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Comparator;
import java.util.HashSet;
import java.util.List;
import java.util.Set;
import java.util.Vector;

/**
 * The sweep over the natives of a bound class: each native method is called on a fresh receiver
 * (a new object that its class's no-argument peerInitialize made an owner) with neutral arguments:
 * "" for a String, 0 and false, an empty Vector, a fresh wrapper, one-element arrays. A native
 * must return without an exception, a ZQRC result must be an owning wrapper of a record (never null), an
 * object result a borrowed wrapper of an object (an owning one for the natives named as copies),
 * and the elements of a Vector result borrowed. peerInitialize runs on a receiver that has no
 * object yet, peerFinalize twice. Receivers and wrapper arguments are finalized afterwards;
 * results are not (a result's class may hold no peerFinalize of the same table). The test host
 * checks the -Xcheck:jni log of the calls.
 */
public final class NativeSweep {
    private NativeSweep() {}

    /**
     * Sweeps the natives of the class but those named in skipped; copies names those whose object
     * results are owned copies. One line per fault; none when every native passed.
     */
    public static String[] sweep(String className, String[] copies, String[] skipped) throws Exception {
        return sweepOn(className, null, copies, skipped);
    }

    /**
     * The same with every native but peerInitialize and peerFinalize called on the given receiver
     * (a stored object, say) rather than on a fresh one; null: fresh ones. It is not finalized.
     */
    public static String[] sweepOn(String className, Object given, String[] copies, String[] skipped)
            throws Exception {
        Class<?> cls = Class.forName(className);
        Set<String> owned = new HashSet<>(Arrays.asList(copies));
        Set<String> skip = new HashSet<>(Arrays.asList(skipped));
        List<String> faults = new ArrayList<>();
        Method[] methods = cls.getDeclaredMethods();
        Arrays.sort(methods, Comparator.comparing(Method::toString));
        for (Method m : methods) {
            if (!Modifier.isNative(m.getModifiers()) || skip.contains(m.getName())) continue;
            String where = cls.getSimpleName() + "." + m.getName();
            try {
                sweepOne(cls, m, given, owned.contains(m.getName()), where, faults);
            } catch (InvocationTargetException e) {
                faults.add(where + ": threw " + e.getCause());
            }
        }
        return faults.toArray(new String[0]);
    }

    private static void sweepOne(Class<?> cls, Method m, Object given, boolean copy, String where,
                                 List<String> faults) throws Exception {
        m.setAccessible(true);
        boolean initialize = m.getName().equals("peerInitialize");
        boolean finalize = m.getName().equals("peerFinalize");
        boolean onGiven = given != null && !initialize && !finalize;
        Object receiver = Modifier.isStatic(m.getModifiers()) ? null : onGiven ? given : fresh(cls, !initialize);
        List<Object> made = new ArrayList<>();
        Object[] args = neutralArguments(m.getParameterTypes(), made);
        Object result = m.invoke(receiver, args);
        if (finalize) m.invoke(receiver);
        check(m.getReturnType(), result, copy, where, faults);
        if (receiver != null && !onGiven) finalizePeer(receiver);
        for (Object wrapper : made) finalizePeer(wrapper);
    }

    private static Object[] neutralArguments(Class<?>[] types, List<Object> made) throws Exception {
        Object[] args = new Object[types.length];
        for (int i = 0; i < types.length; ++i) {
            args[i] = neutral(types[i]);
            if (isWrapper(types[i])) made.add(args[i]);
        }
        return args;
    }

    private static Object neutral(Class<?> type) throws Exception {
        if (type == String.class) return "";
        if (type == boolean.class) return false;
        if (type == long.class) return 0L;
        if (type == int.class) return 0;
        if (type == short.class) return (short) 0;
        if (type == byte.class) return (byte) 0;
        if (type == char.class) return '\0';
        if (type == double.class) return 0.0;
        if (type == float.class) return 0.0f;
        if (type == Vector.class) return new Vector<Object>();
        if (type.isArray()) return Array.newInstance(type.getComponentType(), 1);
        return fresh(type, true);
    }

    /** A new object of the class; a wrapper also made an owner by its peerInitialize, if asked. */
    private static Object fresh(Class<?> type, boolean initialize) throws Exception {
        Constructor<?> make;
        try {
            make = type.getDeclaredConstructor();
        } catch (NoSuchMethodException e) {
            return null;
        }
        make.setAccessible(true);
        Object object = make.newInstance();
        Method init = noArgument(type, "peerInitialize");
        if (initialize && init != null) init.invoke(object);
        return object;
    }

    private static void finalizePeer(Object wrapper) throws Exception {
        Method fin = wrapper == null ? null : noArgument(wrapper.getClass(), "peerFinalize");
        if (fin != null) fin.invoke(wrapper);
    }

    private static Method noArgument(Class<?> type, String name) {
        try {
            Method m = type.getDeclaredMethod(name);
            m.setAccessible(true);
            return m;
        } catch (NoSuchMethodException e) {
            return null;
        }
    }

    private static void check(Class<?> type, Object result, boolean copy, String where, List<String> faults)
            throws Exception {
        // A ZQRC result is null only with a Java exception pending, which the sweep reports already.
        if (result == null && type.getName().equals("kvt_zq_com.ZQRC")) faults.add(where + ": a null ZQRC result");
        if (result == null) return;
        if (result instanceof Vector) {
            for (Object element : (Vector<?>) result)
                if (element != null && isWrapper(element.getClass()) && field(element, "flags") != 0)
                    faults.add(where + ": a Vector element owns its object");
            return;
        }
        if (!isWrapper(result.getClass())) return;
        int peer = field(result, "peer");
        int flags = field(result, "flags");
        boolean owning = result.getClass().getName().equals("kvt_zq_com.ZQRC") || copy;
        if (owning && (flags != 1 || peer == 0))
            faults.add(where + ": a result that is not an owning wrapper of an object (peer " + peer + ", flags "
                       + flags + ")");
        if (!owning && (flags != 0 || peer == 0))
            faults.add(where + ": a result that is not a borrowed wrapper of an object (peer " + peer + ", flags "
                       + flags + ")");
    }

    /** A class with the int fields "peer" and "flags", its own or a base class's (QMDDIRBase's). */
    private static boolean isWrapper(Class<?> type) {
        return intField(type, "peer") != null && intField(type, "flags") != null;
    }

    private static Field intField(Class<?> type, String name) {
        for (Class<?> c = type; c != null; c = c.getSuperclass()) {
            try {
                Field f = c.getDeclaredField(name);
                return f.getType() == int.class ? f : null;
            } catch (NoSuchFieldException e) {
                // look in the base class
            }
        }
        return null;
    }

    private static int field(Object wrapper, String name) throws Exception {
        Field f = intField(wrapper.getClass(), name);
        f.setAccessible(true);
        return f.getInt(wrapper);
    }
}
