#pragma once

#include <QJsonObject>
#include <QString>

// The look the build made from res/values (qv_style_sheet_gen, style_sheet_gen.cpp): the style sheet's
// rules after the font rule, and the font entry of classes.json. A start then neither parses the value
// files nor resolves their references; a value that does not resolve fails the build instead. Only a
// build that can run the generator on its own machine has it (QV_BUILT_LOOK); a cross build makes the
// same rules from the resources at start.
//
// Pure functions over data compiled in; any thread.

namespace qv::ui {

// buildStyleRules over the shipped colors.json, skins.json and classes.json.
[[nodiscard]] QString builtStyleRules();

// The "font" entry of the shipped classes.json.
[[nodiscard]] QJsonObject builtFont();

} // namespace qv::ui
