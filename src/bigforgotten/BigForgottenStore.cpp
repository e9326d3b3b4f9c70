#include "bigforgotten/BigForgottenStore.h"

BigForgottenStore::BigForgottenStore(QString home, QObject* parent)
    : QObject(parent), cachedSnapshot([] { return std::shared_ptr<const SpaceMapSnapshot>(); }),
      m_home(std::move(home))
{
}
