#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>

class QWidget;

// The palette and the image skins of res/values as Qt objects: "@color/<name>" texts of the bindings
// become colours, "qvskin.<key>" names become pixmaps. The value files are read once, on first use.
// UI thread only (they are read from Qt's resources, which must be initialised).

namespace qv::ui {

// The palette colour named name ("rowBg", or "@color/rowBg"); invalid for a name the palette lacks.
[[nodiscard]] QColor paletteColor(const QString& name);

// Whether skins.json has an image skin of that name.
[[nodiscard]] bool hasImageSkin(const QString& skin);

// The image skin drawn side × side logical pixels at the device pixel ratio dpr; disabled gives the
// skin's disabled look (painted at its "disabledOpacity"). A null pixmap for an unknown skin.
[[nodiscard]] QPixmap skinPixmap(const QString& skin, int side, bool disabled, qreal dpr);

// Sets a widget's style class and makes the style sheet see the change.
void setStyleClass(QWidget* widget, const QString& styleClass);

} // namespace qv::ui
