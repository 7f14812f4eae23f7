#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

// Icons and pixmaps drawn from the SVG images under :/images straight through Qt's SVG renderer. A
// QIcon or QPixmap made from an ".svg" file name first looks for an icon engine or image format that
// reads the suffix, which scans Qt's plug-in folders and opens the SVG plug-ins: time the main window's
// start need not spend on images the program can draw itself. The icon renders its image at
// the size and device pixel ratio asked, so it stays sharp at every scale; a mode other than normal
// (disabled, active, selected) takes the style's generated look of the normal image, as Qt's own SVG
// icons do.
//
// A build without Qt's SVG module draws the PNGs rendered from the SVGs at build time instead
// (name.png, name@1.25x.png and so on): the same functions take the SVG's address there as well.
//
// Functions of the UI thread (they may make pixmaps); the icons they return may be copied freely.

namespace qv::ui {

// An icon of the image at svgPath (":/images/cap_close.svg").
[[nodiscard]] QIcon svgIcon(const QString& svgPath);

// The image at svgPath at its own size, at a device pixel ratio of 1, as QPixmap(svgPath) draws it.
[[nodiscard]] QPixmap svgPixmap(const QString& svgPath);

} // namespace qv::ui
