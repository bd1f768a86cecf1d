import com.jqz.kvt.vnx.uw.UWConnection;
import com.jqz.kvt.vnx.uw.UWExceptionGenerator;
import com.jqz.kvt.vnx.uw.UWReply;
import com.jqz.kvt.vnx.uw.UWRequest;
import java.io.ByteArrayOutputStream;
import java.nio.charset.StandardCharsets;

/**
 * What a type-2 driver does with the natives, end to end: connect, an open-query request built as DSS bytes
 * and sent with sendBuff, the reply received with recvBuff in several calls and handed to CreateCCB, its rows
 * read, a commit, the disconnect. Answers the rows ("a|b" lines, null as "-"), or "refused SQLCODE SQLSTATE"
 * when the connect is refused; then " live=N" with the library's live handles.
 */
public final class JdbcRoad {
    private static final int OPNQRY = 0x200C, RDBCMM = 0x200E, QRYDTA = 0x241B, OPNQRYRM = 0x2205;

    private JdbcRoad() {}

    public static String run(String database, String server, String service, String user, String password,
                             String statement, int piece) {
        UWConnection c = new UWConnection();
        int[] attributes = new int[19];
        String[] strings = new String[5];
        String[] names = {"user", "password", "serverName", "serviceName"};
        String[] values = {user, password, server, service};
        long handle = c.DBConnect(database, attributes, strings, names, values, 0, false);
        if (c.returnErrorCode() != 0) {
            UWExceptionGenerator errors = new UWExceptionGenerator();
            String[] state = new String[1];
            String[] message = new String[1];
            int[] code = new int[1];
            errors.SQLConnectionError(handle, state, message, code, new byte[136]);
            c.DBDisconnect(handle, 0, false);
            return "refused " + code[0] + " " + state[0] + " live=" + UWConnection.liveHandles();
        }
        StringBuilder out = new StringBuilder();
        byte[] reply = exchange(handle, chain(OPNQRY, text(statement)), piece);
        int ccb = c.CreateCCB(handle, "NULLID".getBytes(StandardCharsets.UTF_8), (short) 6,
                              "KVTPKG".getBytes(StandardCharsets.UTF_8), (short) 6, new byte[8], (short) 1, reply,
                              reply.length, OPNQRYRM, 0);
        if (ccb != 0) out.append("CreateCCB ").append(ccb).append('\n');
        out.append(rows(reply));
        exchange(handle, chain(RDBCMM, new byte[0]), piece);
        int disconnect = c.DBDisconnect(handle, 0, false);
        if (disconnect != 0) out.append("disconnect ").append(disconnect).append('\n');
        return out.append("live=").append(UWConnection.liveHandles()).toString();
    }

    // One object in one DSS: its lengths, the magic byte, a request, correlation 1.
    static byte[] chain(int codePoint, byte[] data) {
        ByteArrayOutputStream b = new ByteArrayOutputStream();
        int objectLength = data.length + 4;
        u16(b, objectLength + 6);
        b.write(0xD0);
        b.write(0x01);
        u16(b, 1);
        u16(b, objectLength);
        u16(b, codePoint);
        b.write(data, 0, data.length);
        return b.toByteArray();
    }

    static byte[] text(String value) {
        byte[] bytes = value.getBytes(StandardCharsets.UTF_8);
        ByteArrayOutputStream b = new ByteArrayOutputStream();
        i32(b, bytes.length);
        b.write(bytes, 0, bytes.length);
        return b.toByteArray();
    }

    // Sends a request and reads the whole reply chain, `piece` bytes a call at most.
    static byte[] exchange(long handle, byte[] request, int piece) {
        UWRequest send = new UWRequest();
        UWReply receive = new UWReply();
        if (send.sendBuff(request, request.length, handle) != 0) throw new IllegalStateException("sendBuff");
        byte[] buffer = new byte[1 << 20];
        int have = 0;
        Integer error = Integer.valueOf(0);
        while (chainLength(buffer, have) < 0) {
            int got = receive.recvBuff(have, buffer, Math.min(piece, buffer.length - have), 1, handle, error);
            if (got <= 0) throw new IllegalStateException("recvBuff " + got + " error " + error);
            have += got;
        }
        byte[] reply = new byte[have];
        System.arraycopy(buffer, 0, reply, 0, have);
        return reply;
    }

    // The length of the chain at the start of the bytes, -1 while it is incomplete.
    static int chainLength(byte[] b, int n) {
        int at = 0;
        for (;;) {
            if (n - at < 6) return -1;
            int raw = ((b[at] & 0xFF) << 8) | (b[at + 1] & 0xFF);
            int format = b[at + 3] & 0xFF;
            at += raw & 0x7FFF;
            boolean continued = (raw & 0x8000) != 0;
            while (continued) {
                if (at > n || n - at < 2) return -1;
                int segment = ((b[at] & 0xFF) << 8) | (b[at + 1] & 0xFF);
                continued = (segment & 0x8000) != 0;
                at += segment & 0x7FFF;
            }
            if (at > n) return -1;
            if ((format & 0x40) == 0) return at;
        }
    }

    // The rows of the reply's QRYDTA: the payloads of its DSS joined, then its objects walked.
    static String rows(byte[] reply) {
        ByteArrayOutputStream payload = new ByteArrayOutputStream();
        int at = 0;
        StringBuilder out = new StringBuilder();
        for (;;) {
            int raw = u16(reply, at);
            int format = reply[at + 3] & 0xFF;
            payload.write(reply, at + 6, (raw & 0x7FFF) - 6);
            at += raw & 0x7FFF;
            boolean continued = (raw & 0x8000) != 0;
            while (continued) {
                int segment = u16(reply, at);
                payload.write(reply, at + 2, (segment & 0x7FFF) - 2);
                continued = (segment & 0x8000) != 0;
                at += segment & 0x7FFF;
            }
            byte[] p = payload.toByteArray();
            payload.reset();
            for (int o = 0; o < p.length;) {
                int length = u16(p, o);
                int codePoint = u16(p, o + 2);
                int header = 4;
                if (length == 0xFFFF) {
                    length = i32(p, o + 4);
                    header = 8;
                }
                if (codePoint == QRYDTA) out.append(values(p, o + header));
                o += length;
            }
            if ((format & 0x40) == 0) return out.toString();
        }
    }

    static String values(byte[] p, int at) {
        int columns = i32(p, at);
        int count = i32(p, at + 4);
        at += 8;
        StringBuilder out = new StringBuilder();
        for (int r = 0; r < count; ++r) {
            for (int c = 0; c < columns; ++c) {
                int length = i32(p, at);
                at += 4;
                if (c > 0) out.append('|');
                if (length == -1) {
                    out.append('-');
                } else {
                    out.append(new String(p, at, length, StandardCharsets.UTF_8));
                    at += length;
                }
            }
            out.append('\n');
        }
        return out.toString();
    }

    static void u16(ByteArrayOutputStream b, int v) {
        b.write((v >> 8) & 0xFF);
        b.write(v & 0xFF);
    }

    static void i32(ByteArrayOutputStream b, int v) {
        u16(b, (v >> 16) & 0xFFFF);
        u16(b, v & 0xFFFF);
    }

    static int u16(byte[] b, int at) {
        return ((b[at] & 0xFF) << 8) | (b[at + 1] & 0xFF);
    }

    static int i32(byte[] b, int at) {
        return (u16(b, at) << 16) | u16(b, at + 2);
    }
}
