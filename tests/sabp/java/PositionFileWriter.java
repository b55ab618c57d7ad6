// Writes position files the way the other player does: one serialized
// object of a "BookData" class, produced by the JDK's own ObjectOutputStream.
// Reads a UTF-8 list of files to write, one per line, tab-separated:
//   kind  out-path  file-name  position  speed  state  last-played
// kind "current": BookData with a java.util.Date, an enum state, a
//   superclass and a list of bookmarks (shared strings and classes);
// kind "legacy": LegacyBookData with int position, double speed, a String
//   state and a long time;
// kind "other": PlayerSettings, a class that is no BookData.
// last-played "null" leaves the Date out.
package fixture.player;

import java.io.BufferedReader;
import java.io.FileInputStream;
import java.io.FileOutputStream;
import java.io.InputStreamReader;
import java.io.ObjectOutputStream;
import java.io.Serializable;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.Date;

enum BookState { NEW, STARTED, FINISHED }

class Bookmark implements Serializable {
    private static final long serialVersionUID = 7L;
    String mFileName;
    long mPosition;
    String mNote;

    Bookmark(String fileName, long position, String note) {
        mFileName = fileName;
        mPosition = position;
        mNote = note;
    }
}

class BaseData implements Serializable {
    private static final long serialVersionUID = 3L;
    String mFolderPath = "/storage/emulated/0/Audiobooks/Book";
    long mTotalDuration = 36000;
}

class BookData extends BaseData {
    private static final long serialVersionUID = 5L;
    String mFileName;
    long mFilePosition;
    float mPlaybackSpeed;
    BookState mBookState;
    Date mLastPlaybackTime;
    ArrayList<Bookmark> mBookmarks = new ArrayList<>();
    String mTitle = "Book";
}

class LegacyBookData implements Serializable {
    private static final long serialVersionUID = 1L;
    String mFileName;
    int mFilePosition;
    double mPlaybackSpeed;
    String mBookState;
    long mLastPlaybackTime;
}

class PlayerSettings implements Serializable {
    private static final long serialVersionUID = 2L;
    String mFileName;
    long mFilePosition;
}

public class PositionFileWriter {
    public static void main(String[] args) throws Exception {
        try (BufferedReader in = new BufferedReader(
                new InputStreamReader(new FileInputStream(args[0]), StandardCharsets.UTF_8))) {
            String line;
            while ((line = in.readLine()) != null) {
                if (line.isEmpty()) continue;
                String[] f = line.split("\t", -1);
                write(f[0], f[1], f[2], Long.parseLong(f[3]), Double.parseDouble(f[4]), f[5], f[6]);
            }
        }
    }

    static void write(String kind, String out, String fileName, long position, double speed,
                      String state, String lastPlayed) throws Exception {
        Object record;
        switch (kind) {
            case "current": {
                BookData d = new BookData();
                d.mFileName = fileName;
                d.mFilePosition = position;
                d.mPlaybackSpeed = (float) speed;
                d.mBookState = BookState.valueOf(state);
                d.mLastPlaybackTime = lastPlayed.equals("null") ? null : new Date(Long.parseLong(lastPlayed));
                d.mBookmarks.add(new Bookmark(fileName, position / 2, "first"));
                d.mBookmarks.add(new Bookmark(fileName, position, "second"));
                record = d;
                break;
            }
            case "legacy": {
                LegacyBookData d = new LegacyBookData();
                d.mFileName = fileName;
                d.mFilePosition = (int) position;
                d.mPlaybackSpeed = speed;
                d.mBookState = state;
                d.mLastPlaybackTime = Long.parseLong(lastPlayed);
                record = d;
                break;
            }
            default: {
                PlayerSettings d = new PlayerSettings();
                d.mFileName = fileName;
                d.mFilePosition = position;
                record = d;
            }
        }
        new java.io.File(out).getParentFile().mkdirs();
        try (ObjectOutputStream o = new ObjectOutputStream(new FileOutputStream(out))) {
            o.writeObject(record);
        }
    }
}
