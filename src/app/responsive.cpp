#include "app/responsive.h"

#include <QEventLoop>
#include <QThread>
#include <QTimer>

QString RunWhileResponsive(const std::function<QString(const std::atomic<bool> &stop)> &work,
                           const std::function<bool()> &abandon)
{
    std::atomic<bool> stop{false};
    QString result;
    QThread *thread = QThread::create([&] { result = work(stop); });
    QEventLoop loop;
    // Queued to this thread: the loop quits from inside exec(), also when the work ends
    // before the loop has begun.
    QObject::connect(thread, &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (abandon && abandon())
            stop = true;
    });
    poll.start();
    thread->start();
    loop.exec(QEventLoop::AllEvents);
    thread->wait();
    delete thread;
    return result;
}
