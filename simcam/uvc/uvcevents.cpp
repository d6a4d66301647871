/*
 * Keeps every handle's control-event subscriptions in one list, each holding at most one waiting
 * event. subscribe adds an entry and may queue the initial event, and send queues into the entries
 * of the event's control. queue merges the change bits of any waiting event, numbers the event per
 * handle and stamps it with a counter shared by all handles. dequeue hands out the waiting event
 * with the lowest stamp, and closed drops a handle's entries and its numbering.
 */
#include "uvcevents.h"

#include <time.h>

#include <algorithm>
#include <cerrno>

namespace simuvc {

// uvc_ioctl_subscribe_event takes control events only; v4l2_event_subscribe
// keeps a second subscription to the same control as the first.
int ControlEvents::subscribe(int handle, const v4l2_event_subscription& s, const v4l2_event& initial)
{
    // Any event type but V4L2_EVENT_CTRL is refused, so every stored subscription is a control
    // subscription.
    if (s.type != V4L2_EVENT_CTRL)
        return EINVAL;
    // A repeated subscription succeeds but keeps the first one's flags and queues no second
    // initial event.
    for (const Subscription& k : m_subscriptions)
        if (k.handle == handle && k.id == s.id)
            return 0;
    m_subscriptions.push_back({handle, s.id, s.flags, false, 0, {}});
    if (s.flags & V4L2_EVENT_SUB_FL_SEND_INITIAL)
        queue(m_subscriptions.back(), initial);
    return 0;
}

// v4l2_event_unsubscribe: V4L2_EVENT_ALL ends every subscription of the handle.
int ControlEvents::unsubscribe(int handle, const v4l2_event_subscription& s)
{
    const bool all = s.type == V4L2_EVENT_ALL;
    if (!all && s.type != V4L2_EVENT_CTRL)
        return EINVAL;
    m_subscriptions.erase(std::remove_if(m_subscriptions.begin(), m_subscriptions.end(),
                                         [&](const Subscription& k) { return k.handle == handle && (all || k.id == s.id); }),
                          m_subscriptions.end());
    return 0;
}

void ControlEvents::send(const v4l2_event& event, int originator)
{
    for (Subscription& s : m_subscriptions) {
        if (s.id != event.id)
            continue;
        // The originating handle still hears a flags change, whatever its subscription flags say.
        if (s.handle != originator || (s.flags & V4L2_EVENT_SUB_FL_ALLOW_FEEDBACK)
            || (event.u.ctrl.changes & V4L2_EVENT_CTRL_CH_FLAGS))
            queue(s, event);
    }
}

// __v4l2_event_queue_fh with one element: a waiting event is replaced, its
// changes kept (v4l2_ctrl_replace), and goes to the end of the queue.
void ControlEvents::queue(Subscription& s, const v4l2_event& event)
{
    // Only a still-waiting event lends its bits: a waiting VALUE change replaced by a FLAGS change
    // leaves both bits set, while after a dequeue the new event carries FLAGS alone.
    const uint32_t changes = s.waiting ? s.event.u.ctrl.changes : 0;
    s.event = event;
    s.event.type = V4L2_EVENT_CTRL;
    s.event.id = s.id;
    s.event.u.ctrl.changes |= changes;
    // The map entry starts at 0 on a handle's first event, so each handle's sequence runs 0, 1, 2
    // across all its subscriptions.
    s.event.sequence = m_sequences[s.handle]++;  // each handle counts its own events
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    s.event.timestamp = now;
    s.waiting = true;
    // A replaced event takes a fresh stamp, so it moves behind events that came after the one it
    // replaced.
    s.order = ++m_order;
}

int ControlEvents::dequeue(int handle, v4l2_event& event)
{
    Subscription* oldest = nullptr;
    unsigned waiting = 0;
    for (Subscription& s : m_subscriptions) {
        if (s.handle != handle || !s.waiting)
            continue;
        ++waiting;
        if (!oldest || s.order < oldest->order)
            oldest = &s;
    }
    if (!oldest)
        return ENOENT;
    oldest->waiting = false;
    event = oldest->event;
    // The rest still waiting for the handle: with three waiting, the one taken reports pending 2.
    event.pending = waiting - 1;
    return 0;
}

bool ControlEvents::pending(int handle) const
{
    return std::any_of(m_subscriptions.begin(), m_subscriptions.end(),
                       [&](const Subscription& s) { return s.handle == handle && s.waiting; });
}

void ControlEvents::closed(int handle)
{
    v4l2_event_subscription all {};
    all.type = V4L2_EVENT_ALL;
    unsubscribe(handle, all);
    // Dropping the counter means a later handle with the same number starts again at sequence 0.
    m_sequences.erase(handle);
}

}  // namespace simuvc
