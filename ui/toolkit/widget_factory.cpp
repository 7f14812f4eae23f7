/*
 * A map from class name to creator function answers requests for widgets: shared() fills it on
 * first use, add() extends it, create() looks up and calls.
 */
#include "ui/toolkit/widget_factory.h"

#include "ui/toolkit/scroll_list_view.h"

#include <utility>

cWidgetFactory& cWidgetFactory::shared() {
    // Runs once, on the first call, so the built-in class is registered before the factory is
    // handed out.
    static cWidgetFactory factory = [] {
        cWidgetFactory made;
        (void)made.add(QString::fromLatin1(cScrollListView::kClassName),
                       [](QWidget* parent) { return new cScrollListView(parent); });
        return made;
    }();
    return factory;
}

bool cWidgetFactory::add(const QString& className, tCreate create) {
    // Names compare case-sensitively, so "List" and "list" would be two entries.
    if (className.isEmpty() || !create || classes_.count(className) != 0)
        return false;
    classes_.emplace(className, std::move(create));
    return true;
}

bool cWidgetFactory::contains(const QString& className) const {
    return classes_.count(className) != 0;
}

QWidget* cWidgetFactory::create(const QString& className, QWidget* parent) const {
    const auto found = classes_.find(className);
    // The creator's result is passed on unchecked, so null can also come from the creator itself.
    return found == classes_.end() ? nullptr : found->second(parent);
}
