#pragma once

// The definition of StartupStore::offMain, shared by the store's source
// files (each instantiates it for its own results).
#include "platform/Afterwards.h"
#include "platform/ProcessWaitPool.h"
#include "startup/StartupStore.h"

#include <QtConcurrent/QtConcurrentRun>

template <class Result>
void StartupStore::offMain(std::function<Result()> work, std::function<void(const Result&)> then)
{
    if (inline_()) {
        then(work());
        return;
    }
    // Readers wait on tools, so they take the process-wait pool; a store
    // gone by the answer drops it.
    afterwards(this, QtConcurrent::run(ProcessWaitPool::pool(), std::move(work)),
               [then = std::move(then)](const Result& result) { then(result); });
}

