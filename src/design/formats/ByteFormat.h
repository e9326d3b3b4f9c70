#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Byte counts as the user reads them (decimal units) and as the cleanup
// engine prints them (binary factors). The two are deliberately not inverses.
namespace ByteFormat {

struct Parts {
    QString value;
    QString unit;
    bool operator==(const Parts&) const = default;
};

// "B", "KB", "MB", "GB", "TB", "PB".
const QStringList& units();

// The one way a byte count becomes text: "0 B", "999 B", "1.5 KB", "-1.5 KB",
// the figure held to its unit by a no-break space (FigureText) for the screen.
QString string(double bytes);

// string() as number and unit, for screens that set them in two fonts.
Parts parts(double bytes);

// Reads an engine size text such as "1.5GB", "2 mb", "3.2KiB" or "512" (or
// one of ours as shown).
std::optional<double> parse(const QString& text);

} // namespace ByteFormat
