#include "decoderkeeper.h"

#include "base/threadstart.h"
#include "picture/decoderlimits.h"
#include "picture/picturelog.h"

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace {

// The keeper of decoders made ready ahead (DecoderKeeper): its thread
// starts them, so that they end with it (a decoder ends with the thread
// that started it), never with a thread of an open's.
struct Keeper {
    std::mutex mutex;
    std::condition_variable wake;
    bool running = false;
    bool stopping = false;
    int decoding = 0;         // opens and saves whose decoders run
    bool starting = false;    // the keeper's thread is starting the next
    std::unique_ptr<Decoder> waiting;
    std::unique_ptr<Decoder> store;  // started ahead for a save's EXIF step
    std::thread thread, measurer;
    std::atomic_bool cancel{false};
};
Keeper g_keeper;

// The keeper's thread: a decoder waiting whenever none is, started once no
// decoder runs, so that its start does not take the processor from one.
void keep()
{
    std::unique_lock<std::mutex> lock(g_keeper.mutex);
    for (;;) {
        g_keeper.wake.wait(lock, [] { return g_keeper.stopping || (!g_keeper.waiting && g_keeper.decoding == 0); });
        if (g_keeper.stopping)
            break;
        g_keeper.starting = true;
        lock.unlock();
        std::unique_ptr<Decoder> next = startDecoder("wait", {});
        qCDebug(lcPicture, "decoder %lld started to wait for an open", static_cast<long long>(next->pid));
        lock.lock();
        g_keeper.starting = false;
        g_keeper.wake.notify_all();
        if (next->pid < 0 || !next->watchable) {
            // None can be started now (the system's reason is the next
            // open's to tell): the opens start their own.
            lock.unlock();
            discard(std::move(next));
            lock.lock();
            g_keeper.wake.wait(lock, [] { return g_keeper.stopping; });
            break;
        }
        g_keeper.waiting = std::move(next);
    }
    std::unique_ptr<Decoder> unused = std::move(g_keeper.waiting);
    lock.unlock();
    discard(std::move(unused));
}

// The decoder waiting for an open, or the one started ahead for a store,
// when there is one started from the decoder now set; for an open another
// is started for the next. An open waits for one the keeper is starting:
// it runs already (and may be seen waiting), and takes less time to be
// ready than another would to start. (One that has gone meanwhile does not
// take its command, and is replaced then.)
std::unique_ptr<Decoder> takeReady(bool store)
{
    std::unique_ptr<Decoder> taken;
    {
        std::unique_lock<std::mutex> lock(g_keeper.mutex);
        if (!store && g_keeper.running && g_keeper.starting) {
            qCDebug(lcPicture, "an open waits for the decoder being started");
            g_keeper.wake.wait(lock, [] { return !g_keeper.starting; });
        }
        if (store) {
            taken = std::move(g_keeper.store);
        } else if (g_keeper.running && g_keeper.waiting) {
            taken = std::move(g_keeper.waiting);
            g_keeper.wake.notify_all();
        }
    }
    if (!taken || taken->generation == decoderGeneration())
        return taken;
    discard(std::move(taken));
    return nullptr;
}

}  // namespace

Decoding::Decoding()
{
    std::lock_guard<std::mutex> lock(g_keeper.mutex);
    ++g_keeper.decoding;
}

Decoding::~Decoding()
{
    std::lock_guard<std::mutex> lock(g_keeper.mutex);
    if (--g_keeper.decoding == 0)
        g_keeper.wake.notify_all();
}

std::unique_ptr<Decoder> commandedDecoder(const QList<QByteArray>& words, const std::vector<int>& files,
                                          bool more)
{
    std::unique_ptr<Decoder> decoder = takeReady(!words.isEmpty() && words.front() == "store");
    if (decoder && command(*decoder, words, files, more, true))
        return decoder;
    discard(std::move(decoder));
    if (files.empty() && !more)
        return startDecoder(words.front().constData(), words.mid(1));
    decoder = startDecoder("wait", {"now"});
    // One that does not take it has ended, as its watch then finds.
    if (decoder->pid >= 0)
        command(*decoder, words, files, more, false);
    return decoder;
}

StoreDecoderAhead::StoreDecoderAhead()
{
    {
        std::lock_guard<std::mutex> lock(g_keeper.mutex);
        if (g_keeper.store)
            return;  // one is ready already
    }
    std::unique_ptr<Decoder> started = startDecoder("wait", {"now"});
    if (started->pid < 0 || !started->watchable) {
        // The step starts its own, and tells why it could not.
        discard(std::move(started));
        return;
    }
    {
        std::lock_guard<std::mutex> lock(g_keeper.mutex);
        if (!g_keeper.store) {
            g_keeper.store = std::move(started);
            m_started = true;
        }
    }
    discard(std::move(started));  // another came first
}

StoreDecoderAhead::~StoreDecoderAhead()
{
    if (!m_started)
        return;
    std::unique_ptr<Decoder> unused;
    {
        std::lock_guard<std::mutex> lock(g_keeper.mutex);
        unused = std::move(g_keeper.store);
    }
    discard(std::move(unused));
}

DecoderKeeper::DecoderKeeper()
{
    takeProgramFolder();
    std::lock_guard<std::mutex> lock(g_keeper.mutex);
    if (g_keeper.running)
        return;
    g_keeper.running = true;
    g_keeper.stopping = false;
    g_keeper.cancel = false;
    // The first decoder is started before the calibration's: it is the one
    // an open is likeliest to need at once.
    try {
        g_keeper.thread = startThread(keep);
    } catch (const std::system_error& error) {
        // Without it, each open starts its own decoder, the first measuring.
        qCWarning(lcPicture, "no decoder can be made ready ahead: %s", error.what());
        g_keeper.running = false;
    }
    try {
        setMeasuringAhead(true);
        g_keeper.measurer = startThread([] { measureAhead(&g_keeper.cancel); });
    } catch (const std::system_error& error) {
        qCWarning(lcPicture, "no calibration can be made ahead: %s", error.what());
        setMeasuringAhead(false);
    }
}

DecoderKeeper::~DecoderKeeper()
{
    std::thread thread, measurer;
    {
        std::lock_guard<std::mutex> lock(g_keeper.mutex);
        g_keeper.stopping = true;
        g_keeper.cancel = true;
        g_keeper.wake.notify_all();
        thread = std::move(g_keeper.thread);
        measurer = std::move(g_keeper.measurer);
    }
    for (std::thread* ending : {&thread, &measurer})
        if (ending->joinable())
            ending->join();
    setMeasuringAhead(false);
    std::lock_guard<std::mutex> lock(g_keeper.mutex);
    g_keeper.running = false;
}
