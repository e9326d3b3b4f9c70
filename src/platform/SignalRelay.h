#pragma once

#include <QList>
#include <QObject>

#include <initializer_list>
#include <type_traits>

// A view model follows one source at a time. Switching sources drops every
// connection to the last one and relays each listed change signal of the new
// one (none when it is null) to one slot of the receiver.
template <class Source, class Receiver>
void relaySignals(QList<QMetaObject::Connection>& connections, Source* source,
                  std::initializer_list<void (std::type_identity_t<Source>::*)()> changeSignals, Receiver* receiver,
                  void (Receiver::*slot)())
{
    for (const QMetaObject::Connection& connection : std::as_const(connections))
        QObject::disconnect(connection);
    connections.clear();
    if (!source)
        return;
    for (auto signal : changeSignals)
        connections << QObject::connect(source, signal, receiver, slot);
}
