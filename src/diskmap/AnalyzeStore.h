#pragma once

#include <QObject>
#include <QString>

// The folder-analysis store of the Disk Map. This is its least form: the home
// it starts from; the analysis comes with the Disk Map screen.
class AnalyzeStore : public QObject {
    Q_OBJECT

public:
    explicit AnalyzeStore(QString home, QObject* parent = nullptr);

    const QString& home() const { return m_home; }

private:
    QString m_home;
};
