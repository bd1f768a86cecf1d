import com.jqz.kvt.tools.launchpad.LauncherComm;
import java.io.File;

/**
 * The launchpad's side of the queue from a java launcher's program: makes
 * the queue, prints "ready", takes one message and prints it, answers
 * "ack:<message>", and removes the queue once the file named by its
 * argument exists (waiting at most 30 seconds). With --init-only and a
 * path: makes the queue, says whether that file exists, removes it.
 */
public class LauncherRun {
    public static void main(String[] args) throws InterruptedException {
        if (args[0].equals("--init-only")) {
            // Where the files go: whether the resource file named is there while the queue stands.
            System.out.println("init=" + LauncherComm.initLauncherIPC() + " exists=" + new File(args[1]).exists()
                    + " terminate=" + LauncherComm.terminateLauncherIPC());
            return;
        }
        System.out.println("init=" + LauncherComm.initLauncherIPC());
        System.out.println("ready");
        String message = LauncherComm.receiveLauncherMessage();
        System.out.println("received=" + message);
        System.out.println("sent=" + LauncherComm.sendLauncherMessage("ack:" + message));
        File done = new File(args[0]);
        for (int i = 0; i < 3000 && !done.exists(); ++i) {
            Thread.sleep(10);
        }
        System.out.println("terminate=" + LauncherComm.terminateLauncherIPC());
    }
}
