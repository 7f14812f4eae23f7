#pragma once

#include "ui/toolkit/list_adapter.h"

// The rows of the product list: one per product of the engine's catalogue (gQvSetup.products), with the
// product's 48-pixel icon and its name in the current language.
//
// Threads: UI thread only. Owned by the main window; reads the engine's products at every call and keeps
// nothing of them.
class cAdapterProductList : public cListAdapter {
    Q_OBJECT
public:
    explicit cAdapterProductList(QObject* parent = nullptr);

    [[nodiscard]] int count() const override;
    void bind(QWidget* row, int position) override;
    // A row whose name wraps onto a second line rather than being cut at the pane's edge.
    [[nodiscard]] QWidget* createRow() override;
};
