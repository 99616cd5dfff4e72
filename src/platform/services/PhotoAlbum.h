#pragma once

#include <QString>

class QImage;
#include <functional>

// The desktop's photo album: the user's Videos folder (XDG_VIDEOS_DIR when set, else the system's
// movies location). Saving copies a finished file in under a new unique name and never replaces
// what the folder already holds; a partial copy is removed. A failure says where and why in words
// (a full disk, no permission, a file in the folder's place, a read-only disk). Main thread; the
// completion is posted to the main run loop, so it always runs after saveVideo() returned.

namespace platform {

class PhotoAlbum {
public:
    // savedPath is the new file's path when error is empty.
    using Completion = std::function<void(const QString& savedPath, const QString& error)>;

    // The folder videos are saved to; created when saving, not here.
    static QString videosFolder();
    // Whether the album takes this file: an existing, non-empty MP4, M4V or MOV file.
    static bool isVideoCompatible(const QString& path);
    static void saveVideo(const QString& path, Completion completion);
    // The copy itself, on the calling thread; answers the new path or an empty one with error set.
    static QString copyVideo(const QString& path, QString* error);

    // Pictures go to the user's Pictures folder (XDG_PICTURES_DIR when set), as JPEG.
    static QString picturesFolder();
    static void saveImage(const QImage& image, Completion completion);

    // What the person is told of a saved file: savedText with the folder the file went to on a line
    // of its own, written the way the mail drafts notice writes its folder.
    static QString savedNotice(const QString& savedText, const QString& savedPath);

private:
    // thing names what is saved in the error ("video", "picture").
    static QString copyInto(const QString& path, const QString& folder, const QString& thing, QString* error);
};

}
