package kvt_zq_qmd;

import java.util.Vector;
import kvt_zq_com.ZQRC;

/**
 * Stands for a native BVSchedule, when a step or a process runs: "peer" (QMDDIRBase's) is its
 * handle in the binding's handle table (0: none), bit 0 of "flags" says that this object owns it.
 * Years are full years (a year above 1900 is kept as years since 1900, any other as given, and
 * read back plus 1900: 99 reads back as 1999).
 */
public class QMDBVSchedule extends QMDDIRBase {
    public native void peerInitialize();
    public native void peerFinalize();

    public native ZQRC create(boolean isNew);
    public native ZQRC update();
    public native ZQRC retrieve(String name);
    public native ZQRC retrieveId(QMDDIRId id);
    public static native ZQRC destroyId(QMDDIRId id, boolean destroyRel);
    /** The copies of all the values, never the id, name or relations. */
    public native ZQRC copyIn(QMDBVSchedule other);
    public native ZQRC copyOut(QMDBVSchedule other);

    /** The schedules of a step or a process in run order, one per call; null: the member's 3106. */
    public native ZQRC listFirstbyBV(QMDBusinessView step);
    public native ZQRC listFirstbyProcess(QMDProcess process);
    public native ZQRC listNext();
    /**
     * Appends the step's stored schedules, in run order, to the end of schedules as new owning
     * wrappers; the Vector's own elements stay as they were. A null Vector or step runs nothing
     * but the member's 3106; an element that is no live QMDBVSchedule refuses the call.
     */
    public native ZQRC populateListOrder(Vector<QMDBVSchedule> schedules, QMDBusinessView step);

    /** The owning step or process and the calendar, borrowed; null for none (rc says why). */
    public native QMDBusinessView getBusinessView(ZQRC rc);
    public native QMDProcess getProcess(ZQRC rc);
    public native QMDCustomCalendar getCustomCalendar(ZQRC rc);
    /** null: the member's 3106. */
    public native ZQRC setCustomCalendar(QMDCustomCalendar calendar);

    public native ZQRC setSchedType(int type);
    public native ZQRC setSecond(int second);
    public native ZQRC setMinute(int minute);
    public native ZQRC setHour(int hour);
    public native ZQRC setDayOfWeek(int dayOfWeek);
    public native ZQRC setDayOfMonth(int dayOfMonth);
    public native ZQRC setMonthOfYear(int monthOfYear);
    public native ZQRC setYear(int year);
    public native ZQRC setFrequencyType(int frequency);
    public native ZQRC setDatesInMonth(int dates);
    public native ZQRC setDaysInMonth(int days);
    public native ZQRC setEndDateDay(int day);
    public native ZQRC setEndDateMonth(int month);
    public native ZQRC setEndDateYear(int year);

    public native int getSchedType();
    public native int getSecond();
    public native int getMinute();
    public native int getHour();
    public native int getDayOfWeek();
    public native int getDayOfMonth();
    public native int getMonthOfYear();
    public native int getYear();
    public native int getFrequencyType();
    public native int getDatesInMonth();
    public native int getDaysInMonth();
    public native int getEndDateDay();
    public native int getEndDateMonth();
    public native int getEndDateYear();
    /** Types 2 (hourly) to 7 (continuous). */
    public native boolean isRecurring();
    /** No end date. */
    public native boolean isRunIndefinitely();

    /**
     * The next run after the time, a new owning QMDTimeStamp also when the library cannot compute
     * it (then the time itself, with the reason in rc).
     */
    public native QMDTimeStamp calcNextSchedule(QMDTimeStamp after, ZQRC rc);

    public native String listFirstSchedType();
    public native String listNextSchedType();
    public static native int SchedTypeFromString(String text);
    public static native String SchedTypeToString(int type);
}
