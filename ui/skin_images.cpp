#include "ui/skin_images.h"

#include "ui/toolkit/style_sheet.h"

#include <QIcon>
#include <QJsonObject>
#include <QPainter>
#include <QStyle>
#include <QWidget>

namespace qv::ui {
namespace {

// Read once; a missing file leaves an empty object, so lookups simply find nothing.
const QJsonObject& values(const QString& name) {
    static QJsonObject colors;
    static QJsonObject skins;
    static bool loaded = false;
    if (!loaded) {
        loaded = true;
        QString error;
        (void)loadValues(QStringLiteral("colors"), colors, error);
        (void)loadValues(QStringLiteral("skins"), skins, error);
    }
    return name == QLatin1String("colors") ? colors : skins;
}

constexpr double kDefaultDisabledOpacity = 0.4;

// The skin's image as an icon. PNGs rendered at build time come at several scales (name@1.5x.png and
// so on), from which the icon picks the nearest for the size and ratio asked.
QIcon skinIcon(const QString& path) {
    QIcon icon(path);
#if defined(QV_UI_PNG_IMAGES)
    const QString stem = path.chopped(4);
    for (const char* scale : {"1.25", "1.5", "2", "3"})
        icon.addFile(QStringLiteral("%1@%2x.png").arg(stem, QLatin1String(scale)));
#endif
    return icon;
}
const QString kColorPrefix = QStringLiteral("@color/");

} // namespace

QColor paletteColor(const QString& name) {
    const QString key = name.startsWith(kColorPrefix) ? name.mid(kColorPrefix.size()) : name;
    const QString value = values(QStringLiteral("colors")).value(key).toString();
    if (value.isEmpty())
        return {};
    // #RRGGBBAA in the palette; Qt reads eight digits as #AARRGGBB.
    if (value.size() == 9) {
        QColor color(value.left(7));
        color.setAlpha(value.mid(7).toInt(nullptr, 16));
        return color;
    }
    return QColor(value);
}

bool hasImageSkin(const QString& skin) {
    return !skinImagePath(values(QStringLiteral("skins")), skin).isEmpty();
}

QPixmap skinPixmap(const QString& skin, int side, bool disabled, qreal dpr) {
    const QJsonObject& skins = values(QStringLiteral("skins"));
    const QString path = skinImagePath(skins, skin);
    if (path.isEmpty() || side <= 0)
        return {};
    const qreal ratio = dpr > 0 ? dpr : 1.0;
    const QPixmap drawn = skinIcon(path).pixmap(QSize(side, side), ratio);
    if (!disabled)
        return drawn;
    const double opacity = skins.value(skin)
                               .toObject()
                               .value(QStringLiteral("disabledOpacity"))
                               .toDouble(kDefaultDisabledOpacity);
    // The faded copy keeps the drawn pixmap's size and ratio, so it stays sharp on a scaled screen.
    QPixmap faded(drawn.size());
    faded.setDevicePixelRatio(drawn.devicePixelRatio());
    faded.fill(Qt::transparent);
    QPainter painter(&faded);
    painter.setOpacity(opacity);
    painter.drawPixmap(0, 0, drawn);
    painter.end();
    return faded;
}

void setStyleClass(QWidget* widget, const QString& styleClass) {
    if (!widget || widget->property("class").toString() == styleClass)
        return;
    widget->setProperty("class", styleClass);
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

} // namespace qv::ui
