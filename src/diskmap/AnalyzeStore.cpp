#include "diskmap/AnalyzeStore.h"

AnalyzeStore::AnalyzeStore(QString home, QObject* parent) : QObject(parent), m_home(std::move(home)) {}
