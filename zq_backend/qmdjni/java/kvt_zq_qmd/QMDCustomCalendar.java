package kvt_zq_qmd;

import java.util.Vector;
import kvt_zq_com.ZQRC;

/**
 * Stands for a native CustomCalender, a named list of explicit run dates that schedules use:
 * "peer" (QMDDIRBase's) is its handle in the binding's handle table (0: none), bit 0 of "flags"
 * says that this object owns it.
 */
public class QMDCustomCalendar extends QMDDIRBase {
    public native void peerInitialize();
    public native void peerFinalize();

    public native ZQRC create(boolean isNew);
    public static native ZQRC destroyId(QMDDIRId id, boolean destroyRel);
    public native ZQRC retrieveId(QMDDIRId id);
    public native ZQRC update();
    public native ZQRC listFirst();
    public native ZQRC listNext();
    public native boolean isValid();

    /**
     * Stores the dates as new dates of this calendar, in Vector order, all or none; null and an
     * empty Vector pass an empty list. An element that is no live QMDCalendarDate refuses the call.
     */
    public native ZQRC createCalendarDates(Vector<QMDCalendarDate> dates);
    /** null: the member gets a null pointer. */
    public native ZQRC destroyCalendarDate(QMDCalendarDate date);
    public native ZQRC destroyCalendarDates();
}
