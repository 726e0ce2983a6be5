#include "model/CameraIoThread.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace {

// How long letting a camera go may hold up the window: one request already on the wire may
// take the kernel's whole timeout, which nobody should wait for at quit.
constexpr std::chrono::milliseconds kShutdownWait{1500};

std::atomic<int> outstandingJobs{0};

} // namespace

// What the I/O thread and the owner share. The owner may go first; the thread then finds no
// receiver and drops its completions.
struct CameraIoThread::Shared {
    struct Entry {
        Job job;
        Completion completion;
        Key key;
    };

    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable ended;
    std::deque<Entry> queue;
    bool stopping = false;
    bool finished = false;
    CameraIoThread* receiver = nullptr;

    static void run(const std::shared_ptr<Shared>& shared, const std::shared_ptr<WatchedUsbInterface::Gate>& gate)
    {
        for (;;) {
            Entry entry;
            {
                std::unique_lock lock(shared->mutex);
                shared->wake.wait(lock, [&] { return shared->stopping || !shared->queue.empty(); });
                if (shared->stopping)
                    break;
                entry = std::move(shared->queue.front());
                shared->queue.pop_front();
            }
            const int timeoutsBefore = gate->timeouts;
            const int answersBefore = gate->answers;
            entry.job();
            // 1: answered, 0: a request timed out, -1: nothing was asked.
            const int answered = gate->timeouts != timeoutsBefore ? 0 : gate->answers != answersBefore ? 1 : -1;

            std::lock_guard lock(shared->mutex);
            if (CameraIoThread* receiver = shared->receiver) {
                QMetaObject::invokeMethod(
                    receiver,
                    [receiver, completion = std::move(entry.completion), answered] {
                        receiver->complete(completion, answered);
                    },
                    Qt::QueuedConnection);
            }
        }
        std::lock_guard lock(shared->mutex);
        shared->finished = true;
        shared->ended.notify_all();
    }
};

CameraIoThread::CameraIoThread(QObject* parent)
    : ObservableObject(parent), m_shared(std::make_shared<Shared>()), m_gate(std::make_shared<WatchedUsbInterface::Gate>())
{
    m_shared->receiver = this;
    std::thread(&Shared::run, m_shared, m_gate).detach();
    if (QCoreApplication* application = QCoreApplication::instance()) {
        connect(application, &QCoreApplication::aboutToQuit, this, &CameraIoThread::stop);
        connect(application, &QObject::destroyed, this, &CameraIoThread::stop);
    }
}

CameraIoThread::~CameraIoThread()
{
    stop();
}

void CameraIoThread::stop()
{
    std::deque<Shared::Entry> dropped;
    {
        std::unique_lock lock(m_shared->mutex);
        m_shared->receiver = nullptr;
        m_shared->stopping = true;
        dropped.swap(m_shared->queue);
        m_gate->shut = true;
        m_shared->wake.notify_all();
        m_shared->ended.wait_for(lock, kShutdownWait, [&] { return m_shared->finished; });
    }
    outstandingJobs -= m_outstanding;
    m_outstanding = 0;
}

void CameraIoThread::submit(Job job, Completion completion, Key key)
{
    {
        std::lock_guard lock(m_shared->mutex);
        auto& queue = m_shared->queue;
        if (key != Key{}) {
            const auto stale = std::find_if(queue.begin(), queue.end(), [&](const auto& e) { return e.key == key; });
            if (stale != queue.end()) {
                queue.erase(stale);
                --m_outstanding;
                --outstandingJobs;
            }
        }
        queue.push_back({std::move(job), std::move(completion), key});
        ++m_outstanding;
        ++outstandingJobs;
    }
    m_shared->wake.notify_one();
}

void CameraIoThread::complete(const Completion& completion, int answered)
{
    --m_outstanding;
    --outstandingJobs;
    if (answered >= 0 && (answered == 0) != m_notResponding) {
        emit objectWillChange();
        m_notResponding = answered == 0;
    }
    if (completion)
        completion();
}

int CameraIoThread::outstandingEverywhere()
{
    return outstandingJobs;
}
