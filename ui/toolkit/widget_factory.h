#pragma once

#include <QString>

#include <functional>
#include <map>

class QWidget;

// Makes widgets by the class names that layouts and templates give as text ("scrolllistview"), for the
// places where a class is named at run time rather than compiled in from a Designer file.
//
// Threads: UI thread only. A widget made belongs to the parent given, or to the caller without one.
class cWidgetFactory {
public:
    using tCreate = std::function<QWidget*(QWidget* parent)>;

    // The process's factory, which knows the toolkit's own classes from the start.
    [[nodiscard]] static cWidgetFactory& shared();

    // false, and nothing changes, for an empty name, a name already taken or no creator.
    [[nodiscard]] bool add(const QString& className, tCreate create);
    [[nodiscard]] bool contains(const QString& className) const;
    // A new widget of the class, or null for a class not added.
    [[nodiscard]] QWidget* create(const QString& className, QWidget* parent = nullptr) const;

private:
    std::map<QString, tCreate> classes_;
};
