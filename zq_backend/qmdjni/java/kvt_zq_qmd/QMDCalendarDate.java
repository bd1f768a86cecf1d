package kvt_zq_qmd;

import java.util.Vector;
import kvt_zq_com.ZQRC;

/**
 * Stands for a native CalenderDate, one explicit run date of a custom calendar: "peer"
 * (QMDDIRBase's) is its handle in the binding's handle table (0: none), bit 0 of "flags" says that
 * this object owns it.
 */
public class QMDCalendarDate extends QMDDIRBase {
    public native void peerInitialize();
    public native void peerFinalize();

    public native ZQRC create(boolean isNew);
    public static native ZQRC destroyId(QMDDIRId id, boolean destroyRel);
    public native ZQRC retrieveId(QMDDIRId id);
    /** The calendar's dates later than the time, one per call. */
    public native ZQRC retrieveBySeq(QMDDIRId calendar, QMDTimeStamp after);
    public native ZQRC update();
    public native ZQRC isInUse();
    public native ZQRC listFirstByCustomCalendar(QMDDIRId calendar);
    public native ZQRC listNext();

    public native ZQRC setSpecificDate(QMDTimeStamp date);
    /** A new owning copy on every call. */
    public native QMDTimeStamp getSpecificDate();
    public native boolean isValid();

    /**
     * Stores the dates as new dates of the calendar, in Vector order, all or none; null and an
     * empty Vector pass an empty list. An element that is no live QMDCalendarDate refuses the call.
     */
    public native ZQRC createCalendarDates(Vector<QMDCalendarDate> dates, QMDCustomCalendar calendar);
    /** Every date of the calendar; null: the member's refusal. */
    public native ZQRC destroyCalendarDates(QMDCustomCalendar calendar);
}
