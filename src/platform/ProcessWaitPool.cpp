#include "platform/ProcessWaitPool.h"

#include <QThreadPool>

namespace ProcessWaitPool {

QThreadPool* pool()
{
    // Never destroyed: destroying a pool waits for its threads, and a child
    // run may still be waiting on its time limit when the program quits.
    static QThreadPool* const instance = [] {
        auto* threads = new QThreadPool;
        threads->setObjectName(QStringLiteral("larkspan.wait"));
        threads->setMaxThreadCount(kMaxThreads);
        return threads;
    }();
    return instance;
}

} // namespace ProcessWaitPool
