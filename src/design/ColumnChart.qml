import Larkspan.Design as D

// A row of columns on a baseline; zero days show as stubs in the track colour.
D.ColumnChartCanvas {
    trackColor: D.Palette.track
}
