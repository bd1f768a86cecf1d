import java.util.Vector;
import kvt_zq_com.ZQRC;
import kvt_zq_qmd.QMDApp;
import kvt_zq_qmd.QMDBVSchedule;
import kvt_zq_qmd.QMDBusinessView;
import kvt_zq_qmd.QMDCalendarDate;
import kvt_zq_qmd.QMDCustomCalendar;
import kvt_zq_qmd.QMDDIRBase;
import kvt_zq_qmd.QMDDIRId;

/**
 * The GUI's schedule and calendar editing under the java launcher, as a process of its own: log on
 * (arguments: database, schema prefix, database user; the password in QMDJNI_DB_PASSWORD); store a
 * calendar named by the fourth argument with three dates in one call; load the stored schedule whose
 * id is the fifth argument, find its step and read the step's schedules in run order; then "commit"
 * or "hold" (leave the calendar uncommitted and wait to be killed). The sixth argument is the
 * schedules' kind, for the count of live schedules. Prints one line per step.
 */
public final class QmdjniScheduleRun {
    private QmdjniScheduleRun() {}

    private static int code(ZQRC rc) {
        int code = rc.getCode();
        rc.peerFinalize();
        return code;
    }

    public static void main(String[] args) throws InterruptedException {
        ZQRC logon = QMDApp.doDatabaseLogon(args[0], "", args[1], args[2], System.getenv("QMDJNI_DB_PASSWORD"), "",
                                            "", true);
        System.out.println("QmdjniScheduleRun: logon=" + code(logon));
        int kind = Integer.parseInt(args[5]);

        QMDCustomCalendar calendar = new QMDCustomCalendar();
        calendar.peerInitialize();
        code(calendar.setName(args[3]));
        System.out.println("QmdjniScheduleRun: calendar=" + code(calendar.create(true)));
        Vector<QMDCalendarDate> dates = new Vector<>();
        for (String name : new String[] {"first", "second", "third"}) {
            QMDCalendarDate date = new QMDCalendarDate();
            date.peerInitialize();
            code(date.setName(name));
            dates.addElement(date);
        }
        System.out.println("QmdjniScheduleRun: dates=" + code(calendar.createCalendarDates(dates))
                           + " valid=" + dates.get(2).isValid());
        if (args[6].equals("hold")) {
            System.out.println("QmdjniScheduleRun: holding");
            System.out.flush();
            Thread.sleep(120_000);
            return;
        }

        int live = QMDDIRBase.getInstCounter(kind);
        QMDBVSchedule schedule = new QMDBVSchedule();
        schedule.peerInitialize();
        QMDDIRId id = new QMDDIRId();
        id.peerInitialize(args[4]);
        ZQRC rc = new ZQRC();
        rc.peerInitialize();
        System.out.println("QmdjniScheduleRun: schedule=" + code(schedule.retrieveId(id)) + " year="
                           + schedule.getYear() + " recurring=" + schedule.isRecurring());
        QMDBusinessView step = schedule.getBusinessView(rc);
        Vector<QMDBVSchedule> ordered = new Vector<>();
        System.out.println("QmdjniScheduleRun: order=" + code(schedule.populateListOrder(ordered, step)));
        StringBuilder names = new StringBuilder();
        for (QMDBVSchedule s : ordered) names.append(s.getName()).append(';');
        System.out.println("QmdjniScheduleRun: names=" + names);
        for (QMDBVSchedule s : ordered) s.peerFinalize();
        schedule.peerFinalize();
        System.out.println("QmdjniScheduleRun: freed=" + (QMDDIRBase.getInstCounter(kind) == live));
        System.out.println("QmdjniScheduleRun: commit=" + code(QMDApp.commit()));
        for (QMDCalendarDate date : dates) date.peerFinalize();
        calendar.peerFinalize();
        id.peerFinalize();
        rc.peerFinalize();
        System.out.println("QmdjniScheduleRun: logoff=" + code(QMDApp.doDatabaseLogoff()));
    }
}
