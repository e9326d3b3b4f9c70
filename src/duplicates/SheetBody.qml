import QtQuick
import Larkspan.Duplicates

// Holds the place of the body of the move confirmation: it draws nothing yet.
Item {
    property DuplicatesStore store
}
