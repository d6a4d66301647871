// The control events of a simulated UVC camera's open handles, kept as V4L2
// keeps them for uvcvideo: a handle subscribes to one control at a time
// (VIDIOC_SUBSCRIBE_EVENT of V4L2_EVENT_CTRL), each subscription holds at most
// one waiting event, a newer one taking its place with the changes of both
// (v4l2_event_subscribe with one element, v4l2_ctrl_replace), and the handle
// takes them oldest first (VIDIOC_DQEVENT). Not thread-safe: the device locks
// around it.
#ifndef KELVRIX_SIMUVC_UVCEVENTS_H
#define KELVRIX_SIMUVC_UVCEVENTS_H

#include <linux/videodev2.h>

#include <cstdint>
#include <map>
#include <vector>

namespace simuvc {

class ControlEvents {
public:
    // 0 or an errno value. `initial`: the event a V4L2_EVENT_SUB_FL_SEND_INITIAL
    // subscription starts with (uvc_ctrl_add_event); the caller has checked
    // that the control exists.
    int subscribe(int handle, const v4l2_event_subscription& s, const v4l2_event& initial);
    int unsubscribe(int handle, const v4l2_event_subscription& s);
    // uvc_ctrl_send_event: to every subscriber of the event's control but the
    // handle that made the change (0: the camera made it), which hears of it
    // only when it asked for feedback or the control's flags changed.
    void send(const v4l2_event& event, int originator);
    // ENOENT when nothing waits (v4l2_event_dequeue).
    int dequeue(int handle, v4l2_event& event);
    bool pending(int handle) const;
    void closed(int handle);

private:
    struct Subscription {
        int handle;
        uint32_t id;
        uint32_t flags;
        bool waiting;
        uint64_t order;  // when its event came
        v4l2_event event;
    };
    void queue(Subscription& s, const v4l2_event& event);

    std::vector<Subscription> m_subscriptions;
    uint64_t m_order = 0;
    std::map<int, uint32_t> m_sequences;  // a handle -> its next event's number
};

}  // namespace simuvc

#endif
