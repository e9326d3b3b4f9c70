#pragma once

#include <QObject>

// The Installers store. This is its least form: nothing listed yet; the scan
// comes with its screen.
class InstallerStore : public QObject {
    Q_OBJECT

public:
    explicit InstallerStore(QObject* parent = nullptr);

    // The sizes of every listed installer file together; 0 when none.
    double totalBytes() const { return m_totalBytes; }
    void setTotalBytes(double bytes);

Q_SIGNALS:
    void totalBytesChanged();

private:
    double m_totalBytes = 0;
};
