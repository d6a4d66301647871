// The file a recording goes into, held open by the program (neither read nor
// written: a path descriptor) from the moment the recording made it, so that
// the end of the recording finds the file itself rather than its name: moved
// (by the user, or with its folder), it is still the recording, at its new
// place; removed, or its folder removed, it is lost, whatever file has taken
// its name since.
#ifndef KELVRIX_RECORDEDFILE_H
#define KELVRIX_RECORDEDFILE_H

#include <QString>

class RecordedFile {
public:
    // Where the file is now.
    struct Place {
        QString path;         // its present name; empty when no name is known
        bool unnamed = false;  // it lives on, but only under a name the system does
                              // not tell (a link in another folder to a file
                              // removed under its own name)
    };

    RecordedFile() = default;
    ~RecordedFile();
    RecordedFile(const RecordedFile&) = delete;
    RecordedFile& operator=(const RecordedFile&) = delete;
    // Takes the file other holds; other then holds none.
    RecordedFile(RecordedFile&& other) noexcept;

    // Holds the file now at path, letting the one held before go.
    void hold(const QString& path);
    // Lets the file go.
    void release();
    // Where the file is now: no path and not unnamed when no name links it
    // any more (removed). A file that could not be held is looked for under
    // its name.
    Place placeNow() const;

private:
    int m_fd = -1;
    QString m_path;
};

#endif
