/*
 * Routes thread creation through an atomically held starter, falling back to plain std::thread
 * when none is set.
 */
#include "threadstart.h"

#include <atomic>
#include <utility>

namespace {
std::atomic<ThreadStarter> g_starter{nullptr};
}

std::thread startThread(std::function<void()> work)
{
    const ThreadStarter starter = g_starter.load();
    return starter ? starter(std::move(work)) : std::thread(std::move(work));
}

void setThreadStarter(ThreadStarter starter)
{
    g_starter = starter;
}
