#pragma once

#include <QString>

#include <optional>

// Decoding of internationalised host-name labels ("xn--" forms).
namespace Punycode {

// Replaces every label whose lower-cased form begins with "xn--" by its
// decoded text; a label that does not decode stays as written.
QString decodeHost(const QString& host);

// The standard decoding of one label without its "xn--" prefix; nothing when
// the input is not a valid encoding or decodes to nothing.
std::optional<QString> decode(const QString& encoded);

} // namespace Punycode
