#include "model/CameraIoThread.h"

#include "foundation/CrossThreadMailbox.h"

#include <QCoreApplication>
#include <QList>
#include <QPointer>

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
// How long quitting gives the cameras, all at once, to send what the user asked for last (a
// slider released or Apply pressed just before quitting): a few requests each on a camera that
// answers, while one that does not holds up the end by this much at most.
constexpr std::chrono::milliseconds kQuitWait{1000};

std::atomic<int> outstandingJobs{0};

// Every camera's I/O thread object, on the main thread: quitting serves them all at once.
QList<CameraIoThread*>& everyIoThread()
{
    static QList<CameraIoThread*> threads;
    return threads;
}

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
    bool draining = false; // end once the queue is empty
    bool finished = false;
    // Receives the completions on the owner's thread. A child of the owner: destroying the owner
    // drops the completions still on their way. Null once the owner lets the thread go.
    CrossThreadMailbox* receiver = nullptr;
    CameraIoThread* owner = nullptr;

    static void run(const std::shared_ptr<Shared>& shared, const std::shared_ptr<WatchedUsbInterface::Gate>& gate)
    {
        for (;;) {
            Entry entry;
            {
                std::unique_lock lock(shared->mutex);
                shared->wake.wait(lock, [&] { return shared->stopping || shared->draining || !shared->queue.empty(); });
                if (shared->stopping || shared->queue.empty())
                    break;
                entry = std::move(shared->queue.front());
                shared->queue.pop_front();
            }
            const int timeoutsBefore = gate->timeouts;
            const int answersBefore = gate->answers;
            entry.job();
            // What the job holds (copies of the model's values) is let go here, before the
            // hand-over below, so that the owner's thread finds it released.
            entry.job = nullptr;
            // 1: answered, 0: a request timed out, -1: nothing was asked.
            const int answered = gate->timeouts != timeoutsBefore ? 0 : gate->answers != answersBefore ? 1 : -1;

            std::lock_guard lock(shared->mutex);
            if (CrossThreadMailbox* receiver = shared->receiver) {
                // The owner's thread reads what the job wrote (the control caches) once the
                // completion arrives; the mailbox makes that hand-over visible to the thread
                // sanitizer.
                receiver->post([owner = shared->owner, completion = std::move(entry.completion), answered] {
                    owner->complete(completion, answered);
                });
            }
        }
        std::lock_guard lock(shared->mutex);
        shared->finished = true;
        shared->ended.notify_all();
    }

    // Drops the waiting jobs and their completions and shuts the gate: requests not yet sent
    // fail at once. The thread ends after the request on the wire, if any.
    void shutDown(WatchedUsbInterface::Gate& gate)
    {
        std::deque<Entry> dropped;
        std::lock_guard lock(mutex);
        receiver = nullptr;
        stopping = true;
        dropped.swap(queue);
        gate.shut = true;
        wake.notify_all();
    }

    // The owner's thread runs the completions of what was sent so far.
    void deliverPosted()
    {
        if (receiver)
            receiver->runPosted();
    }

    // True when the thread ended before the deadline.
    bool waitEnded(std::chrono::steady_clock::time_point deadline)
    {
        std::unique_lock lock(mutex);
        return ended.wait_until(lock, deadline, [&] { return finished; });
    }
};

CameraIoThread::CameraIoThread(QObject* parent)
    : ObservableObject(parent), m_shared(std::make_shared<Shared>()), m_gate(std::make_shared<WatchedUsbInterface::Gate>())
{
    m_shared->receiver = new CrossThreadMailbox(this);
    m_shared->owner = this;
    std::thread(&Shared::run, m_shared, m_gate).detach();
    everyIoThread().append(this);
    // Once per application object, for every camera at once.
    static QPointer<QCoreApplication> served;
    if (QCoreApplication* application = QCoreApplication::instance(); application && served != application) {
        served = application;
        connect(application, &QCoreApplication::aboutToQuit, application, [] { finishAll(kQuitWait); });
        connect(application, &QObject::destroyed, &CameraIoThread::letAllGo);
    }
}

CameraIoThread::~CameraIoThread()
{
    everyIoThread().removeOne(this);
    stop();
}

void CameraIoThread::stop()
{
    // Let go once: a thread already let go (at quit) holds up nobody a second time.
    if (m_stopped)
        return;
    letGo();
    m_shared->waitEnded(std::chrono::steady_clock::now() + kShutdownWait);
}

void CameraIoThread::forgetOutstanding()
{
    outstandingJobs -= m_outstanding;
    m_outstanding = 0;
}

void CameraIoThread::finishAll(std::chrono::milliseconds wait)
{
    const auto deadline = std::chrono::steady_clock::now() + wait;
    // Guarded: a completion run meanwhile may let a camera go.
    const QList<QPointer<CameraIoThread>> threads(everyIoThread().begin(), everyIoThread().end());
    // Every camera first works off its queue, all at the same time; then each is waited for until
    // one shared deadline, so that the cameras' waits do not add up.
    for (CameraIoThread* io : threads) {
        std::lock_guard lock(io->m_shared->mutex);
        io->m_shared->draining = true;
        io->m_shared->wake.notify_all();
    }
    for (CameraIoThread* io : threads) {
        if (!io || io->m_stopped)
            continue;
        io->m_shared->waitEnded(deadline);
        // The completions of what was sent (a profile stored once the camera took the user's
        // last change) still run; the event loop has ended.
        io->m_shared->deliverPosted();
    }
    for (CameraIoThread* io : threads)
        if (io)
            io->letGo();
}

void CameraIoThread::letAllGo()
{
    const auto deadline = std::chrono::steady_clock::now() + kShutdownWait;
    // Guarded: a completion run meanwhile may let a camera go.
    const QList<QPointer<CameraIoThread>> threads(everyIoThread().begin(), everyIoThread().end());
    for (CameraIoThread* io : threads)
        if (io)
            io->letGo();
    for (CameraIoThread* io : threads)
        if (io)
            io->m_shared->waitEnded(deadline);
}

void CameraIoThread::letGo()
{
    if (m_stopped)
        return;
    m_stopped = true;
    m_shared->shutDown(*m_gate);
    forgetOutstanding();
}

void CameraIoThread::submit(Job job, Completion completion, Key key)
{
    if (m_stopped)
        return; // let go: nothing runs any more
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
