/*
 * Runs one load thread at a time: Start stops and joins any earlier thread, and each thread marks
 * itself finished when its load returns.
 */
#include "sidebars/PictureLoader.h"

#include <utility>

void PictureLoader::Start(std::function<void()> load)
{
    Stop();
    m_finished = false;
    m_thread = std::thread([this, load = std::move(load)] {
        load();
        m_finished = true;
    });
}

void PictureLoader::Stop()
{
    if (!m_thread.joinable())
        return;
    m_stop = true;
    m_thread.join();
    m_stop = false;
}

void PictureLoader::Join()
{
    if (m_thread.joinable())
        m_thread.join();
}
