/*
 * Reads battery and charger values from the one-line files below a root folder and calls a handler
 * when power supplies change. The PowerWatch constructor settles on one of two sources: a netlink
 * socket whose notifier runs readAnnouncements(), or, when that socket cannot be opened or bound,
 * a timer that runs poll(). The sign of m_socket records which one is in use. The handler is given
 * no data, so whoever needs the new values reads them again.
 */
#include "platform/PowerSupply.h"

#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstring>

#include <linux/netlink.h>
#include <sys/socket.h>
#include <unistd.h>

namespace PowerSupply {

namespace {

// Attribute files are a line long; anything longer is not what we read.
std::optional<QByteArray> attribute(const QDir& supply, const char* name)
{
    QFile file(supply.filePath(QLatin1String(name)));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Trimming drops the newline that ends the value, so that the comparisons with plain words
    // such as "Battery" hold.
    const QByteArray text = file.read(4096).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

std::optional<QString> text(const QDir& supply, const char* name)
{
    const std::optional<QByteArray> bytes = attribute(supply, name);
    if (!bytes)
        return std::nullopt;
    return QString::fromUtf8(*bytes);
}

std::optional<qint64> numberOf(const QDir& supply, const char* name)
{
    const std::optional<QByteArray> bytes = attribute(supply, name);
    return bytes ? number(*bytes) : std::nullopt;
}

QStringList supplies(const QString& root)
{
    // Sorting by name keeps the order steady, which decides the battery that counts as first and
    // keeps chargingState() from differing by order alone.
    return QDir(root).entryList(QDir::Dirs | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

QString defaultRoot()
{
    return QStringLiteral("/sys/class/power_supply");
}

std::optional<qint64> number(const QByteArray& text)
{
    const QByteArray trimmed = text.trimmed();
    // Signs are refused before parsing because toLongLong() would accept "+5", and "-0" would pass
    // the test for values below zero.
    if (trimmed.isEmpty() || trimmed.startsWith('-') || trimmed.startsWith('+'))
        return std::nullopt;
    bool ok = false;
    const qint64 value = trimmed.toLongLong(&ok, 10);
    if (!ok || value < 0)
        return std::nullopt;
    return value;
}

std::optional<Battery> internalBattery(const QString& root)
{
    for (const QString& name : supplies(root)) {
        const QDir supply(QDir(root).filePath(name));
        if (text(supply, "type") != QStringLiteral("Battery"))
            continue;
        // A supply without a scope file passes this test; only an explicit "Device" is left out.
        if (text(supply, "scope") == QStringLiteral("Device"))
            continue;
        Battery battery;
        battery.charging = text(supply, "status") == QStringLiteral("Charging");
        battery.health = text(supply, "health");
        battery.cycleCount = numberOf(supply, "cycle_count");
        const std::optional<qint64> chargeDesign = numberOf(supply, "charge_full_design");
        const std::optional<qint64> chargeFull = numberOf(supply, "charge_full");
        // Both capacities come from the same family of files, so that they share a unit. With
        // charge_full present and charge_full_design missing, the design capacity stays none even
        // if energy_full_design exists.
        if (chargeDesign || chargeFull) {
            battery.designCapacity = chargeDesign;
            battery.fullCapacity = chargeFull;
        } else {
            battery.designCapacity = numberOf(supply, "energy_full_design");
            battery.fullCapacity = numberOf(supply, "energy_full");
        }
        return battery;
    }
    return std::nullopt;
}

QString chargingState(const QString& root)
{
    QString state;
    for (const QString& name : supplies(root)) {
        const QDir supply(QDir(root).filePath(name));
        // A charger with online 1 and a battery that is discharging might give
        // "AC=1/;BAT0=/Discharging;". A missing attribute leaves its place empty.
        state += name + QLatin1Char('=') + text(supply, "online").value_or(QString()) + QLatin1Char('/') +
                 text(supply, "status").value_or(QString()) + QLatin1Char(';');
    }
    return state;
}

} // namespace PowerSupply

PowerWatch::PowerWatch(std::function<void()> handler, QObject* parent)
    : QObject(parent), m_handler(std::move(handler))
{
    // Non-blocking, because readAnnouncements() receives until nothing is left and would otherwise
    // hang the thread.
    m_socket = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_KOBJECT_UEVENT);
    if (m_socket >= 0) {
        sockaddr_nl address{};
        address.nl_family = AF_NETLINK;
        address.nl_groups = 1; // the kernel's own announcements
        if (::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(m_socket);
            // Back to -1, so that the timer is set up below and the destructor does not close the
            // descriptor twice.
            m_socket = -1;
        }
    }
    if (m_socket >= 0) {
        m_notifier = new QSocketNotifier(m_socket, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, [this] { readAnnouncements(); });
        return;
    }
    // Taken before the timer starts, so that the first poll has a state to compare with and does
    // not report a change by itself.
    m_lastState = PowerSupply::chargingState();
    m_timer = new QTimer(this);
    m_timer->setInterval(10'000);
    connect(m_timer, &QTimer::timeout, this, [this] { poll(); });
    m_timer->start();
}

PowerWatch::~PowerWatch()
{
    // The notifier goes before the descriptor is closed, since it must not watch a closed or
    // reused number. The timer is left to its parent.
    delete m_notifier;
    m_notifier = nullptr;
    if (m_socket >= 0)
        ::close(m_socket);
}

bool PowerWatch::isPowerSupplyEvent(const QByteArray& message)
{
    // "action@devpath\0KEY=value\0KEY=value\0..."
    for (const QByteArray& field : message.split('\0')) {
        // The whole field must match; a device path that merely contains "power_supply" is not
        // enough.
        if (field == "SUBSYSTEM=power_supply")
            return true;
    }
    return false;
}

void PowerWatch::readAnnouncements()
{
    // The loop empties the queue first, so a burst of announcements leads to one call of the
    // handler.
    bool changed = false;
    for (;;) {
        char buffer[8192];
        sockaddr_nl sender{};
        iovec part{buffer, sizeof buffer};
        msghdr header{};
        header.msg_name = &sender;
        header.msg_namelen = sizeof sender;
        header.msg_iov = &part;
        header.msg_iovlen = 1;
        const ssize_t n = ::recvmsg(m_socket, &header, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        // Only the kernel's word counts; another process could send anything.
        if (sender.nl_pid != 0)
            continue;
        // The length is passed because the message holds zero bytes between its fields.
        if (isPowerSupplyEvent(QByteArray(buffer, int(n))))
            changed = true;
    }
    if (changed && m_handler)
        m_handler();
}

void PowerWatch::poll()
{
    const QString state = PowerSupply::chargingState();
    if (state == m_lastState)
        return;
    // Stored before the handler runs, so that a poll during the handler does not report the same
    // change again.
    m_lastState = state;
    if (m_handler)
        m_handler();
}
