#pragma once

// Items of a label ("txt_name") and a button ("btn_go"); binds show the item's text and are logged. Shared
// by the list view's and the scroll list view's tests. UI thread only; the views own the item widgets.

#include "ui/toolkit/list_adapter.h"

#include <QColor>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariant>

#include <utility>
#include <vector>

class cTextAdapter final : public cListAdapter {
public:
    // minimumHeight: each item's least height, 0 to leave it to the layout.
    explicit cTextAdapter(int count, int minimumHeight = 0) {
        for (int i = 0; i < count; ++i)
            items.push_back(QStringLiteral("item %1").arg(i));
        setRowFactory([minimumHeight] {
            auto* item = new QWidget();
            if (minimumHeight > 0)
                item->setMinimumHeight(minimumHeight);
            auto* layout = new QVBoxLayout(item);
            layout->setContentsMargins(0, 0, 0, 0);
            auto* label = new QLabel(item);
            label->setObjectName(QStringLiteral("txt_name"));
            layout->addWidget(label);
            auto* button = new QPushButton(QStringLiteral("go"), item);
            button->setObjectName(QStringLiteral("btn_go"));
            layout->addWidget(button);
            return item;
        });
    }
    int count() const override { return static_cast<int>(items.size()); }
    void bind(QWidget* item, int position) override {
        // Items from another template may have no label.
        if (auto* label = item->findChild<QLabel*>(QStringLiteral("txt_name")))
            label->setText(items[static_cast<size_t>(position)]);
        if (oddColor.isValid())
            item->setProperty("colorNormal", position % 2 == 1 ? oddColor : QVariant());
        binds.emplace_back(item, position);
    }

    std::vector<QString> items;
    std::vector<std::pair<QWidget*, int>> binds;
    // When valid, odd items get it as their own normal colour.
    QColor oddColor;
};
