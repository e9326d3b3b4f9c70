import QtQuick
import Larkspan.Duplicates

// Holds the place of the undo toast: it draws nothing yet.
Item {
    property DuplicatesStore store
}
