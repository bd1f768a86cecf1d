package kvt_zq_qmd;

/**
 * Stands for a native TimeStamp, a point in time as a 32-bit count of seconds read in local time: "peer" is its handle in the binding's handle table (0: none),
 * bit 0 of "flags" says that this object owns it.
 */
public class QMDTimeStamp {
    int peer;
    int flags;

    static {
        System.loadLibrary("qmdjni");
    }

    /** Makes this object the owner of a new stamp set to now. */
    public native void peerInitialize();
    public native void peerFinalize();
    /** The machine's collection of this wrapper frees the object it owns, as peerFinalize does. */
    @Override
    @SuppressWarnings("deprecation")
    protected void finalize() {
        peerFinalize();
    }
    public native void timeStamp();
    /** The count of seconds, unsigned. */
    public native long get_Stamp();
    /** Sets the count to the low 32 bits. */
    public native void set_Stamp(long stamp);
    /** Years since 1900. */
    public native int get_year();
    public native int get_month();
    public native int get_day();
    public native int get_hours();
    public native int get_minutes();
    public native int get_seconds();
    public native int get_dayOfWeek();
    public native int get_dayOfYear();
    /** Years since 1900, the whole int; 0, or 999 with the stamp unchanged. */
    public native int set_year(int year);
    /** The low byte of each argument, as a signed value; 0, or 999 with the stamp unchanged. */
    public native int set_month(int month);
    public native int set_day(int day);
    public native int set_hours(int hours);
    public native int set_minutes(int minutes);
    public native int set_seconds(int seconds);
    /** Month and day their low bytes, the year since 1900 whole. */
    public native int set_date(int month, int day, int year);
    public native int set_time(int hours, int minutes, int seconds);
    public native int incr_year(int n);
    public native int incr_month(int n);
    public native int incr_day(int n);
    public native int incr_hours(int n);
    public native int incr_minutes(int n);
    public native int incr_seconds(int n);
    /** "2002/1/5 4:3:2". */
    public native String toString();
    /** "2002-01-05-04.03.02.000000". */
    public native String toStringKVT();
    /** Fills year (full), month, day, hour, minute, second; shorter than 6 elements: nothing written. */
    public native void toOdbc(int[] target);
    /** Sets the stamp from year (full), month, day, hour, minute, second; shorter than 6: nothing read. */
    public native void fromOdbc(int[] source);
    public native java.util.GregorianCalendar toGregorianCalendar();
}
