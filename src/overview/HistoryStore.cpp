#include "overview/HistoryStore.h"

HistoryStore::HistoryStore(QObject* parent) : QObject(parent) {}

QFuture<void> HistoryStore::load()
{
    ++m_loadCount;
    Q_EMIT loaded();
    return QtFuture::makeReadyFuture();
}

void HistoryStore::revealLog() {}
