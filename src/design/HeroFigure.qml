import Larkspan.Design as D

// The large coloured figure: a gradient in the dark appearance, the solid
// accent in the light one, one bright pink with increased contrast.
D.GradientText {
    stops: D.DirectionB.heroStops(D.Palette.dark, D.Palette.increaseContrast)
    font: D.Fonts.qelHero
}
