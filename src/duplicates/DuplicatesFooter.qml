import QtQuick
import Larkspan.Duplicates

// Holds the place of the footer line: it draws nothing yet.
Item {
    property DuplicatesStore store
}
