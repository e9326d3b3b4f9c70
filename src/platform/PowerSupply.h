#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QSocketNotifier;
class QTimer;

// The computer's internal battery as the kernel's power-supply class shows
// it (/sys/class/power_supply; the root is replaceable for tests).
namespace PowerSupply {

struct Battery {
    bool charging = false;
    std::optional<QString> health;       // the kernel's words: "Good", "Overheat", ...
    std::optional<qint64> cycleCount;
    std::optional<qint64> designCapacity; // the full charge when new (charge, else energy)
    std::optional<qint64> fullCapacity;   // the full charge now, same unit
    bool operator==(const Battery&) const = default;
};

QString defaultRoot();

// The first supply of type "Battery" that powers the computer itself (a
// device's battery, such as a mouse's, does not count); none without one.
// Values that are missing, empty, negative or not whole numbers are none.
std::optional<Battery> internalBattery(const QString& root = defaultRoot());

// A whole non-negative number written by the kernel, or none.
std::optional<qint64> number(const QByteArray& text);

// What changes when the computer is plugged in or unplugged or starts or
// stops charging: each supply's online and status values.
QString chargingState(const QString& root = defaultRoot());

} // namespace PowerSupply

// Calls its handler on the GUI thread at every power-supply change the kernel
// announces, until it is destroyed. Where the kernel's announcements cannot
// be received it looks every 10 seconds instead.
class PowerWatch : public QObject {
    Q_OBJECT
public:
    explicit PowerWatch(std::function<void()> handler, QObject* parent = nullptr);
    ~PowerWatch() override;

    bool listensToKernel() const { return m_socket >= 0; }

    // Whether one kernel announcement is about a power supply.
    static bool isPowerSupplyEvent(const QByteArray& message);

private:
    void readAnnouncements();
    void poll();

    std::function<void()> m_handler;
    int m_socket = -1;
    QSocketNotifier* m_notifier = nullptr;
    QTimer* m_timer = nullptr;
    QString m_lastState;
};
