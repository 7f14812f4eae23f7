#pragma once

#include <QObject>
#include <QWidget>

#include <functional>

// What a cListView shows: a number of items, each shown by binding it to a row widget made from the
// adapter's row template. The list makes only as many rows as it ever needs at once and re-binds them
// to other positions as it scrolls or the data change, so bind() must set everything a row shows (and
// undo what an earlier binding of the same row connected).
//
// A row may carry its colours as properties, set in bind(): "colorNormal", "colorSelected" and
// "colorHover" (QColor, or a text QColor understands); a colour a row does not carry comes from the list.
//
// Threads: UI thread only. The adapter is not owned by the list views that show it; it must stay until
// they are gone or given another adapter (a view forgets an adapter that is destroyed). Row widgets
// belong to the list.
class cListAdapter : public QObject {
    Q_OBJECT
public:
    // Makes one row widget from the template; the list parents it.
    using tRowFactory = std::function<QWidget*()>;

    explicit cListAdapter(QObject* parent = nullptr);

    [[nodiscard]] virtual int count() const = 0;
    // Shows the item at position (0 <= position < count()) in row, which may have shown another item.
    virtual void bind(QWidget* row, int position) = 0;
    // A new row from the row template (the factory given), or a plain widget without one.
    [[nodiscard]] virtual QWidget* createRow();

    void setRowFactory(tRowFactory factory);

    // The items changed as a whole (count, order, contents): every shown row is bound again.
    void notifyDataSetChanged();
    // The item at position changed: only its row is bound again, when it is shown.
    void notifyItemChanged(int position);
    // Nothing changed in the items, but what shows them is to be painted again.
    void notifyInvalidated();

signals:
    void dataSetChanged();
    void itemChanged(int position);
    void invalidated();

private:
    tRowFactory rowFactory_;
};

// A row factory over a uic form class: makeFormRowFactory<Ui::PluginRow>().
template <typename tForm>
cListAdapter::tRowFactory makeFormRowFactory() {
    return [] {
        auto* row = new QWidget();
        tForm form;
        form.setupUi(row);
        return row;
    };
}
