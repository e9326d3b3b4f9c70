import QtQuick
import Larkspan.Duplicates

// Holds the place of the lines and buttons of the success card: it draws nothing yet.
Item {
    property DuplicatesStore store
}
