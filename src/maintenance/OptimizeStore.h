#pragma once

#include <QObject>

// The Optimize store. This is its least form: the tasks come with its screen.
class OptimizeStore : public QObject {
    Q_OBJECT

public:
    explicit OptimizeStore(QObject* parent = nullptr);
};
