#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

// The nine text styles of the design and the two families behind them. Sizes
// are given in design points, one point to one logical pixel. Qt 6.4 cannot
// switch on tabular figures, so the system family is one whose default digits
// are all of one width: figures in columns and counters then never jitter.
enum class FontToken {
    qelCardTitle, qelBody, qelRowTitle, qelCaption, qelLabel, qelMetric, qelHero, qelMono, qelMonoBody,
};

namespace FontTokens {

QString systemFamily();
QString monoFamily();

// The font files the set-up script installs (Debian paths).
QStringList fontFiles();

// Registers the font files with the application once; true when every file
// was loaded. Missing files leave the families to the system's font matching.
bool loadBundled();

// The system family at a size in design points and a weight.
QFont system(qreal points, QFont::Weight weight = QFont::Normal);
// The monospaced family at a size in design points, at the default weight.
QFont mono(qreal points);

QFont font(FontToken token);

// Design points to the font's point size on this screen (Qt's points follow
// the screen's logical dots per inch; the design's follow its pixels).
qreal toFontPoints(qreal designPoints);

} // namespace FontTokens
