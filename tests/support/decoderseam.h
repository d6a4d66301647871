// The tests' own decoder (kelvrix-decode-seam in tests-bin), which stands
// for one gone wrong while a DecoderSeam lives: "abort", "spin", "allocate",
// "stall" at its decoding (the last of a comma-separated list), "creep"
// there (reads its file's first 4 KiB every 50 ms, without end),
// "spinfor:<ms>" (spins so long, then decodes); "calibration" or "stall
// calibration" at its calibration, "hold:<file>" there until the file is
// made (failing it when it starts with 'f'), "calibrationspin:<ms>" spins
// so long of its own processor time at its start, "pause:<fifo>" halfway
// through its read (last); "share:<bytes a second>" makes each read of its
// file come whole after its bytes' time, "trickle:<ms>" a byte a read after
// so long. Before the last: "fast" makes its calibration that of a machine
// a thousand times as fast (the limits then come to a fraction of a
// second), "fast:<marker>" only the calibration that makes the marker file
// (one made later measures the machine as it is), "lean" one whose
// pictures cost nothing (the limit comes to a decoder's start); "fixed"
// anywhere in it the same figures whatever the machine (a start and a
// costliest picture of 100 ms each, an EXIF step of 200 ms a MiB; "slow"
// makes them twice that, "costly" the costliest picture a minute, "fast"
// and "fast:<marker>" a thousand times as fast, "work:<n>" the markers of
// its grey JPEG counting n work rather than a million, the JPEG work the
// limits come to in proportion); "sliver" times a sliver of
// work (far under a scheduler's tick) for each of the calibration's figures
// but its start. At a
// save's EXIF step, "storespin:<ms>" spends that much processor time before
// its work, and "storekind" writes a picture of another kind than the saved
// file's and says it stored; "untaken" ends a decoder that waited once its
// command has come, before it says it took it. The program's own decoder
// is measured anew afterwards.
#ifndef KELVRIX_DECODERSEAM_H
#define KELVRIX_DECODERSEAM_H

#include "picture/decodertesting.h"
#include "picture/picturedecoder.h"
#include "fifos.h"
#include "testenv.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <future>
#include <type_traits>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

class DecoderSeam {
public:
    explicit DecoderSeam(const QByteArray& what)
    {
        qputenv("KELVRIX_DECODER_SEAM", what);
        setDecoderPath(testenv::decoderSeamPath());
    }
    ~DecoderSeam()
    {
        qunsetenv("KELVRIX_DECODER_SEAM");
        setDecoderPath(QString());
    }
    DecoderSeam(const DecoderSeam&) = delete;
    DecoderSeam& operator=(const DecoderSeam&) = delete;
};

// Tells calibrations held by "hold:<file>" to go on ('g') or fail ('f'):
// the file made whole before it has its name, so that none reads it half
// written.
inline bool tellHeldCalibrations(const QString& file, char how)
{
    QFile::remove(file);
    QFile told(file + QStringLiteral(".part"));
    return told.open(QIODevice::WriteOnly) && told.write(&how, 1) == 1 && told.rename(file);
}

// The seam's decoder held halfway through its read: "pause:<fifo>" after
// the seam's other words (before), the FIFO made, while this lives. hold()
// waits until a decoder has reached the pause, let() lets it go on;
// during() does some work while one is held.
class DecoderPause {
public:
    explicit DecoderPause(const QString& fifo, const QByteArray& before = QByteArray())
        : m_fifo(made(fifo)), m_seam(before + "pause:" + QFile::encodeName(fifo))
    {
    }
    ~DecoderPause() { QFile::remove(m_fifo); }
    DecoderPause(const DecoderPause&) = delete;
    DecoderPause& operator=(const DecoderPause&) = delete;

    // Waits until a decoder has reached the pause: the FIFO's end that
    // holds it, or -1.
    int hold() const { return ::open(QFile::encodeName(m_fifo).constData(), O_WRONLY | O_CLOEXEC); }

    // Lets the decoder that held holds go on; false when there was none.
    static bool let(int held)
    {
        const bool written = held >= 0 && ::write(held, "x", 1) == 1;
        if (held >= 0)
            ::close(held);
        return written;
    }

    // Work done on a thread of its own while a decoder is held: the decoder
    // goes on once it is done. Should no decoder reach the pause, taking the
    // result (or leaving it) ends the wait for one, so that a fault fails
    // its test rather than hang it.
    template <typename Result>
    class Held {
    public:
        Held(const QString& fifo, std::future<Result> done) : m_fifo(fifo), m_done(std::move(done)) {}
        Held(Held&&) = default;
        ~Held()
        {
            if (m_done.valid())
                end();
        }
        Result get()
        {
            end();
            return m_done.get();
        }

    private:
        void end()
        {
            const int reader = ::open(QFile::encodeName(m_fifo).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            m_done.wait();
            if (reader >= 0)
                ::close(reader);
        }
        QString m_fifo;
        std::future<Result> m_done;
    };

    template <typename Work>
    Held<std::invoke_result_t<Work>> during(Work work) const
    {
        return {m_fifo, std::async(std::launch::async, [this, work] {
                    const int held = hold();
                    auto result = work();
                    let(held);
                    return result;
                })};
    }

private:
    static QString made(const QString& fifo)
    {
        makeFifo(fifo);
        return fifo;
    }
    QString m_fifo;
    DecoderSeam m_seam;
};

#endif
