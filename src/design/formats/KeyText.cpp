/*
 * Parses the portable key names and writes the sequence in the platform's form.
 */
#include "design/formats/KeyText.h"

#include <QKeySequence>

namespace KeyText {

QString keys(const QString& portable)
{
    return QKeySequence::fromString(portable, QKeySequence::PortableText).toString(QKeySequence::NativeText);
}

} // namespace KeyText
