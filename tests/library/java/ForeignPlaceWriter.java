// Writes position files the way the other player keeps them: one object of
// its "BookData" class through the JDK's own ObjectOutputStream, with the
// last-played time as a java.util.Date.
// Arguments, six per file: out-path file-name position speed state last-played
// (state STARTED or FINISHED; last-played in ms, or "null" to leave it out).
package fixture.other;

import java.io.FileOutputStream;
import java.io.ObjectOutputStream;
import java.io.Serializable;
import java.util.Date;

enum BookState { STARTED, FINISHED }

class BookData implements Serializable {
    private static final long serialVersionUID = 4L;
    String mFileName;
    long mFilePosition;
    float mPlaybackSpeed;
    BookState mBookState;
    Date mLastPlaybackTime;
}

public class ForeignPlaceWriter {
    public static void main(String[] a) throws Exception {
        for (int i = 0; i + 6 <= a.length; i += 6) {
            BookData d = new BookData();
            d.mFileName = a[i + 1];
            d.mFilePosition = Long.parseLong(a[i + 2]);
            d.mPlaybackSpeed = Float.parseFloat(a[i + 3]);
            d.mBookState = BookState.valueOf(a[i + 4]);
            d.mLastPlaybackTime = a[i + 5].equals("null") ? null : new Date(Long.parseLong(a[i + 5]));
            try (ObjectOutputStream o = new ObjectOutputStream(new FileOutputStream(a[i]))) {
                o.writeObject(d);
            }
        }
    }
}
