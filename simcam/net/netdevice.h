// One opened network camera: frames at the resolution its id 39 held when it
// was opened, B,G,R byte order, parameters acting on the picture, the camera's
// own changes (auto exposure, auto white balance) reported as event 3, and
// recording of its stream into a video file; a write that fails ends the
// recording with event 129.
#ifndef KELVRIX_SIMCAM_NETDEVICE_H
#define KELVRIX_SIMCAM_NETDEVICE_H

#include "netparams.h"
#include "videofile.h"

#include "simcam/common/simdevice.h"

#include <array>
#include <functional>
#include <memory>

namespace simcam {

// Hands an event to the callback given to Vexanam_Init: event, parameter, the extra's number.
using NetEvents = std::function<void(unsigned event, int para, unsigned seq)>;

class NetDevice : public SimDevice {
public:
    NetDevice(const NetModel& model, std::shared_ptr<NetParams> params, double fps, const simscene::Motion& motion,
              const SimConfig& config, bool manualClock, NetEvents events);
    ~NetDevice() override;

    VXRESULT start();
    VXRESULT stop();
    // Ends recording and streaming.
    void close();
    // 24 bits only; a null buffer asks the size.
    VXRESULT pullImage(void* buf, int bits, int* width, int* height) const;
    VXRESULT putPara(unsigned id, int value);
    VXRESULT getPara(unsigned id, int* value) const;
    VXRESULT size(int* width, int* height) const;
    // Records the stream into the file (by its extension); a null path ends
    // the recording: VX_S_FALSE when it got no frame (no file is left),
    // VX_E_FAIL when completing its file failed or a failed write had ended it.
    // The file is completed on the calling thread, which may be any; frames
    // do not wait for it (a call on the handle meanwhile is an overlap the
    // library records, see HandleCalls).
    VXRESULT record(const char* path);

private:
    void tick() override;
    // The helpers below are called with m_mutex held.
    double period() const;
    simscene::PictureSettings picture() const;
    cv::Rect balanceRegion() const;
    // The camera's own changes after a frame; returns the ids it changed.
    std::vector<unsigned> autoExpose(double level);
    std::vector<unsigned> autoBalance(const cv::Vec3d& mean);

    const NetModel& m_model;
    const std::shared_ptr<NetParams> m_params;  // under m_mutex
    const double m_fps;
    const cv::Size m_size;
    const NetEvents m_events;
    std::array<double, 3> m_autoGains {1, 1, 1};  // automatic balance of a model whose settings cannot hold it
    unsigned m_framesToBalance = 0;

    std::mutex m_recordMutex;  // the recording, written from the library thread
    std::unique_ptr<VideoFile> m_recording;
    bool m_recordFailed = false;  // a failed write ended the recording; the next end of it says so
};

}  // namespace simcam

#endif
