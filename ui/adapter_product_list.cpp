#include "ui/adapter_product_list.h"

#include "setup/plugin.h"
#include "setup/product.h"
#include "setup/qvsetup.h"
#include "ui/language_text.h"
#include "ui/skin_images.h"
#include "ui/toolkit/line_breaks.h"

#include "ui_row_product.h"

#include <QLabel>

namespace {
constexpr int kProductIconSide = 48;
// Two lines of the name fit beside the icon in the 64-pixel row.
constexpr int kProductNameHeight = 44;
constexpr int kBadgeSide = 12;
} // namespace

cAdapterProductList::cAdapterProductList(QObject* parent) : cListAdapter(parent) {
    setRowFactory(makeFormRowFactory<Ui::RowProduct>());
}

int cAdapterProductList::count() const {
    return static_cast<int>(gQvSetup.products.size());
}

QWidget* cAdapterProductList::createRow() {
    QWidget* row = cListAdapter::createRow();
    if (auto* name = row->findChild<QLabel*>(QStringLiteral("txt_name"))) {
        name->setWordWrap(true);
        name->setMaximumHeight(kProductNameHeight);
        name->setMinimumHeight(0);
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    // The update badge is a dot on the icon's corner, so the product's name keeps all its room.
    auto* icon = row->findChild<QLabel*>(QStringLiteral("img_icon"));
    auto* badge = row->findChild<QLabel*>(QStringLiteral("txt_badge"));
    if (icon && badge) {
        badge->setParent(icon);
        badge->setText(QString());
        badge->setFixedSize(kBadgeSide, kBadgeSide);
        badge->move(kProductIconSide - kBadgeSide, 0);
    }
    return row;
}

void cAdapterProductList::bind(QWidget* row, int position) {
    if (position < 0 || position >= count())
        return;
    const cProduct* product = gQvSetup.products[static_cast<size_t>(position)].get();
    if (auto* icon = row->findChild<QLabel*>(QStringLiteral("img_icon"))) {
        const QString skin = QStringLiteral("qvskin.%1_48").arg(qv::ui::utf8(product->icon));
        icon->setPixmap(qv::ui::skinPixmap(skin, kProductIconSide, false, row->devicePixelRatioF()));
    }
    if (auto* name = row->findChild<QLabel*>(QStringLiteral("txt_name"))) {
        const QString text = qv::ui::languageText(product->name.buffer);
        name->setText(qv::ui::keepParenthesesTogether(text));
        name->setToolTip(text);
        qv::ui::setStyleClass(name, QStringLiteral("txtMain"));
    }
    // A product with a newer version for one of its installed rows says so in the list, so an update
    // is seen without opening every product.
    if (auto* badge = row->findChild<QLabel*>(QStringLiteral("txt_badge"))) {
        bool updatable = false;
        for (const auto& plugin : product->plugins)
            updatable = updatable || (plugin->flags & kPluginUpdateAvailable) != 0;
        // A dot; the words are its tooltip and accessible name.
        badge->setToolTip(qv::ui::languageText("IDS_UPDATE_BADGE_TIP"));
        badge->setAccessibleName(badge->toolTip());
        badge->setVisible(updatable);
    }
}
