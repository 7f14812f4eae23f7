#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

// The interface's one style sheet, made from the value files under res/values (compiled into the
// resources as :/values/...): colors.json names every colour, skins.json the drawn rectangles and the
// images, classes.json the default font, the style classes and the per-control rules. A widget takes a
// style class through its dynamic property "class" and a drawn skin through "skin"; the sheet selects
// on both with exact matches ([class="btn.primary"]). A class names the widget types it is used on
// ("widgets": ["QPushButton"]), and its rules select through them (QPushButton[class="btn.primary"]):
// Qt matches a rule with a type only against widgets of that type and its subclasses, where a universal
// one is tried on every widget polished. A class without "widgets" is selected on any widget. A widget
// whose property changes after it was polished needs style()->unpolish/polish to be seen again.
//
// Skins are "rect" (drawn: face and border colour per state, border width, corner radius) or "image" (an
// SVG under :/images). An image skin with "states": 4 stands for the looks normal, hover, pushed and
// disabled: the first three are the image as drawn, the disabled one is the image painted at
// "disabledOpacity" (QIcon's own disabled look is close enough for icon buttons).
//
// Values refer to colours as "@color/<name>" and to image skins as "@skin/<name>" (which becomes the
// image's resource address). A reference that does not resolve, a colour that is not #RRGGBB or
// #RRGGBBAA, or an unknown key in an entry makes the whole build fail with a reason: a half-styled
// window is worse than a loud message at start-up.
//
// Pure functions over their arguments; the loaders read Qt resources. Any thread, but Qt's resource
// system must be initialised first.

namespace qv::ui {

// A made style sheet, or why it could not be made.
struct sStyleSheet {
    QString sheet;
    QString error; // empty when the sheet was made

    [[nodiscard]] bool ok() const { return error.isEmpty(); }
};

// Where the value files and images live inside the resources.
inline constexpr const char* kValuesPrefix = ":/values/";
inline constexpr const char* kImagesPrefix = ":/images/";

// Makes the sheet from the three parsed value files.
[[nodiscard]] sStyleSheet buildStyleSheet(const QJsonObject& colors, const QJsonObject& skins,
                                          const QJsonObject& classes);

// The sheet's first rule, the default font: the families in the order given, the size in pixels. Empty
// without a family or a positive size.
[[nodiscard]] QString fontRule(const QStringList& families, int size);

// Everything of the sheet after the font rule (the skins, classes and controls), which no language
// changes: buildStyleSheet's sheet is fontRule of the values' font followed by these rules. The build
// makes them once from the shipped values (builtStyleRules, built_look.h), so the program does not
// parse and resolve the value files at every start.
[[nodiscard]] sStyleSheet buildStyleRules(const QJsonObject& colors, const QJsonObject& skins,
                                          const QJsonObject& classes);

// Reads colors.json, skins.json and classes.json from the resources and makes the sheet.
[[nodiscard]] sStyleSheet loadStyleSheet();

// Reads :/values/<name>.json as an object; false with a reason when it is missing or not an object.
[[nodiscard]] bool loadValues(const QString& name, QJsonObject& out, QString& error);

// The resource address of an image skin (":/images/log.svg"); empty for an unknown or drawn skin.
[[nodiscard]] QString skinImagePath(const QJsonObject& skins, const QString& skin);

} // namespace qv::ui
