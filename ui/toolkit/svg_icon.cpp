#include "ui/toolkit/svg_icon.h"

#if defined(QV_UI_PNG_IMAGES)
#include <QFile>
#include <QLatin1String>
#else
#include <QApplication>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QStyle>
#include <QStyleOption>
#include <QSvgRenderer>

#include <map>
#include <memory>
#include <tuple>
#include <utility>
#endif

namespace qv::ui {
namespace {

#if defined(QV_UI_PNG_IMAGES)

// name.svg becomes name.png, the image rendered at a scale of 1.
QString pngPath(const QString& svgPath) {
    return svgPath.endsWith(QLatin1String(".svg")) ? svgPath.chopped(4) + QLatin1String(".png") : svgPath;
}

#else

// One SVG image as an icon: renders it on demand at each size and mode asked and keeps what it drew,
// since a button asks again on every paint. Owned by the QIcon it was made for (a changed copy clones
// it); UI thread.
class cSvgIconEngine final : public QIconEngine {
public:
    explicit cSvgIconEngine(QString path) : path_(std::move(path)) {}

    [[nodiscard]] QIconEngine* clone() const override { return new cSvgIconEngine(path_); }
    [[nodiscard]] QString key() const override { return QStringLiteral("qv.svg"); }
    bool isNull() override { return !renderer().isValid(); }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return fitted(size); }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
        const QSize side = fitted(size);
        if (side.isEmpty())
            return {};
        const auto key = std::make_tuple(side.width(), side.height(), static_cast<int>(mode));
        if (const auto known = drawn_.find(key); known != drawn_.end())
            return known->second;
        QImage image(side, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        renderer().render(&painter);
        painter.end();
        QPixmap pixmap = QPixmap::fromImage(image);
        if (mode != QIcon::Normal) {
            // What Qt's own icons do for a mode they have no image of.
            QStyleOption option(0);
            option.palette = QGuiApplication::palette();
            if (const QPixmap generated = QApplication::style()->generatedIconPixmap(mode, pixmap, &option);
                !generated.isNull())
                pixmap = generated;
        }
        drawn_.emplace(key, pixmap);
        return pixmap;
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        QSize size = rect.size();
        if (painter->device())
            size *= painter->device()->devicePixelRatio();
        painter->drawPixmap(rect, pixmap(size, mode, state));
    }

private:
    // The file is read when the icon is first drawn or asked about, not when it is made.
    QSvgRenderer& renderer() {
        if (!renderer_)
            renderer_ = std::make_unique<QSvgRenderer>(path_);
        return *renderer_;
    }

    // The image's own proportions within size.
    QSize fitted(const QSize& size) {
        QSize own = renderer().defaultSize();
        if (own.isEmpty())
            return {};
        own.scale(size, Qt::KeepAspectRatio);
        return own;
    }

    QString path_;
    std::unique_ptr<QSvgRenderer> renderer_;
    std::map<std::tuple<int, int, int>, QPixmap> drawn_;
};

#endif

} // namespace

QIcon svgIcon(const QString& svgPath) {
#if defined(QV_UI_PNG_IMAGES)
    const QString png = pngPath(svgPath);
    // A pixmap icon of a file that is not there is not null: it only finds out when asked to draw.
    if (!QFile::exists(png))
        return {};
    QIcon icon(png);
    const QString stem = png.chopped(4);
    for (const char* scale : {"1.25", "1.5", "2", "3"})
        icon.addFile(QStringLiteral("%1@%2x.png").arg(stem, QLatin1String(scale)));
    return icon;
#else
    return QIcon(new cSvgIconEngine(svgPath));
#endif
}

QPixmap svgPixmap(const QString& svgPath) {
#if defined(QV_UI_PNG_IMAGES)
    return QPixmap(pngPath(svgPath));
#else
    QSvgRenderer renderer(svgPath);
    if (!renderer.isValid() || renderer.defaultSize().isEmpty())
        return {};
    QImage image(renderer.defaultSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    return QPixmap::fromImage(image);
#endif
}

} // namespace qv::ui
