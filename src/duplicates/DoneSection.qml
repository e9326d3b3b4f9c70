import QtQuick
import Larkspan.Duplicates

// Holds the place of the groups a move settled: it draws nothing yet.
Item {
    property DuplicatesStore store
}
