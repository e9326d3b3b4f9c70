#pragma once

#include <QDir>
#include <QFuture>
#include <QPromise>
#include <QString>

#include "design/formats/ByteFormat.h"
#include "engine/ZiveApp.h"
#include "platform/LexicalPath.h"

// Small helpers the Uninstall store's sources share.
namespace UninstallSupport {

inline QFuture<void> finished()
{
    return QtFuture::makeReadyFuture();
}

// A finished future holding one value (makeReadyFuture takes a list as many results).
template <class T>
QFuture<T> readyValue(T value)
{
    QPromise<T> promise;
    promise.start();
    promise.addResult(std::move(value));
    promise.finish();
    return promise.future();
}

// The path made absolute with "." and ".." resolved by text, links not followed.
using LexicalPath::standardized;

// The byte count an engine row's size text reads back as (0 when unreadable).
inline double parsedBytes(const ZiveApp& app)
{
    return ByteFormat::parse(app.size).value_or(0);
}

inline bool isSystemPath(const QString& path)
{
    return path == QLatin1String("/System") || path.startsWith(QLatin1String("/System/"));
}

} // namespace UninstallSupport
