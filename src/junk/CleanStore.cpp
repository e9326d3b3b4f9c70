#include "junk/CleanStore.h"

CleanStore::CleanStore(QObject* parent) : QObject(parent) {}

QFuture<void> CleanStore::scan()
{
    return QtFuture::makeReadyFuture();
}
